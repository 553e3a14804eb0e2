// Names as the terminal shows them: control bytes and what is not UTF-8
// written visibly, everything else as it is. The simulated host's names
// are in a single-byte code page, so there only control bytes are written
// out; the UTF-8 cases run through the POSIX program (PickOnATerminal).
#include "host/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ShownSafely, ControlBytesAreWrittenOut) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"plain name", "plain name"},
      {"\x1b[31mred", "\\e[31mred"},
      {"\x1b]0;title\a", "\\e]0;title\\a"},
      {"new\nline", "new\\nline"},
      {"tab\there\r", "tab\\there\\r"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"\x7f\x01\x1f", "\\x7f\\x01\\x1f"},
      {"back\\slash", "back\\slash"},
      {"caf\xe9", "caf\xe9"},  // a single-byte code page: every byte above 0x7f is text
  };
  for (const Case& c : cases) EXPECT_EQ(ShownSafely(c.name), c.shown) << c.name;
}

}  // namespace
