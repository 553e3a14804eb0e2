// v.cmd in Wine's cmd.exe against vtrail.exe: where cmd lands, what it
// runs, and what it leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "tests/support/tmux_session.h"
#include "tests/wine/wine_world.h"

namespace {

// A result must be a directory cmd.exe can change to: one whose path is
// longer than it takes (258 characters with the drive) is passed over for
// a sibling that fits, and the console says so. So is a directory Windows
// would not enter for its length, and what lies below it.
TEST(Wrapper, ResultTooLongForCmdIsPassedOver) {
  const std::string parent = "\\long\\" + std::string(200, 'a');
  const std::string tooLong = "zq" + std::string(60, 'z');
  MakeDirectory('g', parent + "\\" + tooLong);
  MakeDirectory('g', parent + "\\xzq");
  Ran ran = RunWine({VtrailExe(), "g:", "long", "#", "zq"}, DriveDirectory('d'));
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.output, "G:\r\ncd " + parent + "\\xzq");
  EXPECT_EQ(ran.errors, std::string("searching G:\n\r") + kPassedOverForLength);
  EXPECT_EQ(InCmd("v g: long # zq & cd").output, "G:" + parent + "\\xzq\r\n");

  // G:\edge\bbb...\fits is 258 characters and fits; one more does not.
  const std::string edge = "\\edge\\" + std::string(245, 'b');
  MakeDirectory('g', edge + "\\fits");
  MakeDirectory('g', edge + "\\fitsx");
  ran = RunWine({VtrailExe(), "g:", "edge", "#", "fits"}, DriveDirectory('d'));
  EXPECT_EQ(ran.output, "G:\r\ncd " + edge + "\\fits");
  EXPECT_EQ(ran.errors, "searching G:");
  EXPECT_EQ(InCmd("v g: edge # fits & cd").output, "G:" + edge + "\\fits\r\n");
  ran = RunWine({VtrailExe(), "g:", "edge", "#", "fitsx"}, DriveDirectory('d'));
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.output, "");
  EXPECT_EQ(ran.errors,
            std::string("searching G:\n\r") + kNotFound + "\n\r" + kPassedOverForLength);

  // Deeper than Windows goes here: never a directory it did not reach.
  const std::string deep = "\\deep\\" + std::string(240, 'c') + "\\" + std::string(30, 'd');
  MakeDirectory('g', deep + "\\target");
  ran = RunWine({VtrailExe(), "g:", "deep", "#", "#", "target"}, DriveDirectory('d'));
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.output, "");
  EXPECT_EQ(ran.errors,
            std::string("searching G:\n\r") + kNotFound + "\n\r" + kPassedOverForLength);
  ran = InCmd("v g: deep # # target & cd", "\\Xab");
  EXPECT_EQ(ran.output, "D:\\Xab\r\n");
}

TEST(Wrapper, LandsOnTheFoundDirectory) {
  EXPECT_EQ(InCmd("v ab gh & cd").output, "D:\\abcdef\\ghijklm\r\n");
  EXPECT_EQ(InCmd("v ab gh & cd", "\\Xab").output, "D:\\abcdef\\ghijklm\r\n");
  EXPECT_EQ(InCmd("v .gh & cd", "\\Xab").output, "D:\\Xab\\ghost\r\n");
}

TEST(Wrapper, LeavesNoVariableBehind) {
  const Ran ran = InCmd(
      "v ab gh & set vtrail_exe & set vtrail_dir & set vtrail_tries & set vtrail_first & set "
      "vtrail_cycles & set vtrail_state");
  EXPECT_EQ(ran.output, "");
  EXPECT_NE(ran.errors, "");  // set complains that there are no such variables
}

TEST(Wrapper, TemporaryFolderWithBlankAndAmpersand) {
  MakeDirectory('g', "\\temp dir&x");
  const Ran ran = InCmd("set TEMP=G:\\temp dir^&x& v ab gh & cd");
  EXPECT_EQ(ran.output, "D:\\abcdef\\ghijklm\r\n");
  EXPECT_EQ(ran.errors, "");
  struct stat st;
  EXPECT_EQ(stat(DriveDirectory('g', "\\temp dir&x").c_str(), &st), 0);
  EXPECT_EQ(rmdir(DriveDirectory('g', "\\temp dir&x").c_str()), 0);  // left empty
}

TEST(Wrapper, ChangesDrive) {
  const Ran ran = InCmd("v e: f: am zz & cd");
  EXPECT_EQ(ran.output, "F:\\gamma\\zz9\r\n");
  EXPECT_EQ(ran.errors, "searching E:, F:");
  // The drive line leaves the directory of the drive left behind as it was.
  EXPECT_EQ(InCmd("v e: f: am zz & d: & cd", "\\Xab").output, "D:\\Xab\r\n");
}

TEST(Wrapper, FailedSearchChangesNothing) {
  Ran ran = InCmd("v e: f: zz & cd", "\\Xab");
  EXPECT_EQ(ran.output, "D:\\Xab\r\n");
  EXPECT_EQ(ran.errors, std::string("searching E:, F:\n\r") + kNotFound + "\n\r");
  ran = InCmd("v & cd", "\\Xab");
  EXPECT_EQ(ran.output, "D:\\Xab\r\n");
  ran = InCmd("v ab/gh & cd", "\\Xab");
  EXPECT_EQ(ran.output, "D:\\Xab\r\n");
}

TEST(Wrapper, PassesTheStatusOn) {
  EXPECT_EQ(InCmd("v ab gh").status, 0);
  EXPECT_EQ(InCmd("v zz9x").status, 1);
  EXPECT_EQ(InCmd("v").status, 1);
}

TEST(Wrapper, RemovesItsTemporaryFolder) {
  InCmd("v ab gh");
  InCmd("v zz9x");
  EXPECT_EQ(LeftoverTemporaryFolders(), std::vector<std::string>{});
}

// Typed again where it led, v goes to the next match, then round to the
// first, also after a match chosen by number; the one variable it keeps
// holds hexadecimal digits alone.
TEST(Wrapper, CyclesThroughTheMatches) {
  Ran ran = InCmd("v ab gh & cd & v ab gh & cd & v ab gh & cd & cd \\ & v ab gh & cd");
  EXPECT_EQ(
      ran.output,
      "D:\\abcdef\\ghijklm\r\nD:\\xab\\ghost\r\nD:\\abcdef\\ghijklm\r\nD:\\abcdef\\ghijklm\r\n");
  EXPECT_EQ(ran.errors, "");
  MakeDirectory('e', "\\cyc\\c!1");
  MakeDirectory('e', "\\cyc\\xc!2");
  for (const bool delayed : {false, true}) {
    SCOPED_TRACE(delayed ? "/v:on" : "/v:off");
    const auto run = delayed ? InCmdWithDelayedExpansion : InCmd;
    ran = run("v e: cyc c & cd & v e: cyc c & cd & set __vtrail_cycle", "");
    EXPECT_EQ(ran.output.substr(0, ran.output.find("__vtrail_cycle=")),
              "E:\\cyc\\c!1\r\nE:\\cyc\\xc!2\r\n");
    const std::size_t at = ran.output.find("__vtrail_cycle=");
    ASSERT_NE(at, std::string::npos) << ran.output;
    const std::string state = ran.output.substr(at + 15);
    EXPECT_EQ(state.find_first_not_of("0123456789abcdef"), state.size() - 2) << state;
  }
  // After --nth 2, typed again without it: the third.
  for (const char* dir : {"\\nt\\n1", "\\nt\\n2", "\\nt\\n3"}) MakeDirectory('e', dir);
  EXPECT_EQ(InCmd("v --nth 2 e: nt n & cd & v e: nt n & cd").output,
            "E:\\nt\\n2\r\nE:\\nt\\n3\r\n");
}

// --pick through v.cmd: the match chosen on the console decides where cmd
// lands.
TEST(Wrapper, PicksOnTheConsole) {
  const Ran ran = RunWineOnTerminal({"cmd", "/c", "v --pick ab gh & cd > W:\\picked.txt"},
                                    DriveDirectory('d'), "2 matches", {"Down", "Enter"});
  EXPECT_EQ(ran.status, 0) << ran.screen;
  EXPECT_EQ(ReadFile(wine.bin + "/picked.txt"), "D:\\xab\\ghost\r\n");
}

// --help, --version and --list print; the directory stays.
TEST(Wrapper, PassesPrintingOptionsThrough) {
  Ran ran = InCmd("v --list ab gh & cd", "\\Xab");
  EXPECT_EQ(ran.output, "D:\\abcdef\\ghijklm\r\nD:\\xab\\ghost\r\nD:\\Xab\r\n");
  ran = InCmd("v --version & cd", "\\Xab");
  EXPECT_EQ(ran.output, "vtrail 2.0 (Windows x86_64)\r\nD:\\Xab\r\n");
  ran = InCmd("v --list zz9x & cd", "\\Xab");
  EXPECT_EQ(ran.output, "D:\\Xab\r\n");
  EXPECT_EQ(InCmd("v --list zz9x").status, 1);
  EXPECT_EQ(InCmd("v --nth 2 ab gh & cd").output, "D:\\xab\\ghost\r\n");
}

// Names that cmd.exe would take for more than a name in a bare or batch
// file cd line. Each lies alone in G:\nNN; `v g: nNN #` must land exactly
// there and run nothing else.
const char* const kHostileNames[] = {
    "a b",
    "two  blanks",
    "q&echo injected",
    "&",
    "a^b",
    "^",
    "100%",
    "%path%",
    "%%",
    "%~dp0",
    "%1",
    "bang!",
    "!path!",
    "(paren)",
    ")",
    "c,d",
    "s;t",
    "e=f",
    "it's",
    "back`tick",
    "~tilde",
    "x~1",
    "[square]",
    "{curly}",
    "plus+",
    "a&b^c%d!e(f)g,h;i=j",
    " leading blank",
    "\xE9t\xE9",       // été
    "\xFC \xF1 \xFF",  // ü ñ ÿ
    "\xE0%&\xE7",      // à%&ç
};

TEST(Wrapper, HostileNamesLandExactly) {
  int index = 0;
  for (const char* name : kHostileNames) {
    char folder[8];
    std::snprintf(folder, sizeof(folder), "n%02d", ++index);
    const std::string path = std::string("\\") + folder + "\\" + name;
    MakeDirectory('g', path);
    SCOPED_TRACE(path);
    const std::string command = std::string("v g: ") + folder + " # & cd";
    for (const Ran& ran : {InCmd(command), InCmdWithDelayedExpansion(command)}) {
      EXPECT_EQ(ran.output, "G:" + path + "\r\n");
      EXPECT_EQ(ran.errors, "searching G:");
    }
  }
  EXPECT_EQ(LeftoverTemporaryFolders(), std::vector<std::string>{});
}

// With delayed expansion on, a cd line that names \ab!cd\t!arget would
// reach \abarget: the !cd\t! between the marks reads as a variable.
TEST(Wrapper, DelayedExpansionLeavesBangsAlone) {
  MakeDirectory('e', "\\bang\\ab!cd\\t!arget");
  MakeDirectory('e', "\\bang\\abarget");
  MakeDirectory('e', "\\bang2\\!bang!\\in");
  for (const bool delayed : {false, true}) {
    SCOPED_TRACE(delayed ? "/v:on" : "/v:off");
    const auto run = delayed ? InCmdWithDelayedExpansion : InCmd;
    Ran ran = run("v e: bang ab arg & cd", "");
    EXPECT_EQ(ran.output, "E:\\bang\\ab!cd\\t!arget\r\n");
    EXPECT_EQ(ran.status, 0);
    ran = run("v e: bang2 # in & cd", "");
    EXPECT_EQ(ran.output, "E:\\bang2\\!bang!\\in\r\n");
    EXPECT_EQ(ran.status, 0);
  }
}

// A batch file that turns delayed expansion on and calls v lands exactly,
// and goes on with its own setting and variables as they were.
TEST(Wrapper, CalledFromBatchFileWithDelayedExpansion) {
  MakeDirectory('e', "\\batch\\x^y!z%w\\t!arget");
  MakeDirectory('e', "\\batch\\x");
  std::ofstream(DriveDirectory('g', "\\caller.cmd")) << "@echo off\r\n"
                                                        "setlocal EnableDelayedExpansion\r\n"
                                                        "set \"mine=kept\"\r\n"
                                                        "call v e: batch x arg\r\n"
                                                        "echo status !errorlevel!\r\n"
                                                        "cd\r\n"
                                                        "echo !mine!\r\n";
  const Ran ran = InCmd("G:\\caller.cmd");
  EXPECT_EQ(ran.output, "status 0\r\nE:\\batch\\x^y!z%w\\t!arget\r\nkept\r\n");
  EXPECT_EQ(ran.errors, "searching E:");
  EXPECT_EQ(LeftoverTemporaryFolders(), std::vector<std::string>{});
}

// A non-ASCII abbreviation reaches the program in the ANSI code page, as
// the names do.
TEST(Wrapper, NonAsciiAbbreviation) {
  MakeDirectory('g', "\\accents\\caf\xE9");
  EXPECT_EQ(InCmd("v g: acc \xE9 & cd").output, "G:\\accents\\caf\xE9\r\n");
}

// The euro sign is in the ANSI code page (1252) but not in the console's
// (437), so no batch line in that code page can name the directory.
TEST(Wrapper, NameTheConsoleCannotHold) {
  MakeDirectory('g', "\\euro\\\x80uro");
  const Ran ran = InCmd("v g: euro # & cd", "\\Xab");
  EXPECT_EQ(ran.output, "D:\\Xab\r\n");
  EXPECT_EQ(ran.errors,
            "searching G:The name of the directory found cannot be written in the console's code "
            "page.\n\r");
}

// v.cmd switches the console to UTF-8 for its run, so that any name comes
// through, and gives back the code page it found, after a result, a miss
// and a printing option alike.
TEST(Wrapper, SwitchesTheConsoleToUtf8ForItsRun) {
  MakeUnicodeNames();
  const Ran ran = RunWineOnTerminal({"cmd", "/c",
                                     "chcp 850 >nul & v d: ab gh & cd & chcp & v d: zz9q & chcp & "
                                     "v --list g: uni n01 # & chcp"},
                                    DriveDirectory('d'));
  EXPECT_EQ(ran.output,
            "D:\\abcdef\\ghijklm\r\nActive code page: 850\r\nActive code page: 850\r\n"
            "G:\\uni\\n01\\" +
                std::string(kUnicodeNames[0]) + "\r\nActive code page: 850\r\n");
}

}  // namespace
