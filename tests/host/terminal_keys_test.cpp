// Keys from the bytes a POSIX terminal sends.
#include "host/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using host::DecodeKey;
using host::KeyKind;

TEST(TerminalKeys, DecodesWhatTerminalsSend) {
  struct Case {
    std::string bytes;
    KeyKind kind;
    std::size_t used;
    std::string text = "";
    int digit = 0;
  };
  const Case cases[] = {
      {"\x1b[A", KeyKind::kUp, 3},
      {"\x1bOA", KeyKind::kUp, 3},
      {"\x10", KeyKind::kUp, 1},
      {"\x1b[B", KeyKind::kDown, 3},
      {"\x0e", KeyKind::kDown, 1},
      {"\x1b[5~", KeyKind::kPageUp, 4},
      {"\x1b[6~", KeyKind::kPageDown, 4},
      {"\x1b[H", KeyKind::kHome, 3},
      {"\x1b[1~", KeyKind::kHome, 4},
      {"\x1b[7~", KeyKind::kHome, 4},
      {"\x1bOH", KeyKind::kHome, 3},
      {"\x1b[F", KeyKind::kEnd, 3},
      {"\x1b[4~", KeyKind::kEnd, 4},
      {"\r", KeyKind::kEnter, 1},
      {"\n", KeyKind::kEnter, 1},
      {"\x7f", KeyKind::kBackspace, 1},
      {"\x08", KeyKind::kBackspace, 1},
      {"\x15", KeyKind::kClearLine, 1},
      {"\x03", KeyKind::kInterrupt, 1},
      {"\x1b"
       "5",
       KeyKind::kAltDigit, 2, "", 5},
      {"\x1b", KeyKind::kEscape, 1},
      {"\x1b\x1b[A", KeyKind::kEscape, 1},
      // Modifiers in the parameters leave the key as it is.
      {"\x1b[1;5A", KeyKind::kUp, 6},
      // Keys the picker has no use for are taken whole, never typed.
      {"\x1b[3~", KeyKind::kOther, 4},
      {"\x1b[15~", KeyKind::kOther, 5},
      {"\x1bx", KeyKind::kOther, 2},
      {"\x01", KeyKind::kOther, 1},
      {"d", KeyKind::kText, 1, "d"},
      {"dir", KeyKind::kText, 1, "d"},
      {"\xc3\xa9x", KeyKind::kText, 2, "\xc3\xa9"},
      {"\xe6\x9c\xac", KeyKind::kText, 3, "\xe6\x9c\xac"},
      {"\xff", KeyKind::kOther, 1},
      {"\xc3x", KeyKind::kOther, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    std::size_t used = 99;
    const host::TerminalEvent event = DecodeKey(c.bytes, false, &used);
    EXPECT_EQ(event.kind, c.kind);
    EXPECT_EQ(used, c.used);
    EXPECT_EQ(event.text, c.text);
    EXPECT_EQ(event.digit, c.digit);
  }
}

// A beginning that may still grow takes nothing while more may come, and
// is taken as it is once no more comes.
TEST(TerminalKeys, WaitsForTheRestOfAKey) {
  for (const std::string part : {"\x1b", "\x1b[", "\x1b[5", "\x1bO", "\xc3", "\xe6\x9c"}) {
    SCOPED_TRACE(testing::PrintToString(part));
    std::size_t used = 99;
    DecodeKey(part, true, &used);
    EXPECT_EQ(used, 0u);
    const host::TerminalEvent event = DecodeKey(part, false, &used);
    EXPECT_EQ(used, part.size());
    EXPECT_NE(event.kind, KeyKind::kText);
  }
  std::size_t used = 0;
  EXPECT_EQ(DecodeKey("\x1b", false, &used).kind, KeyKind::kEscape);
}

}  // namespace
