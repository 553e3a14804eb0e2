// Calls that may wait for ever (on a network or FUSE mount), made by a
// helper process while the search waits for the answer no longer than the
// configured wait, in poll, where Ctrl-C ends it at once. A thread would
// not do: a call that waits for an answer the file system has already
// taken in cannot be ended even by SIGKILL, and a process does not end
// while one of its threads is in such a call, so the shell would wait on.
// A helper whose call did not answer is left behind, still waiting, and
// the next call starts another. A helper holds nothing of the program's
// (no standard output, no terminal), so that one left behind keeps no
// shell waiting; it ends when the program's end of its socket closes.
#ifndef VTRAIL_HOST_BOUNDED_CALLS_POSIX_H_
#define VTRAIL_HOST_BOUNDED_CALLS_POSIX_H_

#include <string>
#include <vector>

#include "host/host.h"
#include "host/ntfs_order.h"

namespace host {

enum class Answer : unsigned char { kDone, kFailed, kNoAnswer };

// Whether a call answered, and did what was asked; one that did not answer
// within the wait is noted for the end of the run (NoteUnanswered) as
// `whole`.
bool Answered(Answer answer, const std::string& whole);

// Lists the directory at the whole path `path` into `names`, unsorted: its
// subdirectories and its links to directories, as ReadSubdirectories
// would. Each read of the listing, and each link's target, answers within
// the wait or the whole listing is kNoAnswer (and `names` empty).
Answer ListWithinWait(const char* path, NtfsOrderedNames* names);

// Where the directory at the whole path `path` is, following links.
// kFailed when it is no directory or cannot be reached.
Answer IdentifyWithinWait(const char* path, DirectoryIdentity* identity);

// Where each of the links `names` in the directory at the whole path `base`
// leads, asked in one request: for each, kDone (a directory, where
// `identities` says), kFailed (no directory) or kNoAnswer. After a link
// that did not answer, whose helper is left behind, the rest are asked of
// the next.
void IdentifyEachWithinWait(const std::string& base, const std::vector<std::string>& names,
                            std::vector<Answer>* answers,
                            std::vector<DirectoryIdentity>* identities);

// Whether the directory at the whole path `path` can be made current.
Answer EnterWithinWait(const char* path);

}  // namespace host

#endif  // VTRAIL_HOST_BOUNDED_CALLS_POSIX_H_
