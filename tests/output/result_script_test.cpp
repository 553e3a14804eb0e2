#include "output/result_script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Cmd(char drive, const std::string& path) {
  return CmdScript(drive, path.data(), path.size());
}

std::string Sh(const std::string& path) { return ShScript(path.data(), path.size()); }

TEST(CmdScript, PlainNamesAsTheyAre) {
  EXPECT_EQ(Cmd('\0', "\\abcdef\\ghijklm"), "cd \\abcdef\\ghijklm");
  EXPECT_EQ(Cmd('\0', "\\abcdef\\ghijklm").size(), 18u);
  // The drive line ends in LF here; text mode makes it CR LF: 29 bytes.
  EXPECT_EQ(Cmd('D', "\\program files\\tools"), "D:\ncd \"\\program files\\tools\"");
  EXPECT_EQ(Cmd('D', "\\program files\\tools").size(), 28u);
  EXPECT_EQ(Cmd('\0', "\\a  b\\c d"), "cd \"\\a  b\\c d\"");
  EXPECT_EQ(Cmd('\0', "\\v1.2_x-y\\Z9"), "cd \\v1.2_x-y\\Z9");
  // The drive letter is written as the command line gave it.
  EXPECT_EQ(Cmd('[', "\\a"), "[:\ncd \\a");
}

// Any other character could start a second command or be expanded, so the
// whole path is quoted and each % doubled for the batch file that runs it.
TEST(CmdScript, OtherCharactersAreQuoted) {
  struct Case {
    const char* path;
    const char* script;
  };
  const Case cases[] = {
      {"\\q&echo", "cd \"\\q&echo\""},       {"\\100%", "cd \"\\100%%\""},
      {"\\%PATH%", "cd \"\\%%PATH%%\""},     {"\\a^b!c", "cd \"\\a^b!c\""},
      {"\\(x)|y<z>", "cd \"\\(x)|y<z>\""},   {"\\,;='`~[]{}+", "cd \"\\,;='`~[]{}+\""},
      {"\\tab\there", "cd \"\\tab\there\""}, {"\\caf\xe9", "cd \"\\caf\xe9\""},
  };
  for (const auto& c : cases) EXPECT_EQ(Cmd('\0', c.path), c.script) << c.path;
}

TEST(ShScript, OneSingleQuotedWord) {
  EXPECT_EQ(Sh("/a b/c"), "cd '/a b/c'");
  EXPECT_EQ(Sh("/it's"), "cd '/it'\\''s'");
  EXPECT_EQ(Sh("/''"), "cd '/'\\'''\\'''");
  EXPECT_EQ(Sh("/$(x)`y`\\\n"), "cd '/$(x)`y`\\\n'");
}

}  // namespace
