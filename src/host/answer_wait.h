// How long the search waits for a directory that may never answer (one on
// a network or FUSE mount, or on a network drive), and the directories
// that did not answer within that wait. Such a directory is passed over
// as one that cannot be read; the console names each at the end.
#ifndef VTRAIL_HOST_ANSWER_WAIT_H_
#define VTRAIL_HOST_ANSWER_WAIT_H_

#include <string>

namespace host {

constexpr double kDefaultAnswerWait = 3;

// The wait in seconds; 0 waits as long as it takes.
void SetAnswerWait(double seconds);
// The wait in milliseconds, -1 for no limit.
int AnswerWaitMilliseconds();

// `path` (whole, as the user names it) did not answer within the wait.
// Noted once however often it is met.
void NoteUnanswered(const std::string& path);

// A line for each such directory, in the order they were met ("" when
// none): "PATH did not answer within 3 s and was passed over."
std::string UnansweredNote();

}  // namespace host

#endif  // VTRAIL_HOST_ANSWER_WAIT_H_
