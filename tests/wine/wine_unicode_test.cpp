// Names that no single-byte code page holds, through vtrail.exe and v.cmd
// under Wine.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "tests/support/tmux_session.h"
#include "tests/wine/wine_world.h"

namespace {

// The manifest makes UTF-8 the program's ANSI code page on a Windows whose
// own is 1252: it lists every name, takes a fragment in any script, and
// writes what it found once the console's code page is UTF-8 (as v.cmd
// makes it).
TEST(Unicode, EveryNameIsFound) {
  MakeUnicodeNames();
  Ran ran =
      RunWineOnTerminal({"cmd", "/c", "chcp 65001 >nul & " + VtrailExe() + " --list g: uni # #"},
                        DriveDirectory('d'));
  EXPECT_EQ(ran.status, 0);
  std::vector<std::string> listed;
  for (std::size_t at = 0, end; (end = ran.output.find("\r\n", at)) != std::string::npos;
       at = end + 2)
    listed.push_back(ran.output.substr(at, end - at));
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> expected;
  for (int i = 0; i < static_cast<int>(std::size(kUnicodeNames)); ++i)
    expected.push_back("G:\\uni\\" + UnicodeFolder(i) + "\\" + kUnicodeNames[i]);
  EXPECT_EQ(listed, expected);

  const struct {
    const char* fragment;
    int index;
  } found[] = {
      {"\xE6\x9C\xAC", 0},      // 本
      {"\xF0\x9F\x99\x82", 1},  // 🙂
      {"\xCE\xA9", 2},          // Ω
      {"\xCE\xBD\xCE\xB9", 3},  // νι
      {"e\xCC\x81", 4},         // e and the combining acute
      {"\xE4\xB8\xAD", 5},      // 中
  };
  for (const auto& each : found) {
    SCOPED_TRACE(each.fragment);
    ran = RunWineOnTerminal(
        {"cmd", "/c", "chcp 65001 >nul & " + VtrailExe() + " g: uni # " + each.fragment},
        DriveDirectory('d'));
    EXPECT_EQ(ran.status, 0);
    // Quoted, as every path with more than letters, digits and . _ - is,
    // and so with each % doubled.
    std::string path = "\\uni\\" + UnicodeFolder(each.index) + "\\";
    for (const char* c = kUnicodeNames[each.index]; *c; ++c)
      path += *c == '%' ? "%%" : std::string(1, *c);
    EXPECT_EQ(ran.output, "G:\r\ncd \"" + path + "\"");
  }
  // Case-blind for A to Z alone: ω is not Ω.
  ran = RunWine({VtrailExe(), "g:", "uni", "#", "\xCF\x89"}, DriveDirectory('d'));
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.output, "");
}

// A console left in a code page without the name (437 here) gets no
// script that would name another directory, but the message.
TEST(Unicode, ConsoleThatCannotHoldTheNameSaysSo) {
  MakeUnicodeNames();
  const Ran ran = RunWineOnTerminal({VtrailExe(), "g:", "uni", "n01", "#"}, DriveDirectory('d'));
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.output, "");
  EXPECT_EQ(ran.screen,
            "searching G:The name of the directory found cannot be written in the console's code "
            "page.");
}

// The picker shows the names as they are, though the console's code page
// (437 here) holds none of them; Esc leaves without a script. (Wine's console
// draws a character beyond U+FFFF, the emoji, as two unknown ones.)
TEST(Unicode, PickShowsEveryName) {
  MakeUnicodeNames();
  // The whole list, in the search's order (that of the folders' names).
  std::string screen = std::to_string(std::size(kUnicodeNames)) + " matches";
  for (int i = 0; i < static_cast<int>(std::size(kUnicodeNames)); ++i) {
    const std::string shown = i == 1 ? "\xEF\xBF\xBD\xEF\xBF\xBD smile" : kUnicodeNames[i];
    screen +=
        (i == 0 ? "\n> " : "\n  ") + std::string("G:\\uni\\") + UnicodeFolder(i) + "\\" + shown;
  }
  const Ran ran = RunWineOnTerminal({VtrailExe(), "--pick", "g:", "uni", "n0", "#"},
                                    DriveDirectory('d'), screen, {"Escape"});
  EXPECT_EQ(ran.status, 1) << ran.screen;
  EXPECT_EQ(ran.output, "");
  EXPECT_NE(ran.screenBeforeKeys.find(screen), std::string::npos) << screen << "\n"
                                                                  << ran.screenBeforeKeys;
}

// Standard output on the console window itself, where no interpreter
// reads it: --list and the script show every name as it is.
TEST(Unicode, OutputOnTheConsoleShowsEveryName) {
  MakeUnicodeNames();
  Ran ran = RunWineOnTerminal({VtrailExe(), "--list", "g:", "uni", "n03", "#"}, DriveDirectory('d'),
                              "", {}, true);
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.screen, std::string("searching G:G:\\uni\\n03\\") + kUnicodeNames[2]);
  ran = RunWineOnTerminal({VtrailExe(), "g:", "uni", "#", "\xE6\x9C\xAC"}, DriveDirectory('d'), "",
                          {}, true);
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.screen, std::string("searching G:G:\ncd \"\\uni\\n01\\") + kUnicodeNames[0] + "\"");
}

// v.cmd lands on every name where cmd.exe reads its script in UTF-8.
TEST(Unicode, WrapperLandsOnEveryName) {
  if (wine.utf8Locale.empty()) GTEST_SKIP() << "no hi_IN.UTF-8 locale (Debian: locales)";
  MakeUnicodeNames();
  const Utf8System utf8;
  for (int i = 0; i < static_cast<int>(std::size(kUnicodeNames)); ++i) {
    const std::string path = "\\uni\\" + UnicodeFolder(i) + "\\" + kUnicodeNames[i];
    SCOPED_TRACE(path);
    const std::string command = "v g: uni " + UnicodeFolder(i) + " # & cd";
    for (const auto& run : {RunWine({"cmd", "/c", command}, DriveDirectory('d')),
                            RunWine({"cmd", "/v:on", "/c", command}, DriveDirectory('d'))}) {
      EXPECT_EQ(run.output, "G:" + path + "\r\n");
      EXPECT_EQ(run.errors, "searching G:");
    }
  }
  const Ran ran = RunWine({"cmd", "/c", "v g: uni # \xE6\x9C\xAC & cd"}, DriveDirectory('d'));
  EXPECT_EQ(ran.output, std::string("G:\\uni\\n01\\") + kUnicodeNames[0] + "\r\n");
  EXPECT_EQ(LeftoverTemporaryFolders(), std::vector<std::string>{});
}

}  // namespace
