// vtrail.exe on the real Win32 API under Wine: standard output byte for
// byte, exit status, and the console text as a terminal shows it.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/hanging_mount.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "tests/support/tmux_session.h"
#include "tests/wine/wine_world.h"

namespace {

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

// Links that Wine shows as junctions: one back to the directory itself and
// one to a directory above are no candidates; one elsewhere is followed.
TEST(Listing, JunctionsBackIntoThePathAreNoCandidates) {
  MakeDirectory('g', "\\jloop\\a\\b");
  MakeDirectory('g', "\\jloop\\other\\deep");
  ASSERT_EQ(symlink(".", DriveDirectory('g', "\\jloop\\a\\self").c_str()), 0);
  ASSERT_EQ(symlink(DriveDirectory('g', "\\jloop").c_str(),
                    DriveDirectory('g', "\\jloop\\a\\b\\back").c_str()),
            0);
  ASSERT_EQ(symlink("../other", DriveDirectory('g', "\\jloop\\a\\alias").c_str()), 0);
  Ran ran = RunWine({VtrailExe(), "--list", "g:", "jloop", "#", "#"}, DriveDirectory('d'));
  EXPECT_EQ(ran.output, "G:\\jloop\\a\\alias\r\nG:\\jloop\\a\\b\r\nG:\\jloop\\other\\deep\r\n");
  ran = RunWine({VtrailExe(), "--list", "g:", "jloop", "#", "#", "#"}, DriveDirectory('d'));
  EXPECT_EQ(ran.output, "G:\\jloop\\a\\alias\\deep\r\n");
}

// The configuration file where Windows keeps it, %APPDATA%\\vtrail\\config:
// a directory skipped by its path with the drive, and a line that cannot
// be used named on the console.
TEST(Listing, ConfigurationInAppData) {
  MakeDirectory('g', "\\cfgtop\\keep");
  MakeDirectory('g', "\\cfgtop\\Drop");
  const passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  const std::string roaming =
      wine.prefix + "/drive_c/users/" + user->pw_name + "/AppData/Roaming/vtrail";
  ASSERT_TRUE(std::filesystem::create_directories(roaming) || std::filesystem::exists(roaming));
  ASSERT_TRUE(WriteFile(roaming + "/config", "skip g:\\CFGTOP\\drop\r\nbogus\r\n"));
  // Set, and empty: the runner then names no file of its own, and
  // vtrail.exe looks in %APPDATA%.
  setenv("VTRAIL_CONFIG", "", 1);
  const Ran ran = RunWine({VtrailExe(), "--list", "g:", "cfgtop", "#"}, DriveDirectory('d'));
  unsetenv("VTRAIL_CONFIG");
  std::filesystem::remove(roaming + "/config");
  EXPECT_EQ(ran.output, "G:\\cfgtop\\keep\r\n");
  EXPECT_EQ(ran.errors, "vtrail: C:\\users\\" + std::string(user->pw_name) +
                            "\\AppData\\Roaming\\vtrail\\config, line 2: unknown setting bogus; "
                            "the line is passed over\n\rsearching G:\n\r");
}

// A share that stops answering, on a network drive (N:, which Wine's
// registry calls one here, mapped to a FUSE mount whose directory dead
// lists only long after the wait). The directory is passed over after the
// wait and named once at the end; the search goes on. (The listing does
// come in the end: a Wine thread left waiting on a listing that never
// comes may hold a lock of Wine's own that the rest of the program then
// waits for, now and then, so that it never ends. A drive whose very root
// never answers cannot be tried under Wine at all: Wine looks at every
// drive's root before a program starts, and waits with it for ever.)
TEST(Listing, AShareThatStopsAnsweringIsPassedOver) {
  if (!wine.privateMounts) GTEST_SKIP() << WhyNoHangingMounts();
  MakeFile('g', "\\deadwait.cfg");
  ASSERT_TRUE(WriteFile(DriveDirectory('g', "\\deadwait.cfg"), "wait 2\r\n"));
  HangingMount share;
  ASSERT_TRUE(share.Start(wine.root + "/share",
                          {"--tree", "alpha/target,dead/target", "--slow", "dead:10"},
                          wine.root + "/share.log"))
      << share.error();
  setenv("VTRAIL_CONFIG", "G:\\deadwait.cfg", 1);
  const Ran ran = RunWine({VtrailExe(), "--list", "n:", "#", "target"}, DriveDirectory('d'));
  unsetenv("VTRAIL_CONFIG");
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.output, "N:\\alpha\\target\r\n");
  EXPECT_EQ(ran.errors,
            "searching N:\n\rN:\\dead did not answer within 2 s and was passed over.\n\r");

  // With no limit to the wait, Ctrl-C ends it as Windows ends a program on
  // Ctrl-C (the match before the dead directory is on the console by then).
  // Left alone, the run would end with status 0 once the listing came;
  // Wine itself ends the process only then.
  ASSERT_TRUE(WriteFile(DriveDirectory('g', "\\deadwait.cfg"), "wait 0\r\n"));
  ASSERT_TRUE(share.Start(wine.share, {"--tree", "alpha/target,dead/target", "--slow", "dead:20"},
                          wine.root + "/share.log"))
      << share.error();
  setenv("VTRAIL_CONFIG", "G:\\deadwait.cfg", 1);
  const Ran stopped = RunWineOnTerminal({VtrailExe(), "--list", "n:", "#", "target"},
                                        DriveDirectory('d'), "N:\\alpha\\target", {"C-c"}, true);
  unsetenv("VTRAIL_CONFIG");
  EXPECT_EQ(stopped.status, 0x3a) << stopped.screen;  // STATUS_CONTROL_C_EXIT
  EXPECT_EQ(stopped.screen.find("did not answer"), std::string::npos) << stopped.screen;
}

// --pick on the console: the matches on a screen buffer of their own, the
// first selected and the fragments highlighted; the keys move, narrow,
// choose, stay or interrupt. Afterwards the console shows what it showed
// before, nothing of the picker.
TEST(Options, PickOnTheConsole) {
  struct Case {
    std::vector<std::string> keys;
    int status;
    std::string output;
  };
  const Case cases[] = {
      {{"Down", "Enter"}, 0, "cd \\xab\\ghost"},
      {{"End", "Up", "Enter"}, 0, "cd \\abcdef\\ghijklm"},
      {{"g", "h", "o", "Enter"}, 0, "cd \\xab\\ghost"},
      {{"M-2"}, 0, "cd \\xab\\ghost"},
      {{"Escape"}, 1, ""},
      {{"Down", "C-c"}, 0x3a, ""},  // STATUS_CONTROL_C_EXIT, as far as a Unix status holds it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    const std::string screen = ">\n2 matches\n> D:\\abcdef\\ghijklm\n  D:\\xab\\ghost";
    const Ran ran =
        RunWineOnTerminal({VtrailExe(), "--pick", "ab", "gh"}, DriveDirectory('d'), screen, c.keys);
    EXPECT_EQ(ran.status, c.status) << ran.screen;
    EXPECT_EQ(ran.output, c.output);
    EXPECT_NE(ran.screenBeforeKeys.find(screen), std::string::npos) << ran.screenBeforeKeys;
    // After Ctrl-C Wine may end the console before it has drawn the user's
    // buffer on the terminal again (now and then, whatever the program
    // does first); the POSIX suite checks that screen.
    if (c.status != 0x3a) {
      EXPECT_EQ(ran.screen.find("matches"), std::string::npos) << ran.screen;
    }
  }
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
