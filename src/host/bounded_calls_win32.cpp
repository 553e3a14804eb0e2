#include "host/bounded_calls_win32.h"

#include <windows.h>

#include <memory>

#include "host/answer_wait.h"

namespace host {

namespace {

struct Call {
  std::function<void()> run;
  HANDLE done;
};

DWORD WINAPI RunCall(void* context) {
  // Shared with the waiter, which may have gone on long since.
  std::shared_ptr<Call> call(*static_cast<std::shared_ptr<Call>*>(context));
  delete static_cast<std::shared_ptr<Call>*>(context);
  call->run();
  SetEvent(call->done);
  return 0;
}

}  // namespace

bool AnswersWithinWait(std::function<void()> call, const std::string& shown) {
  auto shared = std::make_shared<Call>();
  shared->run = std::move(call);
  shared->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!shared->done) return false;
  auto* handedOver = new std::shared_ptr<Call>(shared);
  HANDLE thread = CreateThread(nullptr, 64 * 1024, RunCall, handedOver, 0, nullptr);
  if (!thread) {
    delete handedOver;
    CloseHandle(shared->done);
    shared->run();  // no thread to spare: the call is made here, unbounded
    return true;
  }
  CloseHandle(thread);
  const int wait = AnswerWaitMilliseconds();
  const bool answered =
      WaitForSingleObject(shared->done, wait < 0 ? INFINITE : static_cast<DWORD>(wait)) ==
      WAIT_OBJECT_0;
  // The event stays open while a call left behind may still set it.
  if (answered)
    CloseHandle(shared->done);
  else if (!shown.empty())
    NoteUnanswered(shown);
  return answered;
}

}  // namespace host
