// Listing ahead of the search: worker threads list the directories the
// search said it will list next, so that a disk that answers many requests
// at once is kept busy while the search works through them one by one.
// Shared by the hosts; each supplies ListDirectoryAt, ListingsWaited and
// StartWorkerThread.
#ifndef VTRAIL_HOST_READ_AHEAD_H_
#define VTRAIL_HOST_READ_AHEAD_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/host.h"

namespace host {

// The most listings started or waiting to be taken at any time.
constexpr std::size_t kReadAheadWindow = 512;
// The most subdirectories listed, or being listed, in advance of the level
// that names them.
constexpr std::size_t kPrelistedRoom = 4096;

// One directory's listing, entry by entry, as a ListingSink receives it.
struct CollectedListing {
  struct Entry {
    uint32_t offset;  // into text, NUL-terminated there
    uint32_t length;
    bool isDirectory;
    bool isLink;  // its target is the next one of linkTargets
  };
  std::vector<char> text;
  std::vector<Entry> entries;
  std::vector<DirectoryIdentity> linkTargets;  // in the order of the links

  void Add(const char* name, std::size_t length, bool isDirectory,
           const DirectoryIdentity* linkTarget);
  // Every entry, or with `taken` (see ListCurrentDirectory) those whose
  // names contain it.
  void HandOn(ListingSink sink, const char* taken = nullptr) const;
  void Clear();
};

// Lists the directory at `path` (drive prefix and path, as the platform
// opens it) into `listing` exactly as ListCurrentDirectory would list it
// once made current, with `taken` as it takes it. False when it cannot be
// opened. Called on worker threads: it must touch no state of the host's
// own.
bool ListDirectoryAt(const char* path, CollectedListing* listing, const char* taken);

// Whether the calling thread waited for the disk while it listed the
// `listings` directories since the last call; the first call only starts
// the measure.
bool ListingsWaited(int listings);

// For a worker's own listings: a mark of the calling thread's waiting so
// far, and whether the thread waited for the disk since the mark (one
// listing in between).
uint64_t WaitMark();
bool WaitedSince(uint64_t mark);

// Starts a thread that runs `run`, with every signal blocked where there
// are signals. False when no thread can be started.
bool StartWorkerThread(void (*run)());

// Records the directories of one ranked level (see host::ExpectListings);
// `prefix` goes in front of each path to reach it.
void ReadAheadExpect(const char* const* paths, std::size_t count, const char* taken,
                     bool subdirectoriesFollow, const char* prefix);

// For each directory the host is to make current, before it enters it:
// when the directory was read ahead (a worker still at it is waited for,
// so that no directory is listed twice), takes its listing and returns
// true; ReadAheadServe hands it on once the host has made the directory
// current, and drops it otherwise. Where nothing below a directory that
// cannot be entered can be reached (POSIX), the host need not enter it
// then: the worker reached it by its whole path. Either way every
// directory the search will no longer list is passed over.
bool ReadAheadTakeBeforeEntering(const char* path);

// For each listing by the search, before the host lists: counts it (the
// workers start once a search has listed 16 directories and
// waited for the disk; they pause while their own listings stop waiting,
// and go on once the search's do again) and, when `enteredPath` (the
// pointer the host was last given to make current, null when it was not)
// had its listing taken by ReadAheadTakeBeforeEntering, hands that to
// `sink` (as HandOn with `taken`) and returns true: the host lists nothing
// then.
bool ReadAheadServe(const char* enteredPath, ListingSink sink, const char* taken = nullptr);

// Drops whatever was expected, and waits until no worker is listing: the
// search has moved to another drive, or (in the tests) another run begins.
void ReadAheadForget();

// How far ahead the workers are, for the tests: listings started and not
// yet taken or dropped, the bytes of those listed, the directories listed
// in advance and kept, the tasks a worker is at, whether the search waits
// for one, and whether the workers pause.
struct ReadAheadLoad {
  std::size_t started;
  std::size_t heldBytes;
  std::size_t prelisted;
  int inFlight;
  bool searchWaiting;
  bool paused;
};
ReadAheadLoad ReadAheadLoadNow();

}  // namespace host

#endif  // VTRAIL_HOST_READ_AHEAD_H_
