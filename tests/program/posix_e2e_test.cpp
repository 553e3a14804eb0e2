// The real program on real directories, its console read from a
// pseudo-terminal, or from standard error when it has no terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "tests/support/text.h"
#include "tests/support/tmux_session.h"

namespace {

const std::string kBinary = VTRAIL_BINARY;
const std::string kNotFound = "Sorry, similar directory names not found.\n";
const std::string kOptionsGoFirst = "Options go before the fragments; vtrail --help lists them.\n";
const std::string kBanner =
    "vtrail, the directory changer by abbreviation, by the vtrail developers\n"
    "help: vtrail --help, man vtrail; guides: share/doc/vtrail\n"
    "vtrail 2.0: changing to /abcdef/ghijklm enter:  v ab gh  or  v a jkl\n"
    "see v_englsh.txt or v_german.txt !\n";

enum class Terminal { kPseudoTerminal, kNone };

// Runs the program (under memcheck when the suite asks for it) in
// `directory`: with a pseudo-terminal as its controlling terminal, or in a
// session of its own without one.
ProcessResult RunInDirectory(const std::vector<std::string>& argv, const std::string& directory,
                             Terminal terminal) {
  Memcheck memcheck = UnderMemcheck(argv, kBinary);
  ProcessOptions options;
  options.directory = directory;
  options.pseudoTerminal = terminal == Terminal::kPseudoTerminal;
  ProcessResult run = RunProcess(memcheck.argv, options);
  const std::string report = MemcheckReport(&memcheck, run.status);
  if (!report.empty()) run.errors += "memcheck:\n" + report;
  return run;
}

class PosixEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* dir : {"abcdef/ghijklm", "abcdef/foo", "Xab/ghost",
                            "Program Files/Common Files", "cab", "ABcd/Upper", "it's/inner"})
      MakeDirectories(root_ + "/" + dir);
    std::ofstream(root_ + "/ab.txt") << "x";
    ASSERT_EQ(symlink("abcdef", (root_ + "/lnk").c_str()), 0);
    ASSERT_EQ(symlink("ab.txt", (root_ + "/flink").c_str()), 0);
  }

  ProcessResult Run(std::vector<std::string> arguments,
                    Terminal terminal = Terminal::kPseudoTerminal) {
    arguments.insert(arguments.begin(), kBinary);
    return RunInDirectory(arguments, root_, terminal);
  }

  // 64 directories, each two levels deep, below wide/.
  void MakeWideTree() {
    for (const char first : std::string("abcdefgh"))
      for (const char second : std::string("abcdefgh"))
        MakeDirectories(root_ + "/wide/" + first + second + "/x/y");
  }

  ScratchDirectory scratch_{"vtrail-e2e"};
  const std::string root_ = scratch_.path();
};

TEST_F(PosixEndToEnd, ResultsOnStandardOutputOnly) {
  struct Case {
    std::vector<std::string> arguments;
    std::string path;  // below the fixture root
  };
  const Case cases[] = {
      {{".ab", "gh"}, "/abcdef/ghijklm"},
      {{".abc", "upp"}, "/ABcd/Upper"},  // names keep their case
      {{".pro", "COM"}, "/Program Files/Common Files"},
      {{".lnk", "gh"}, "/lnk/ghijklm"},  // a link to a directory counts
      {{".", "gho"}, "/Xab/ghost"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const ProcessResult run = Run(c.arguments);
    EXPECT_EQ(run.output, "cd '" + root_ + c.path + "'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.terminal, "");
    EXPECT_EQ(run.errors, "");
  }
  EXPECT_EQ(Run({".it", "inn"}).output, "cd '" + root_ + "/it'\\''s/inner'");
}

// A link back to a directory on the path (itself, its parent, one further
// up, or two links that lead to each other) is never walked, listed,
// matched or completed; a link to a directory elsewhere (an alias) is.
TEST_F(PosixEndToEnd, LinksBackIntoThePathAreNeverWalked) {
  for (const char* dir : {"top/a/b/c", "top/p", "top/r"}) MakeDirectories(root_ + "/" + dir);
  const std::pair<const char*, const char*> links[] = {
      {".", "top/a/self"}, {"..", "top/a/up"}, {"../..", "top/a/b/c/back"},    {"../r", "top/p/q"},
      {"../p", "top/r/s"}, {"a", "top/alias"}, {root_.c_str(), "top/a/b/root"}};
  for (const auto& [target, link] : links)
    ASSERT_EQ(symlink(target, (root_ + "/" + link).c_str()), 0) << link;
  const std::string top = root_ + "/top/";
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
  };
  const Case cases[] = {
      {{"--list", ".top", "#", "#"},
       top + "a/b\n" + top + "p/q\n" + top + "r/s\n" + top + "alias/b\n"},
      {{"--list", ".top", "#", "#", "#"}, top + "a/b/c\n" + top + "alias/b/c\n"},
      {{"--list", ".top", "#", "#", "#", "#"}, ""},
      {{"--list", ".top", "a", "self"}, ""},
      {{"--complete", ".top", "a", ""}, std::string("b") + '\0'},
      {{"--complete", ".top", "alias", ""}, std::string("b") + '\0'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const ProcessResult run = Run(c.arguments, Terminal::kNone);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.status, c.output.empty() ? 1 : 0);
  }
  // The start directory's own ancestors are on the path too.
  const ProcessResult below =
      RunInDirectory({kBinary, "--list", ".#", "#", "#"}, root_ + "/top/a/b", Terminal::kNone);
  EXPECT_EQ(below.output, "");
  EXPECT_EQ(below.status, 1);
}

// The configuration file where a user keeps it (~/.config/vtrail/config,
// $XDG_CONFIG_HOME, $VTRAIL_CONFIG): a skipped directory is searched by no
// command; a file that cannot be read is named, and the search runs.
TEST_F(PosixEndToEnd, ConfigurationFileSkipsDirectories) {
  const std::string home = root_ + "/home", tree = root_ + "/cfg";
  for (const std::string& dir :
       {home + "/.config/vtrail", root_ + "/xdg/vtrail", tree + "/keep/ghx", tree + "/skipme/ghy"})
    ASSERT_TRUE(MakeDirectories(dir)) << dir;
  ASSERT_TRUE(WriteFile(home + "/.config/vtrail/config", "skip skipme\n"));
  ASSERT_TRUE(WriteFile(root_ + "/xdg/vtrail/config", "skip " + tree + "/keep\n"));
  ASSERT_TRUE(WriteFile(root_ + "/named", "# nothing skipped\n"));
  const auto run = [&](std::vector<std::string> environment) {
    environment.push_back("PATH=/usr/bin:/bin");
    ProcessOptions options;
    options.directory = tree;
    options.environment = environment;
    return RunProcess({kBinary, "--list", ".#", "gh"}, options);
  };
  const std::string keep = tree + "/keep/ghx\n", skipme = tree + "/skipme/ghy\n";
  EXPECT_EQ(run({"HOME=" + home}).output, keep);
  EXPECT_EQ(run({"HOME=" + home, "XDG_CONFIG_HOME=" + root_ + "/xdg"}).output, skipme);
  EXPECT_EQ(run({"HOME=" + home, "VTRAIL_CONFIG=" + root_ + "/named"}).output, keep + skipme);
  EXPECT_EQ(run({"HOME=" + root_ + "/nowhere"}).output, keep + skipme);
  const ProcessResult unreadable = run({"HOME=" + home, "VTRAIL_CONFIG=" + root_});
  EXPECT_EQ(unreadable.output, keep + skipme);
  EXPECT_EQ(unreadable.errors, "vtrail: the configuration file " + root_ +
                                   " cannot be read; the search runs without it\n");
}

// Start here from a directory reached through a link: the path the shell
// shows ($PWD) when it names the current directory, as pwd -L does; the
// physical path otherwise.
TEST_F(PosixEndToEnd, StartHereKeepsTheShellsPath) {
  const std::string logical = root_ + "/lnk";
  const std::string physical = root_ + "/abcdef";
  struct Case {
    std::string pwd;
    std::string found;
  };
  const Case cases[] = {
      {logical, logical},
      {root_ + "/lnk/", physical},        // not as the shell sets it
      {root_ + "//lnk", physical},        // nor this
      {root_ + "/Xab/../lnk", physical},  // .. is not taken
      {root_ + "/./lnk", physical},       // nor .
      {"lnk", physical},                  // nor a relative path
      {root_ + "/Xab", physical},         // another directory: stale
      {root_ + "/missing", physical},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pwd);
    const ProcessResult run =
        RunInDirectory({"/usr/bin/env", "PWD=" + c.pwd, kBinary, ".gh"}, logical, Terminal::kNone);
    EXPECT_EQ(run.output, "cd '" + c.found + "/ghijklm'");
    EXPECT_EQ(run.status, 0);
  }
}

TEST_F(PosixEndToEnd, Options) {
  ProcessResult run = Run({"--version"});
#if defined(__x86_64__)
  EXPECT_EQ(run.output, "vtrail 2.0 (Linux x86_64)\n");
#endif
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.terminal, "");

  run = Run({"--help"});
  EXPECT_EQ(run.output.rfind("vtrail 2.0: change directory by abbreviation", 0), 0u);
  EXPECT_EQ(run.terminal, "");

  // Every match, in order, as the result script names it.
  run = Run({"--list", ".ab"});
  EXPECT_EQ(run.output,
            root_ + "/ABcd\n" + root_ + "/abcdef\n" + root_ + "/cab\n" + root_ + "/Xab\n");
  EXPECT_EQ(run.status, 0);
  run = Run({"--list", "--null", ".", "gh"});
  EXPECT_EQ(run.output, root_ + "/lnk/ghijklm" + '\0' + root_ + "/Xab/ghost" + '\0' + root_ +
                            "/abcdef/ghijklm" + '\0');
  run = Run({"--nth", "3", ".ab"});
  EXPECT_EQ(run.output, "cd '" + root_ + "/cab'");

  run = Run({"--bogus"});
  EXPECT_EQ(run.errors, "vtrail: unknown option --bogus; vtrail --help lists the options\n");
  EXPECT_EQ(run.terminal, "");
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.status, 1);
}

// Equal candidates keep the order NTFS would list them in, whatever order
// the file system keeps: bytes compared with a to z read as A to Z.
TEST_F(PosixEndToEnd, TiesGoToTheFirstNameInNtfsOrder) {
  for (const char* name : {"tie/project2", "tie/Project3", "tie/project1", "tie/PROJECT0x"})
    MakeDirectories(root_ + "/" + name);
  EXPECT_EQ(Run({".tie", "proj"}).output, "cd '" + root_ + "/tie/PROJECT0x'");
  EXPECT_EQ(Run({"--list", ".tie", "proj"}).output,
            root_ + "/tie/PROJECT0x\n" + root_ + "/tie/project1\n" + root_ + "/tie/project2\n" +
                root_ + "/tie/Project3\n");
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

// The script of a path without quotes in it.
std::string ShScript(const std::string& path) { return "cd '" + path + "'"; }

// The picker's tests, a suite of their own so that the thread sanitizer
// build runs them.
class PosixPicker : public PosixEndToEnd {};

// The picker on a real terminal: sh writes a line, runs the program with
// its standard output to a file and writes its status beside it. The
// server is a session's own: one that is ending refuses a new session.
// In the memcheck runs the program runs under valgrind, whose errors end
// it with status 99 and are kept in a log.
struct PickerRun {
  explicit PickerRun(const std::string& name, std::vector<std::string> environment = {},
                     int width = 80, int height = 20)
      : socket(name.c_str()),
        out(socket.path() + "/out"),
        done(socket.path() + "/done"),
        memcheckLog(socket.path() + "/memcheck.log"),
        session(socket.path(), WithBasics(std::move(environment), socket.path()), width, height) {}

  static std::vector<std::string> WithBasics(std::vector<std::string> environment,
                                             const std::string& home) {
    environment.push_back("PATH=/usr/bin:/bin");
    environment.push_back("HOME=" + home);
    return environment;
  }

  bool Start(const std::vector<std::string>& arguments, const std::string& directory) {
    const char* valgrind = std::getenv("VTRAIL_VALGRIND");
    const std::string underMemcheck =
        valgrind && *valgrind
            ? std::string(valgrind) + " -q --error-exitcode=99 --log-file=" + memcheckLog
            : "";
    std::vector<std::string> command = {
        "sh", "-c", "echo before; $MEMCHECK \"$0\" \"$@\" >\"$OUT\"; echo $? >\"$DONE\"; sleep 60",
        kBinary};
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.insert(command.begin(),
                   {"env", "OUT=" + out, "DONE=" + done, "MEMCHECK=" + underMemcheck});
    return session.Start(command, directory);
  }

  // The program's status, with memcheck's report when it found errors.
  std::string Status() {
    const std::string status = ReadFile(done);
    return status == "99\n" ? status + ReadFile(memcheckLog) : status;
  }

  // The screen once the program has ended, without the blank lines below.
  std::string ScreenAfter() {
    std::string screen = session.Screen();
    screen.erase(screen.find_last_not_of('\n') + 1);
    return screen;
  }

  ScratchDirectory socket;
  const std::string out;
  const std::string done;
  const std::string memcheckLog;
  TmuxSession session;
};

// The keys of the picker: the arrows, Home and End move, Enter and Alt-1
// to Alt-9 choose, typing narrows; Esc stays and Ctrl-C interrupts. Each
// time the terminal is left as it was: the line before, nothing of the
// picker.
TEST_F(PosixPicker, PickerKeys) {
  if (!HaveProgram("tmux")) GTEST_SKIP() << "tmux is not installed";
  const ProcessResult listed = Run({"--list", ".ab"});
  const std::vector<std::string> matches = Lines(listed.output);
  ASSERT_EQ(matches.size(), 4u) << listed.output;  // ABcd, abcdef, cab, Xab
  struct Case {
    std::vector<std::vector<std::string>> presses;
    const char* status;
    int chosen;  // in matches; -1 for none
  };
  const Case cases[] = {
      {{{"Enter"}}, "0\n", 0},
      {{{"Down", "Down"}, {"Up"}, {"Enter"}}, "0\n", 1},
      {{{"End"}, {"Up"}, {"Enter"}}, "0\n", 2},
      {{{"End"}, {"Home"}, {"Down"}, {"Enter"}}, "0\n", 1},
      // Typed with the slash: the scratch root's random name may hold "xa".
      {{{"-l", "/Xa"}, {"Enter"}}, "0\n", 3},
      {{{"-l", "xyz"}, {"BSpace", "BSpace", "BSpace"}, {"Down"}, {"Enter"}}, "0\n", 1},
      {{{"M-3"}}, "0\n", 2},
      {{{"Escape"}}, "1\n", -1},
      {{{"Down"}, {"C-c"}}, "130\n", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.presses));
    PickerRun run("vtrail-pick");
    ASSERT_TRUE(run.Start({"--pick", ".ab"}, root_)) << run.session.error();
    ASSERT_TRUE(WaitForScreen(&run.session, "4 matches")) << run.session.Screen();
    for (const auto& keys : c.presses) run.session.Press(keys);
    ASSERT_TRUE(WaitForContent(run.done, 60)) << run.session.Screen();
    EXPECT_EQ(run.Status(), c.status);
    EXPECT_EQ(ReadFile(run.out), c.chosen < 0 ? "" : ShScript(matches[c.chosen]));
    EXPECT_EQ(run.ScreenAfter(), "before");
  }
}

// What the picker draws: a line per match in the search's order, the
// first selected; the fragments in colour unless NO_COLOR is set.
TEST_F(PosixPicker, PickerScreen) {
  if (!HaveProgram("tmux")) GTEST_SKIP() << "tmux is not installed";
  for (const bool colour : {true, false}) {
    SCOPED_TRACE(colour ? "colour" : "NO_COLOR");
    PickerRun run("vtrail-pick-screen",
                  colour ? std::vector<std::string>{} : std::vector<std::string>{"NO_COLOR=1"});
    ASSERT_TRUE(run.Start({"--pick", ".ab"}, root_)) << run.session.error();
    ASSERT_TRUE(WaitForScreen(&run.session, "4 matches")) << run.session.Screen();
    const std::string screen = run.session.Screen();
    EXPECT_EQ(screen.substr(0, screen.find_last_not_of('\n') + 1),
              "> \n4 matches\n> " + root_ + "/ABcd\n  " + root_ + "/abcdef\n  " + root_ +
                  "/cab\n  " + root_ + "/Xab");
    const std::string drawn = run.session.ScreenWithAttributes();
    if (colour) {
      EXPECT_NE(drawn.find("\x1b[32mAB"), std::string::npos) << drawn;
      EXPECT_NE(drawn.find("\x1b[1m"), std::string::npos) << drawn;
    } else {
      EXPECT_EQ(drawn.find('\x1b'), std::string::npos) << drawn;
    }
    run.session.Press({"Escape"});
    ASSERT_TRUE(WaitForContent(run.done, 60)) << run.session.Screen();
    EXPECT_EQ(run.Status(), "1\n");
  }
}

// Every match can be reached, one line each, however many there are and
// however small the terminal; a resize redraws it to the new size, each
// path cut in the middle to fit.
TEST_F(PosixPicker, PickerFitsAnyTerminal) {
  if (!HaveProgram("tmux")) GTEST_SKIP() << "tmux is not installed";
  for (int i = 0; i < 120; ++i)
    MakeDirectories(root_ + "/many/dir" + std::to_string(1000 + i) + "/sub");
  PickerRun run("vtrail-pick-resize", {"LANG=C.UTF-8"}, 100, 30);
  ASSERT_TRUE(run.Start({"--pick", ".dir", "sub"}, root_ + "/many")) << run.session.error();
  ASSERT_TRUE(WaitForScreen(&run.session, "120 matches")) << run.session.Screen();
  run.session.Resize(20, 5);
  // Three lines of matches now, each cut to the 18 columns beside its
  // marker.
  ASSERT_TRUE(WaitForScreen(&run.session, "> /tmp/\xe2\x80\xa6/dir1000/sub"))
      << run.session.Screen();
  run.session.Press({"PPage"});
  run.session.Press({"NPage"});  // the fourth
  run.session.Press({"NPage"});  // the seventh
  run.session.Press({"Down"});
  ASSERT_TRUE(WaitForScreen(&run.session, "> /tmp/\xe2\x80\xa6/dir1007/sub"))
      << run.session.Screen();
  run.session.Press({"End"});
  ASSERT_TRUE(WaitForScreen(&run.session, "> /tmp/\xe2\x80\xa6/dir1119/sub"))
      << run.session.Screen();
  run.session.Resize(100, 30);
  ASSERT_TRUE(WaitForScreen(&run.session, "> " + root_ + "/many/dir1119/sub"))
      << run.session.Screen();
  run.session.Press({"Enter"});
  ASSERT_TRUE(WaitForContent(run.done, 60)) << run.session.Screen();
  EXPECT_EQ(run.Status(), "0\n");
  EXPECT_EQ(ReadFile(run.out), ShScript(root_ + "/many/dir1119/sub"));
  EXPECT_EQ(run.ScreenAfter(), "before");
}

// A name is untrusted data: on the terminal its control bytes and what is
// not UTF-8 are written visibly, so that no name colours the list, sets the
// title or splits a line; the script of the one chosen is byte for byte.
TEST_F(PosixPicker, PickShowsNamesSafely) {
  if (!HaveProgram("tmux")) GTEST_SKIP() << "tmux is not installed";
  for (const char* name : {"\x1b[31mred", "bad\xff", "new\nline", "caf\xc3\xa9"})
    ASSERT_TRUE(MakeDirectories(root_ + "/pk/" + name));
  PickerRun run("vtrail-pick-names", {"LANG=C.UTF-8"}, 120, 20);
  ASSERT_TRUE(run.Start({"--pick", ".pk", "#"}, root_)) << run.session.error();
  ASSERT_TRUE(WaitForScreen(&run.session, "4 matches")) << run.session.Screen();
  const std::string pk = root_ + "/pk/";
  EXPECT_TRUE(WaitForScreen(&run.session, "> " + pk + "\\e[31mred\n  " + pk + "bad\\xff\n  " + pk +
                                              "caf\xc3\xa9\n  " + pk + "new\\nline\n"))
      << run.session.Screen();
  run.session.Press({"Enter"});
  ASSERT_TRUE(WaitForContent(run.done, 60)) << run.session.Screen();
  EXPECT_EQ(run.Status(), "0\n");
  EXPECT_EQ(ReadFile(run.out), "cd '" + pk + "\x1b[31mred'");
}

// A shell command that runs the program ($0) from wide/ on a search made
// long by strace delaying every directory read, in every thread. The
// program's standard error is what the command's descriptor 3 is, so that
// strace's own complaints can go to /dev/null, never where the test looks.
const std::string kSlowSearch =
    "strace -f -o /dev/null -e inject=getdents64:delay_enter=10ms "
    "sh -c 'exec \"$0\" \"$@\" 2>&3 3>&-' \"$0\" '.#' '#' '#' qqq ";

// A search made long by strace delaying every directory read, in every
// thread, so the listing threads run when Ctrl-C comes: after half a
// second the terminal shows the count of directories listed, and at the
// end (or at Ctrl-C) the screen holds exactly what it would without it.
// (The trap keeps sh going after Ctrl-C without ignoring it in vtrail.)
TEST_F(PosixEndToEnd, LongSearchShowsProgressAndStopsAtCtrlC) {
  if (!HaveProgram("strace")) GTEST_SKIP() << "strace is not installed (tools/test installs it)";
  MakeWideTree();
  for (const bool interrupt : {false, true}) {
    SCOPED_TRACE(interrupt ? "Ctrl-C" : "to the end");
    ScratchDirectory socket("vtrail-progress");
    const std::string out = socket.path() + "/out", done = socket.path() + "/done";
    TmuxSession session(socket.path(), {"PATH=/usr/bin:/bin", "HOME=" + socket.path()}, 100, 20);
    // The program gets the terminal as its standard error.
    ASSERT_TRUE(session.Start({"sh", "-c",
                               "trap : INT; echo before; " + kSlowSearch +
                                   "3>&2 2>/dev/null >\"$1\"; echo $? >\"$2\"; sleep 60",
                               kBinary, out, done},
                              root_ + "/wide"))
        << session.error();
    ASSERT_TRUE(WaitForScreen(&session, "directories listed")) << session.Screen();
    ASSERT_NE(session.Screen().find("before\n ("), std::string::npos) << session.Screen();
    if (interrupt) session.Press({"C-c"});
    ASSERT_TRUE(WaitForContent(done, 60)) << session.Screen();
    EXPECT_EQ(ReadFile(done), interrupt ? "130\n" : "1\n");
    EXPECT_EQ(ReadFile(out), "");
    // The count is erased by writing blanks over it.
    std::string screen;
    for (const char c : session.Screen()) {
      if (c == '\n')
        while (!screen.empty() && screen.back() == ' ') screen.pop_back();
      screen += c;
    }
    EXPECT_EQ(screen.find("directories listed"), std::string::npos) << screen;
    EXPECT_EQ(screen.substr(0, screen.find_last_not_of('\n') + 1),
              interrupt ? "before" : "before\nSorry, similar directory names not found.");
  }
}

// The same long search with standard error going to a file: no count, on
// the screen or in the file, which gets the message alone, its line ended
// by a line feed.
TEST_F(PosixEndToEnd, ProgressShowsOnlyWhereStandardErrorIsATerminal) {
  if (!HaveProgram("strace")) GTEST_SKIP() << "strace is not installed (tools/test installs it)";
  if (!HaveProgram("tmux")) GTEST_SKIP() << "tmux is not installed";
  MakeWideTree();
  ScratchDirectory socket("vtrail-progress-log");
  const std::string log = socket.path() + "/log", done = socket.path() + "/done";
  TmuxSession session(socket.path(), {"PATH=/usr/bin:/bin", "HOME=" + socket.path()}, 100, 20);
  ASSERT_TRUE(session.Start(
      {"sh", "-c",
       "echo before; " + kSlowSearch + "3>\"$1\" 2>/dev/null >/dev/null; echo $? >\"$2\"; sleep 60",
       kBinary, log, done},
      root_ + "/wide"))
      << session.error();
  ASSERT_TRUE(WaitForContent(done, 60)) << session.Screen();
  EXPECT_EQ(ReadFile(done), "1\n");
  EXPECT_EQ(ReadFile(log), kNotFound);
  EXPECT_EQ(session.Screen().find("directories listed"), std::string::npos) << session.Screen();
}

// Messages go to standard error, never to the terminal behind it: 2>
// /dev/null silences them, and a log gets lines ended by a line feed alone.
TEST_F(PosixEndToEnd, MessagesGoToStandardError) {
  struct Case {
    std::vector<std::string> arguments;
    std::string console;
  };
  const Case cases[] = {
      {{}, kBanner},
      {{"a/b"}, "Use blank instead of backslash or slash!\n"},
      {{".flink"}, kNotFound},  // a link to a file is no directory
      {{".zzz"}, kNotFound},
      // Fewer matches than --nth asks for: how many there are.
      {{"--nth", "9", ".ab"}, "Only 4 directories match; there is no match 9.\n"},
      // An option after the fragments is searched for; the miss says where
      // options go.
      {{".ab", "--list"}, kNotFound + kOptionsGoFirst},
      {{"-h"}, kNotFound + kOptionsGoFirst},
  };
  for (const auto& c : cases) {
    const ProcessResult run = Run(c.arguments);
    EXPECT_EQ(run.errors, c.console);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.terminal, "");
    EXPECT_EQ(run.status, 1);
  }
}

// Standard output that cannot take what the program writes is a failure,
// for the script and for --list alike; a reader that goes away early (a
// pipe into head) is not.
TEST_F(PosixEndToEnd, AFailedWriteToStandardOutputIsAFailure) {
  const std::string noSpace = "Standard output could not be written: No space left on device.\n";
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{".ab", "gh"}, {"--list", ".#", "#"}, {"--version"}}) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    std::vector<std::string> argv = {kBinary};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProcessOptions options;
    options.directory = root_;
    options.pseudoTerminal = true;
    options.outputFd = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(options.outputFd, 0);
    const ProcessResult full = RunProcess(argv, options);
    close(options.outputFd);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.errors, noSpace);

    int gone[2];
    ASSERT_EQ(pipe2(gone, O_CLOEXEC), 0);
    close(gone[0]);
    options.outputFd = gone[1];
    const ProcessResult left = RunProcess(argv, options);
    close(gone[1]);
    EXPECT_EQ(left.status, 0);
    EXPECT_EQ(left.errors, "");
  }
}

// The cycling state stays small, however long the command line: a shell
// keeps it in a variable and hands it back on the next command line.
TEST_F(PosixEndToEnd, CyclingStateStaysSmall) {
  std::vector<std::string> arguments = {"--cycle", ""};
  arguments.insert(arguments.end(), 40000, "q:");
  arguments.insert(arguments.end(), {".ab", "gh"});
  const ProcessResult run = Run(arguments, Terminal::kNone);
  EXPECT_EQ(run.status, 0);
  const std::size_t lineEnd = run.output.find('\n');
  ASSERT_NE(lineEnd, std::string::npos) << run.output.substr(0, 200);
  EXPECT_EQ(run.output.substr(0, 2), "# ");
  EXPECT_LT(lineEnd, 2 * root_.size() + 200) << run.output.substr(0, 200);
  EXPECT_EQ(run.output.substr(lineEnd + 1), "cd '" + root_ + "/abcdef/ghijklm'");
}

// Typed bare on a terminal, the script ends its line, so that the prompt
// after it starts a line of its own.
TEST_F(PosixEndToEnd, ScriptOnTheTerminalEndsItsLine) {
  if (!HaveProgram("tmux")) GTEST_SKIP() << "tmux is not installed";
  ScratchDirectory socket("vtrail-bare");
  const std::string done = socket.path() + "/done";
  TmuxSession session(socket.path(), {"PATH=/usr/bin:/bin", "HOME=" + socket.path()}, 200, 20);
  ASSERT_TRUE(session.Start(
      {"sh", "-c", "\"$0\" .ab gh; echo after; : >\"$1\"; sleep 60", kBinary, done}, root_))
      << session.error();
  ASSERT_TRUE(WaitForFile(done, 60));
  ASSERT_TRUE(WaitForScreen(&session, "after")) << session.Screen();
  EXPECT_NE(session.Screen().find("cd '" + root_ + "/abcdef/ghijklm'\nafter\n"), std::string::npos)
      << session.Screen();
}

TEST_F(PosixEndToEnd, WithoutATerminalMessagesGoToStandardError) {
  const ProcessResult missing = Run({".zzz"}, Terminal::kNone);
  EXPECT_EQ(missing.errors, kNotFound);
  EXPECT_EQ(missing.output, "");
  EXPECT_EQ(missing.status, 1);

  const ProcessResult found = Run({".ab", "gh"}, Terminal::kNone);
  EXPECT_EQ(found.output, "cd '" + root_ + "/abcdef/ghijklm'");
  EXPECT_EQ(found.errors, "");
}

// /proc, /sys and /dev hold no user directories; a search from / does not
// list them, although /proc/self, /sys/kernel and /dev/pts exist.
TEST(PosixKernelFileSystems, AreNotSearched) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"proc", "self"}, {"sys", "kernel"}, {"dev", "pts"}}) {
    SCOPED_TRACE(arguments[0]);
    std::vector<std::string> argv = {kBinary};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const ProcessResult run = RunInDirectory(argv, "/", Terminal::kPseudoTerminal);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.status, 1);
  }
}

// Drive X: is /mnt/x. A private mount namespace gives the test its own /mnt.
TEST(PosixDrives, MapToMnt) {
  if (geteuid() != 0 || access("/usr/bin/unshare", X_OK) != 0)
    GTEST_SKIP() << "needs root and unshare for a private /mnt";
  struct Case {
    std::vector<std::string> arguments;
    std::string console;
    std::string output;
  };
  const Case cases[] = {
      {{"q:", "d:", "e:", "am", "zz"}, "searching Q:, D:, E:\n", "cd '/mnt/e/gamma/zz9'"},
      {{"d:", "zz"}, "searching D:\n" + kNotFound, ""},
      {{"D:", "al", "be"}, "searching D:\n", "cd '/mnt/d/alpha/beta'"},
      {{"1:", "al"}, "searching 1:\n" + kNotFound, ""},
      {{"e:", ".b"}, "", "cd '/mnt/d/alpha/beta'"},  // start here drops the drives
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    std::vector<std::string> argv = {
        "/usr/bin/unshare",
        "--mount",
        "--propagation",
        "private",
        "--",
        "/bin/sh",
        "-c",
        "mount -t tmpfs none /mnt && mkdir -p /mnt/d/alpha/beta /mnt/e/gamma/zz9 /mnt/1/alpha &&"
        " cd /mnt/d/alpha && exec \"$0\" \"$@\"",
        kBinary};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const ProcessResult run = RunInDirectory(argv, "/", Terminal::kPseudoTerminal);
    EXPECT_EQ(run.errors, c.console);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.status, c.output.empty() ? 1 : 0);
  }
}

}  // namespace

// Listing ahead in worker threads must not change a byte of what the search
// gives: a random tree with links and files among the directories, and
// directories that can be read but not entered, entered but not read, or
// neither (as nobody, where the tests run as root), every match enumerated
// and single results taken, with the workers on from the seventeenth
// listing and with listing ahead off. A worker lists a directory by its
// whole path, which needs no permission to enter it.
TEST(PosixReadAhead, ChangesNothingTheSearchGives) {
  const unsigned seed = TestSeed();
  SCOPED_TRACE("VTRAIL_TEST_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  ScratchDirectory scratch("vtrail-read-ahead");
  ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
  const std::string root = scratch.path() + "/tree";
  // Names from a small alphabet, so that abbreviations match often and
  // ties between equal ranks decide results.
  const std::string letters = "abAB_c";
  std::vector<std::string> directories{root};
  for (std::size_t i = 0; i < directories.size() && directories.size() < 600; ++i) {
    const int depth = static_cast<int>(
        std::count(directories[i].begin() + root.size(), directories[i].end(), '/'));
    const int children = depth < 4 ? 6 - depth : 0;
    for (int c = 0; c < children; ++c) {
      std::string name;
      for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n) name += letters[random() % 6];
      name += static_cast<char>('0' + c);  // unique among its siblings
      const std::string path = directories[i] + "/" + name;
      // The top level holds directories alone, so that no seed starves the
      // tree below it.
      if (depth > 0 && random() % 10 == 0) {
        WriteFile(path, "a file");  // fails quietly when a directory has the name
      } else if (depth > 0 && random() % 12 == 0) {
        symlink(directories[random() % directories.size()].c_str(), path.c_str());
      } else if (MakeDirectories(path)) {
        directories.push_back(path);
      }
    }
  }
  ASSERT_GT(directories.size(), 100u);
  const mode_t restricted[] = {0644, 0111, 0};
  for (std::size_t i = 1; i < directories.size(); ++i) {
    if (random() % 10 == 0) chmod(directories[i].c_str(), restricted[random() % 3]);
  }
  const bool asNobody = geteuid() == 0 && getpwnam("nobody");

  std::vector<std::vector<std::string>> commands;
  for (int n = 0; n < 24; ++n) {
    std::vector<std::string> arguments;
    if (n % 3 == 0) arguments.push_back("--list");
    if (n % 3 == 1) arguments.insert(arguments.end(), {"--nth", std::to_string(1 + random() % 20)});
    arguments.push_back(".#");
    for (int level = 1 + static_cast<int>(random() % 4); level > 0; --level) {
      std::string abbreviation;
      if (random() % 3 == 0) abbreviation = "#";
      for (int k = static_cast<int>(random() % 3); k > 0; --k)
        abbreviation += letters[random() % 6];
      arguments.push_back(abbreviation.empty() ? "#" : abbreviation);
    }
    commands.push_back(arguments);
  }
  commands.push_back({"--list", ".#", "#", "#", "#", "#"});

  for (auto arguments : commands) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    arguments.insert(arguments.begin(), kBinary);
    ProcessResult runs[2];
    for (int ahead = 0; ahead < 2; ++ahead) {
      ProcessOptions options;
      options.directory = root;
      options.environment = std::vector<std::string>{
          "PATH=/usr/bin:/bin", std::string("VTRAIL_READ_AHEAD=") + (ahead ? "always" : "off")};
      if (asNobody) options.inChild = [] { return DropToNobody() ? 0 : 1; };
      runs[ahead] = RunProcess(arguments, options);
    }
    EXPECT_EQ(runs[1].status, runs[0].status);
    EXPECT_EQ(runs[1].output, runs[0].output);
    EXPECT_EQ(runs[1].errors, runs[0].errors);
  }
}
