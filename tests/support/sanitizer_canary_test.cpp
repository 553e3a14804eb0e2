// Built only with the sanitizers: shows that they are live in this build,
// that they see into the search's arenas, and that a report in a forked
// child ends the child abnormally, which is how RunVtrail and the POSIX
// runner see a fault in a run.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "search/arena.h"

namespace {

volatile int outOfBounds = 4;
volatile int largest = INT_MAX;

int ReadPastTheEnd() {
  int* values = new int[4]{};
  const int value = values[outOfBounds];
  delete[] values;
  return value;
}

int OverflowSigned() { return largest + 1; }

void OverrunArenaRecord() {
  Arena arena{};
  char* record = static_cast<char*>(ArenaAllocate(&arena, 5));
  std::memset(record, 'x', 5 + outOfBounds - 3);
}

char ReadScratchAfterRewind() {
  Arena arena{};
  char* record = static_cast<char*>(ArenaAllocate(&arena, 16));
  record[0] = 'x';
  ArenaRewind(&arena);
  return *static_cast<volatile char*>(record);
}

TEST(SanitizerCanary, AddressErrorEndsTheChild) {
  EXPECT_DEATH(ReadPastTheEnd(), "AddressSanitizer: heap-buffer-overflow");
}

TEST(SanitizerCanary, UndefinedBehaviourEndsTheChild) {
  EXPECT_DEATH(OverflowSigned(), "signed integer overflow");
}

TEST(SanitizerCanary, ArenaRecordsAreFencedOff) {
  EXPECT_DEATH(OverrunArenaRecord(), "AddressSanitizer: use-after-poison");
  EXPECT_DEATH(ReadScratchAfterRewind(), "AddressSanitizer: use-after-poison");
}

}  // namespace
