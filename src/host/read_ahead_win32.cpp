// What listing ahead needs of Win32 besides the listing itself: a measure
// of waits, and threads.
#include <windows.h>

#include "host/read_ahead.h"

namespace host {

namespace {

DWORD WINAPI RunThread(void* routine) {
  reinterpret_cast<void (*)()>(routine)();
  return 0;
}

}  // namespace

// Listings that find their directories in memory take some microseconds
// each; more than forty (on average) means the disk is being waited for.
constexpr LONGLONG kWaitedMicroseconds = 40;

bool ListingsWaited(int listings) {
  static LARGE_INTEGER last{};
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  const bool waited = last.QuadPart != 0 && (now.QuadPart - last.QuadPart) * 1'000'000 >=
                                                static_cast<LONGLONG>(listings) *
                                                    kWaitedMicroseconds * frequency.QuadPart;
  last = now;
  return waited;
}

uint64_t WaitMark() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<uint64_t>(now.QuadPart);
}

bool WaitedSince(uint64_t mark) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return (WaitMark() - mark) * 1'000'000 >=
         static_cast<uint64_t>(frequency.QuadPart * kWaitedMicroseconds);
}

bool StartWorkerThread(void (*run)()) {
  HANDLE thread = CreateThread(nullptr, 256 * 1024, RunThread, reinterpret_cast<void*>(run),
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread) return false;
  CloseHandle(thread);
  return true;
}

}  // namespace host
