// Calls that may wait for ever (on a network drive whose server is gone),
// made on a thread of their own while the search waits no longer than the
// configured wait. A thread whose call did not answer is left behind,
// still waiting; the process ends all the same.
#ifndef VTRAIL_HOST_BOUNDED_CALLS_WIN32_H_
#define VTRAIL_HOST_BOUNDED_CALLS_WIN32_H_

#include <functional>
#include <string>

namespace host {

// Runs `call`; false when it did not answer within the wait, and then
// `shown`, unless empty, is noted for the end of the run (NoteUnanswered).
// What `call` writes must be its own (held by the function object): a call
// left behind may still write it later.
bool AnswersWithinWait(std::function<void()> call, const std::string& shown = "");

}  // namespace host

#endif  // VTRAIL_HOST_BOUNDED_CALLS_WIN32_H_
