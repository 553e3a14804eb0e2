// vtrail.exe and v.cmd on the real Win32 API under Wine: standard output
// byte for byte, exit status, and the console text as a terminal shows it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "tests/support/tmux_session.h"
#include "tests/wine/wine_world.h"

namespace {

std::string ReadBack(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A Windows path as PowerShell on Linux shows it, with forward slashes.
std::string Slashed(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

const char kNotFound[] = "Sorry, similar directory names not found.";

// Drive D: holds the file ab.txt and the directories Xab, abcdef,
// Program Files and cab; Xab holds ghost; abcdef holds foo and ghijklm;
// Program Files holds Common Files. E: holds alpha\beta, F: gamma\zz9.
void MakeWorkedDrives() {
  MakeFile('d', "\\ab.txt");
  MakeDirectory('d', "\\Xab\\ghost");
  MakeDirectory('d', "\\abcdef\\foo");
  MakeDirectory('d', "\\abcdef\\ghijklm");
  MakeDirectory('d', "\\Program Files\\Common Files");
  MakeDirectory('d', "\\cab");
  MakeDirectory('e', "\\alpha\\beta");
  MakeDirectory('f', "\\gamma\\zz9");
}

struct TerminalCase {
  const char* title;
  std::string cwd;  // Windows path on D:
  std::vector<std::string> arguments;
  std::string screen;  // lines as the terminal shows them
  std::string output;
  int status;
};

void Check(const TerminalCase& c) {
  SCOPED_TRACE(c.title);
  std::vector<std::string> command = {VtrailExe()};
  command.insert(command.end(), c.arguments.begin(), c.arguments.end());
  const Ran ran = RunWineOnTerminal(command, DriveDirectory('d', c.cwd));
  EXPECT_EQ(ran.status, c.status);
  EXPECT_EQ(ran.screen, c.screen);
  EXPECT_EQ(ran.output, c.output);
}

TEST(WorkedRuns, OnTheTerminal) {
  const std::string notFound = kNotFound;
  const TerminalCase cases[] = {
      {"ranked by position", "", {"ab", "gh"}, "", "cd \\abcdef\\ghijklm", 0},
      {"backtracks to xab", "", {"ab", "gho"}, "", "cd \\xab\\ghost", 0},
      {"quotes a blank", "", {"pro", "COM"}, "", "cd \"\\program files\\common files\"", 0},
      {"two drives, nothing", "", {"e:", "f:", "zz"}, "searching E:, F:\n" + notFound, "", 1},
      {"found on the second drive",
       "",
       {"e:", "f:", "am", "zz"},
       "searching E:, F:",
       "F:\r\ncd \\gamma\\zz9",
       0},
      {"wildcard level", "", {"#", "ghi"}, "", "cd \\abcdef\\ghijklm", 0},
      {"start here", "\\abcdef", {".gh"}, "", "cd \\abcdef\\ghijklm", 0},
      {"start here drops the drives", "\\abcdef", {"e:", ".gh"}, "", "cd \\abcdef\\ghijklm", 0},
  };
  for (const auto& c : cases) Check(c);
}

TEST(CommandLine, OnTheTerminal) {
  const std::string banner =
      "vtrail, the directory changer by abbreviation, by the vtrail developers\n"
      "help: vtrail --help, man vtrail; guides: share/doc/vtrail or beside vtrail.exe\n"
      "vtrail 2.0: changing to \\abcdef\\ghijklm enter:  v ab gh  or  v a jkl\n"
      "see v_englsh.txt or v_german.txt !";
  const std::string separator = "Use blank instead of backslash or slash!";
  const std::string notFound = kNotFound;
  const TerminalCase cases[] = {
      {"no arguments", "", {}, banner, "", 1},
      {"drive arguments only", "", {"e:", "f:"}, banner, "", 1},
      {"backslash", "", {"ab\\cd"}, separator, "", 1},
      {"slash after a drive", "", {"e:", "ab/cd"}, separator, "", 1},
      {"found on the third drive",
       "",
       {"e:", "f:", "d:", "cab"},
       "searching E:, F:, D:",
       "D:\r\ncd \\cab",
       0},
      {"nothing on three drives",
       "",
       {"e:", "f:", "d:", "zz9x"},
       "searching E:, F:, D:\n" + notFound,
       "",
       1},
      // Q: has no drive behind it: it is announced and lists as empty. D:,
      // the current drive, holds abcdef but is not searched in its place.
      {"no drive behind the letter", "", {"q:", "ab"}, "searching Q:\n" + notFound, "", 1},
      {"no drive, then a drive", "", {"q:", "e:", "al"}, "searching Q:, E:", "E:\r\ncd \\alpha", 0},
      {"no drive, nothing found", "", {"zz9x"}, notFound, "", 1},
      {"start here at a drive root", "", {".ab", "gh"}, "", "cd \\abcdef\\ghijklm", 0},
      {"start here, deeper", "\\Xab", {".gh"}, "", "cd \\Xab\\ghost", 0},
      {"start here, nothing found", "\\Xab", {"e:", ".zz"}, notFound, "", 1},
      {"start here, lone marker", "\\Xab", {"."}, "", "cd \\Xab\\ghost", 0},
      // '*' reaches the program as typed: as a pattern against the names of
      // D:\ it would become abcdef and be found.
      {"no wildcard expansion", "", {"abc*"}, notFound, "", 1},
      {"abbreviation in upper case", "", {"AB", "GH"}, "", "cd \\abcdef\\ghijklm", 0},
  };
  for (const auto& c : cases) Check(c);
}

// Without a terminal the console text goes to standard error, byte for byte.
TEST(CommandLine, ConsoleOnStandardErrorWithoutTerminal) {
  const Ran ran = RunWine({VtrailExe(), "e:", "f:", "zz"}, DriveDirectory('d'));
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.errors, std::string("searching E:, F:\n\r") + kNotFound + "\n\r");
  EXPECT_EQ(ran.output, "");
}

// Wine names a directory on no drive \\?\unix\...: not a path on a drive,
// as a network path \\server\share is not.
TEST(CommandLine, StartHereOffAnyDrive) {
  const Ran ran = RunWineOnTerminal({VtrailExe(), ".ab", "gh"}, wine.outside);
  EXPECT_EQ(ran.status, 1);
  // Wine's own warning about the odd directory may come first.
  const std::string message = "The current directory cannot be read as a path on a drive.";
  EXPECT_EQ(ran.screen.substr(ran.screen.rfind('\n') + 1), message);
  EXPECT_EQ(ran.output, "");
}

TEST(CommandLine, ResultWithoutTerminalLeavesStandardErrorEmpty) {
  const Ran ran = RunWine({VtrailExe(), "ab", "gh"}, DriveDirectory('d'));
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.errors, "");
  EXPECT_EQ(ran.output, "cd \\abcdef\\ghijklm");
}

// What `cd` prints in the cmd session after the given commands; cmd prints
// names in the ANSI code page when its output is not a console.
Ran InCmd(const std::string& commands, const std::string& cwd = "") {
  return RunWine({"cmd", "/c", UnixText(commands)}, DriveDirectory('d', cwd));
}

// The same in a session with delayed expansion on, where ! and ^ in a
// command line mean more than themselves.
Ran InCmdWithDelayedExpansion(const std::string& commands, const std::string& cwd = "") {
  return RunWine({"cmd", "/v:on", "/c", UnixText(commands)}, DriveDirectory('d', cwd));
}

// A result must be a directory cmd.exe can change to: one whose path is
// longer than it takes (258 characters with the drive) is passed over for
// a sibling that fits, and the console says so. So is a directory Windows
// would not enter for its length, and what lies below it.
const char kPassedOverForLength[] =
    "Directories whose paths are longer than 258 characters were passed over: cmd.exe cannot "
    "enter them.\n\r";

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

// For an interpreter that enters paths of any length (PowerShell 7, which
// says so with --long-paths), such directories are found, and listed by
// their whole \\?\ path where Windows would not make them current.
TEST(Options, LongPathsGoBeyondCmd) {
  const std::string deep = "\\deep\\" + std::string(240, 'c') + "\\" + std::string(30, 'd');
  MakeDirectory('g', deep + "\\target\\x1");
  MakeDirectory('g', deep + "\\target\\x2");
  MakeDirectory('g', "\\long\\" + std::string(200, 'a') + "\\zq" + std::string(60, 'z'));
  Ran ran =
      RunWine({VtrailExe(), "--long-paths", "g:", "deep", "#", "#", "target"}, DriveDirectory('d'));
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.output, "G:\r\ncd " + deep + "\\target");
  EXPECT_EQ(ran.errors, "searching G:");
  ran = RunWine({VtrailExe(), "--long-paths", "--list", "g:", "deep", "#", "#", "#", "x"},
                DriveDirectory('d'));
  EXPECT_EQ(ran.output, "G:" + deep + "\\target\\x1\r\nG:" + deep + "\\target\\x2\r\n");
  ran = RunWine({VtrailExe(), "--long-paths", "g:", "long", "#", "zq"}, DriveDirectory('d'));
  EXPECT_EQ(ran.output,
            "G:\r\ncd \\long\\" + std::string(200, 'a') + "\\zq" + std::string(60, 'z'));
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

TEST(Options, OnTheRealWin32Api) {
  Ran ran = RunWine({VtrailExe(), "--version"}, DriveDirectory('d'));
  EXPECT_EQ(ran.output, "vtrail 2.0 (Windows x86_64)\r\n");
  EXPECT_EQ(ran.status, 0);
  // Each match with its drive letter, in order.
  ran = RunWine({VtrailExe(), "--list", "ab", "gh"}, DriveDirectory('d'));
  EXPECT_EQ(ran.output, "D:\\abcdef\\ghijklm\r\nD:\\xab\\ghost\r\n");
  MakeDirectory('f', "\\lst1\\q9");
  MakeDirectory('g', "\\lst2\\q9");
  ran = RunWine({VtrailExe(), "--list", "f:", "g:", "lst", "q9"}, DriveDirectory('d'));
  EXPECT_EQ(ran.output, "F:\\lst1\\q9\r\nG:\\lst2\\q9\r\n");
  EXPECT_EQ(ran.errors, "searching F:, G:\n\r");
  ran = RunWine({VtrailExe(), "--nth", "2", "ab", "gh"}, DriveDirectory('d'));
  EXPECT_EQ(ran.output, "cd \\xab\\ghost");
}

// --pick on the console: the key pressed chooses.
TEST(Options, PickOnTheConsole) {
  const Ran ran = RunWineOnTerminal({VtrailExe(), "--pick", "ab", "gh"}, DriveDirectory('d'),
                                    "choose by key", {"2"});
  EXPECT_EQ(ran.status, 0) << ran.screen;
  EXPECT_EQ(ran.output, "cd \\xab\\ghost");
  EXPECT_NE(ran.screen.find("1  D:\\abcdef\\ghijklm\n2  D:\\xab\\ghost\nchoose by key"),
            std::string::npos)
      << ran.screen;
}

// Typed again where it led, v goes to the next match, then round to the
// first; the one variable it keeps holds hexadecimal digits alone.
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
}

// --pick through v.cmd: the key pressed on the console decides where cmd
// lands.
TEST(Wrapper, PicksOnTheConsole) {
  const Ran ran = RunWineOnTerminal({"cmd", "/c", "v --pick ab gh & cd > W:\\picked.txt"},
                                    DriveDirectory('d'), "choose by key", {"2"});
  EXPECT_EQ(ran.status, 0) << ran.screen;
  EXPECT_EQ(ReadBack(wine.bin + "/picked.txt"), "D:\\xab\\ghost\r\n");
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

// A search that lists thousands of directories takes seconds under Wine:
// after half a second the console shows the count, erased again at the
// end, so the screen holds the drive line and the message alone. Ctrl-C
// ends it as Windows ends a program on Ctrl-C, with nothing on standard
// output. (Wine's terminal echoes the key as "^C" itself, over the end of
// the count, which real consoles do not; so only the count's words are
// looked for there.)
TEST(Console, LongSearchShowsProgressAndStopsAtCtrlC) {
  for (int a = 0; a < 30; ++a)
    for (int b = 0; b < 30; ++b)
      for (int c = 0; c < 4; ++c)
        MakeDirectory('g', "\\wide\\d" + std::to_string(a) + "\\e" + std::to_string(b) + "\\f" +
                               std::to_string(c) + "\\g");
  const auto blanksDropped = [](const std::string& screen) {
    std::string text;
    for (const char c : screen + "\n") {
      if (c == '\n')
        while (!text.empty() && text.back() == ' ') text.pop_back();
      text += c;
    }
    text.pop_back();
    return text;
  };
  const std::vector<std::string> command = {VtrailExe(), "g:", "wide", "#", "#", "#", "#", "qqq"};
  Ran ran = RunWineOnTerminal(command, DriveDirectory('d'), "directories listed", {});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.output, "");
  EXPECT_EQ(blanksDropped(ran.screen), "searching G:\nSorry, similar directory names not found.");

  ran = RunWineOnTerminal(command, DriveDirectory('d'), "directories listed", {"C-c"});
  EXPECT_EQ(ran.status, 0x3a);  // STATUS_CONTROL_C_EXIT, as far as a Unix status holds it
  EXPECT_EQ(ran.output, "");
  EXPECT_EQ(ran.screen.find("directories listed"), std::string::npos) << ran.screen;
  EXPECT_EQ(ran.screen.find("Sorry"), std::string::npos) << ran.screen;
  EXPECT_EQ(ran.screen.rfind("searching G:", 0), 0u) << ran.screen;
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

// Names no single-byte code page holds, as the Unix file system stores
// them (UTF-8), each alone in G:\\uni\\nNN.
const char* const kUnicodeNames[] = {
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",                              // 日本語
    "\xF0\x9F\x99\x82 smile",                                            // 🙂 smile
    "\xCE\xA9mega",                                                      // Ωmega
    "\xCE\xB5\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC",  // ελληνικά
    "cafe\xCC\x81",                     // café, e and a combining acute
    "100% \xE4\xB8\xAD&\xE6\x96\x87!",  // 100% 中&文!
};

std::string UnicodeFolder(int index) { return "n0" + std::to_string(index + 1); }

// The names, made once; unlike MakeDirectory, no code page stands between.
void MakeUnicodeNames() {
  static bool made;
  if (made) return;
  made = true;
  for (int i = 0; i < static_cast<int>(std::size(kUnicodeNames)); ++i)
    MakeDirectories(DriveDirectory('g', "\\uni\\" + UnicodeFolder(i)) + "/" + kUnicodeNames[i]);
}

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

// The console shows the names as they are, though its code page (437
// here) holds none of them; q leaves without a script. (Wine's console
// draws a character beyond U+FFFF, the emoji, as two unknown ones.)
TEST(Unicode, PickShowsEveryName) {
  MakeUnicodeNames();
  const Ran ran = RunWineOnTerminal({VtrailExe(), "--pick", "g:", "uni", "n0", "#"},
                                    DriveDirectory('d'), "choose by key", {"q"});
  EXPECT_EQ(ran.status, 1) << ran.screen;
  EXPECT_EQ(ran.output, "");
  for (int i = 0; i < static_cast<int>(std::size(kUnicodeNames)); ++i) {
    const std::string shown = i == 1 ? "\xEF\xBF\xBD\xEF\xBF\xBD smile" : kUnicodeNames[i];
    const std::string line = "  G:\\uni\\" + UnicodeFolder(i) + "\\" + shown + "\n";
    EXPECT_NE(ran.screen.find(line), std::string::npos) << line << ran.screen;
  }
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

// v.ps1 with vtrail.exe: VTRAIL names a launcher that runs it in Wine, and
// PowerShell drives D: to G: root at Wine's. The drive line and path taken
// out of the cmd-dialect script land for real, and a repeated command
// line cycles. (PowerShell on Linux tells case apart, so the names the
// cycle lands in are lower case.) The launcher runs it as on a Windows with
// UTF-8 code pages, where names outside 1252 come through too.
TEST(PowerShell, LandsWithVtrailExe) {
  if (std::string(PWSH_PROGRAM).empty())
    GTEST_SKIP() << "pwsh is not installed (tools/test installs it)";
  if (wine.utf8Locale.empty()) GTEST_SKIP() << "no hi_IN.UTF-8 locale (Debian: locales)";
  MakeUnicodeNames();
  MakeDirectory('g', "\\pw\\one\\two");
  const std::string deep = "\\pw\\" + std::string(200, 'p') + "\\" + std::string(100, 'q');
  MakeDirectory('g', deep + "\\far");
  MakeDirectory('g', "\\pw\\xone\\two");
  const std::string launcher = wine.root + "/vtrail-in-wine";
  {
    std::ofstream out(launcher);
    out << "#!/bin/sh\nLOCPATH='" << wine.utf8Locale << "' LC_ALL=hi_IN.UTF-8 exec '"
        << WINE64_PROGRAM << "' 'W:\\vtrail.exe' \"$@\"\n";
  }
  ASSERT_EQ(chmod(launcher.c_str(), 0755), 0);
  std::string script = ". '" + std::string(V_PS1) + "'\n";
  for (const char letter : {'d', 'e', 'f', 'g'}) {
    script += "$null = New-PSDrive -Name " + std::string(1, static_cast<char>(letter - 32)) +
              " -PSProvider FileSystem -Root '" + DriveDirectory(letter) + "'\n";
  }
  script +=
      "Set-Location D:\\\n"
      "v ab gh; (Get-Location).Path\n"
      "Set-Location G:\\pw\n"
      "v .one two; (Get-Location).Path\n"
      "v .one two; (Get-Location).Path\n"
      "v e: f: am zz; (Get-Location).Path\n"
      "v g: uni n01 '#'; (Get-Location).Path\n"
      "v g: uni '#' '\xE4\xB8\xAD'; (Get-Location).Path\n"
      "v g: pw '#' '#' far; (Get-Location).Path\n"
      "Set-Location D:\\\n"
      "v zz9x -ErrorAction SilentlyContinue; \"$? $LASTEXITCODE $((Get-Location).Path)\"\n";
  ProcessOptions options;
  options.environment = CurrentEnvironment();
  options.environment->push_back("VTRAIL=" + launcher);
  options.directory = DriveDirectory('d');
  options.timeoutSeconds = 120;
  const ProcessResult ran =
      RunProcess({PWSH_PROGRAM, "-NoLogo", "-NoProfile", "-Command", script}, options);
  EXPECT_EQ(ran.output,
            std::string("D:/abcdef/ghijklm\nG:/pw/one/two\nG:/pw/xone/two\nF:/gamma/zz9\n") +
                "G:/uni/n01/" + kUnicodeNames[0] + "\nG:/uni/n06/" + kUnicodeNames[5] +
                "\nG:" + Slashed(deep) + "/far\nFalse 1 D:/\n");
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

// Listing ahead in threads, with FindFirstFileExW by whole paths, gives
// what the search's own listings give: every match of a tree with files,
// names that differ in case only, and a name the ANSI code page lacks.
TEST(Listing, ReadAheadChangesNothing) {
  const char* names[] = {"ab", "Ba", "cab", "b c"};
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b)
      for (int c = 0; c < 4; ++c) {
        const std::string path = std::string("\\ahead\\") + names[a] + "\\" + names[b] +
                                 std::to_string(a) + "\\" + names[c] + std::to_string(b);
        MakeDirectory('g', path + "\\leaf");
        if (c == 1) MakeFile('g', path + "\\file" + names[a]);
      }
  mkdir((DriveDirectory('g', "\\ahead\\ab") + "/x\xCE\xA9").c_str(), 0755);  // xΩ in UTF-8
  const std::vector<std::vector<std::string>> commands = {
      {"--list", "g:", "ahead", "#", "#", "#", "#"},
      {"--list", "g:", "ahead", "a", "#", "b", "l"},
      {"--list", "g:", "ahead", "#", "c", "#", "zz"},
      {"g:", "ahead", "#", "#", "a", "leaf"},
  };
  for (auto command : commands) {
    SCOPED_TRACE(testing::PrintToString(command));
    command.insert(command.begin(), VtrailExe());
    Ran runs[2];
    for (int ahead = 0; ahead < 2; ++ahead) {
      setenv("VTRAIL_READ_AHEAD", ahead ? "always" : "off", 1);
      runs[ahead] = RunWine(command, DriveDirectory('d'));
    }
    unsetenv("VTRAIL_READ_AHEAD");
    EXPECT_EQ(runs[1].status, runs[0].status);
    EXPECT_EQ(runs[1].output, runs[0].output);
    EXPECT_EQ(runs[1].errors, runs[0].errors);
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!MakeWineWorld()) {
    RemoveWineWorld();
    std::fprintf(stderr, "cannot set up Wine\n");
    return 1;
  }
  MakeWorkedDrives();
  const int result = RUN_ALL_TESTS();
  RemoveWineWorld();
  return result;
}
