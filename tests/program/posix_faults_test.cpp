// The real POSIX program on real directories that misbehave: no permission,
// removed while the search runs, the current directory deleted, link loops,
// the longest name and paths beyond PATH_MAX. Whatever happens, the program
// ends with the documented texts and status, and a result it prints is a
// directory that exists and that a shell can enter. A directory that cannot
// be entered or listed counts as empty.
//
// With VTRAIL_VALGRIND set to valgrind's path, every run goes through
// memcheck, and any error it reports fails the run.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/scratch.h"

namespace {

const char kNotFound[] = "Sorry, similar directory names not found.\n";
const char kUnreadable[] = "The current directory cannot be read.\n";
constexpr int kValgrindError = 99;

struct RunResult {
  int status = -1;  // exit status; negative when a signal ended it
  std::string output;
  std::string console;  // no terminal: the console is standard error
  std::string valgrindLog;
};

// A system call the program makes on a path: `path` is its path argument,
// `done` tells the call before it runs (false) from after it succeeded.
using PathCallWatcher = std::function<void(const std::string& path, bool done)>;

struct RunOptions {
  std::string directory;         // the current directory; may be longer than PATH_MAX
  bool removeDirectory = false;  // removed before the program starts
  bool unprivileged = false;     // as nobody when the tests run as root
  // Drive letters bound to directories at /mnt/<letter>, in a private
  // mount namespace.
  std::vector<std::pair<char, std::string>> drives;
  PathCallWatcher watcher;  // the program runs traced when set
  // Standard output is a pipe whose reading end is already closed.
  bool outputWithoutReader = false;
};

// chdir one component at a time, so that a path longer than PATH_MAX works.
bool ChangeDirectoryInSteps(const std::string& path) {
  if (path.empty() || chdir("/") != 0) return false;
  std::size_t at = 1;
  while (at < path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    if (end > at && chdir(path.substr(at, end - at).c_str()) != 0) return false;
    at = end + 1;
  }
  return true;
}

bool BindDrives(const std::vector<std::pair<char, std::string>>& drives) {
  if (unshare(CLONE_NEWNS) != 0) return false;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  if (mount("tmpfs", "/mnt", "tmpfs", 0, "mode=0755") != 0) return false;
  for (const auto& [letter, directory] : drives) {
    const std::string root = std::string("/mnt/") + letter;
    if (mkdir(root.c_str(), 0755) != 0) return false;
    if (mount(directory.c_str(), root.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
  }
  return true;
}

std::string ReadTraceeString(pid_t child, unsigned long long address) {
  std::string text;
  while (text.size() < 2 * PATH_MAX) {
    errno = 0;
    const long word =
        ptrace(PTRACE_PEEKDATA, child, reinterpret_cast<void*>(address + text.size()), nullptr);
    if (errno != 0) break;
    char bytes[sizeof(word)];
    std::memcpy(bytes, &word, sizeof(word));
    for (const char byte : bytes) {
      if (byte == '\0') return text;
      text += byte;
    }
  }
  return text;
}

// The path argument of the calls by which a directory can be entered, or
// -1 for any other call.
int PathArgument(unsigned long long call) {
  switch (call) {
    case SYS_chdir:
    case SYS_open:
      return 0;
    case SYS_openat:
#if defined(SYS_openat2)
    case SYS_openat2:
#endif
      return 1;
    default:
      return -1;
  }
}

// Runs the stopped, traced child to its end, showing `watcher` each call
// that may enter a directory. Returns the wait status.
int Trace(pid_t child, const PathCallWatcher& watcher) {
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return status;
  ptrace(PTRACE_SETOPTIONS, child, nullptr,
         PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
  int signal = 0;
  bool watching = false;
  std::string path;
  for (;;) {
    ptrace(PTRACE_SYSCALL, child, nullptr, signal);
    signal = 0;
    if (waitpid(child, &status, 0) != child) return status;
    if (!WIFSTOPPED(status)) return status;
    const int stop = WSTOPSIG(status);
    if (stop == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info info{};
      ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void*>(sizeof(info)), &info);
      if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
        const int argument = PathArgument(info.entry.nr);
        watching = argument >= 0;
        if (watching) {
          path = ReadTraceeString(child, info.entry.args[argument]);
          watcher(path, false);
        }
      } else if (info.op == PTRACE_SYSCALL_INFO_EXIT && watching) {
        watching = false;
        if (!info.exit.is_error) watcher(path, true);
      }
    } else if (stop != SIGTRAP || (status >> 16) == 0) {
      signal = stop;  // a signal of the program's own, passed on
    }
  }
}

RunResult RunVtrail(const std::vector<std::string>& arguments, const RunOptions& options) {
  std::vector<std::string> argv = {VTRAIL_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  Memcheck memcheck = UnderMemcheck(argv, VTRAIL_BINARY);

  // A pipe whose reading end is closed before the program starts.
  int pipeEnds[2] = {-1, -1};
  if (options.outputWithoutReader) {
    if (pipe(pipeEnds) != 0) ADD_FAILURE() << "no pipe";
    close(pipeEnds[0]);
    pipeEnds[0] = -1;
  }
  ProcessOptions process;
  process.outputFd = pipeEnds[1];
  process.inChild = [&]() {
    if (!options.drives.empty() && !BindDrives(options.drives)) return 1;
    if (!ChangeDirectoryInSteps(options.directory)) return 2;
    if (options.removeDirectory && rmdir(options.directory.c_str()) != 0) return 3;
    if (options.unprivileged && getuid() == 0 && !DropToNobody()) return 4;
    if (options.watcher) {
      ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
      raise(SIGSTOP);
    }
    return 0;
  };
  if (options.watcher)
    process.supervise = [&](pid_t child) { return Trace(child, options.watcher); };
  const ProcessResult ran = RunProcess(memcheck.argv, process);
  if (pipeEnds[1] >= 0) close(pipeEnds[1]);

  RunResult run;
  run.status = ran.signal ? -ran.signal : ran.status;
  run.output = ran.output;
  run.console = ran.errors;
  run.valgrindLog = MemcheckReport(&memcheck, ran.status);
  if (run.status >= 120 && run.status <= 127)
    ADD_FAILURE() << "the run could not be set up (status " << run.status << ")";
  if (run.status == kValgrindError) ADD_FAILURE() << "memcheck:\n" << run.valgrindLog;
  return run;
}

// What the program prints for a result: cd and the path as one
// single-quoted word.
std::string CdScript(const std::string& path) {
  std::string script = "cd '";
  for (const char c : path) script += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return script + "'";
}

// Runs a result script in a real shell (as nobody when `unprivileged` and
// the tests run as root) and returns the directory it landed in, as the
// shell sees it.
std::string LandingDirectory(const std::string& script, bool unprivileged = false) {
  ProcessOptions options;
  options.directory = "/";
  options.inChild = [&]() { return unprivileged && getuid() == 0 && !DropToNobody() ? 1 : 0; };
  const ProcessResult run = RunProcess({"/bin/sh", "-c", script + " && pwd"}, options);
  if (run.status != 0) return "(the shell could not cd)";
  std::string landed = run.output;
  if (!landed.empty() && landed.back() == '\n') landed.pop_back();
  return landed;
}

void ExpectFound(const RunResult& run, const std::string& path, const std::string& console = "") {
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, console);
  EXPECT_EQ(run.output, CdScript(path));
  EXPECT_EQ(LandingDirectory(run.output), path);
}

// Whether a traced call's path names `directory`: by its whole path, or
// relative to one of the directories above it.
bool NamesDirectory(const std::string& path, const std::string& directory) {
  return path == directory || (!path.empty() && path[0] != '/' && directory.ends_with("/" + path));
}

void ExpectNotFound(const RunResult& run, const std::string& console = kNotFound) {
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console, console);
  EXPECT_EQ(run.output, "");
}

// A scratch tree under /tmp that others may enter, removed at the end.
class FaultTree : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(chmod(root_.c_str(), 0755), 0); }

  std::string Path(const std::string& relative) const {
    return relative.empty() ? root_ : root_ + "/" + relative;
  }
  // Makes the directory `relative` and its missing parents.
  void Make(const std::string& relative) {
    std::size_t at = 0;
    while ((at = relative.find('/', at + 1)) != std::string::npos)
      mkdir(Path(relative.substr(0, at)).c_str(), 0755);
    EXPECT_EQ(mkdir(Path(relative).c_str(), 0755), 0) << relative;
  }
  void Restrict(const std::string& relative, mode_t mode) {
    EXPECT_EQ(chmod(Path(relative).c_str(), mode), 0) << relative;
  }
  void Link(const std::string& relative, const std::string& target) {
    EXPECT_EQ(symlink(target.c_str(), Path(relative).c_str()), 0) << relative;
  }

  ScratchDirectory scratch_{"vtrail-faults"};
  const std::string root_ = scratch_.path();
};

using PosixFaults = FaultTree;

TEST_F(PosixFaults, DirectoriesWithoutPermission) {
  if (geteuid() == 0) {
    // As nobody the tree must be reachable; it is under /tmp, mode 0755.
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no user nobody to run without privileges";
  }
  Make("sub");  // what listing the wrong directory would turn up
  Make("noread/sub");
  Make("noenter/sub");
  Make("none/sub");
  Make("open/sub");
  Make("here");
  Make("ab");
  Make("xab");
  Restrict("noread", 0111);
  Restrict("noenter", 0644);
  Restrict("none", 0);
  Restrict("here", 0111);
  Restrict("ab", 0);

  struct Case {
    const char* title;
    std::vector<std::string> arguments;
    std::string directory;
    bool found;
    std::string path;
  } cases[] = {
      {"entered but not listed", {".nor", "sub"}, Path(""), false, ""},
      {"listed but not entered", {".noe", "sub"}, Path(""), false, ""},
      {"neither", {".non", "sub"}, Path(""), false, ""},
      {"backtracks past all three", {".n", "sub"}, Path(""), true, Path("open/sub")},
      {"the start directory, entered but not listed", {"."}, Path("here"), false, ""},
      // The result is a directory the shell can enter: one it cannot is
      // passed over at the last level too.
      {"the last level, not entered", {".none"}, Path(""), false, ""},
      {"the next candidate instead", {".ab"}, Path(""), true, Path("xab")},
      {"the last level, entered but not listed", {".noread"}, Path(""), true, Path("noread")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    RunOptions options;
    options.directory = c.directory;
    options.unprivileged = true;
    const RunResult run = RunVtrail(c.arguments, options);
    if (!c.found) {
      ExpectNotFound(run);
    } else {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.output, CdScript(c.path));
      EXPECT_EQ(LandingDirectory(run.output, /*unprivileged=*/true), c.path);
    }
  }
  // Without dropping privileges root passes them all: the cases above
  // really ran without them.
  if (geteuid() == 0)
    ExpectFound(RunVtrail({".noe", "sub"}, {Path(""), false, false, {}, {}}), Path("noenter/sub"));
}

TEST_F(PosixFaults, DriveRootsWithoutPermission) {
  if (geteuid() != 0) GTEST_SKIP() << "binding drives at /mnt needs root";
  if (!getpwnam("nobody")) GTEST_SKIP() << "no user nobody to run without privileges";
  Make("d/ab");
  Make("e/ab");
  Make("f/ab");
  Restrict("d", 0);
  Restrict("e", 0111);
  RunOptions options;
  options.directory = "/";
  options.unprivileged = true;
  options.drives = {{'d', Path("d")}, {'e', Path("e")}, {'f', Path("f")}};
  const RunResult run = RunVtrail({"d:", "e:", "f:", "ab"}, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, "searching D:, E:, F:\n");
  EXPECT_EQ(run.output, "cd '/mnt/f/ab'");

  const RunResult none = RunVtrail({"d:", "e:", "ab"}, options);
  ExpectNotFound(none, std::string("searching D:, E:\n") + kNotFound);
}

TEST_F(PosixFaults, DirectoryRemovedWhileSearching) {
  // gone ranks first for "go"; xgo second. A search that listed whatever
  // was current in place of gone would find the root's sub instead.
  struct Case {
    const char* title;
    bool afterEntering;
  } cases[] = {{"between listing and entering", false}, {"between entering and listing", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Make("gone/sub");
    Make("xgo/sub");
    Make("sub");
    const std::string gone = Path("gone");
    bool removed = false;
    RunOptions options;
    options.directory = Path("");
    options.watcher = [&](const std::string& path, bool done) {
      if (NamesDirectory(path, gone) && done == c.afterEntering && !removed) {
        RemoveTree(gone.c_str());
        removed = true;
      }
    };
    const RunResult run = RunVtrail({".go", "sub"}, options);
    EXPECT_TRUE(removed) << "the program never went for " << gone;
    ExpectFound(run, Path("xgo/sub"));
    RemoveTree(Path("xgo").c_str());
    RemoveTree(Path("sub").c_str());
  }
}

// The held directory of a parent renamed while it was searched still
// lists its children, but the shell's cd by the old name would fail.
TEST_F(PosixFaults, DirectoryRenamedWhileSearching) {
  Make("gone/sub");
  Make("xgo/sub");
  const std::string gone = Path("gone");
  bool renamed = false;
  RunOptions options;
  options.directory = Path("");
  options.watcher = [&](const std::string& path, bool done) {
    if (NamesDirectory(path, gone) && done && !renamed) {
      EXPECT_EQ(rename(gone.c_str(), Path("moved").c_str()), 0);
      renamed = true;
    }
  };
  const RunResult run = RunVtrail({".go", "sub"}, options);
  EXPECT_TRUE(renamed) << "the program never went for " << gone;
  ExpectFound(run, Path("xgo/sub"));
}

// A reader that has gone away does not change the exit status.
TEST_F(PosixFaults, StandardOutputWithoutReader) {
  Make("ab");
  RunOptions options;
  options.directory = Path("");
  options.outputWithoutReader = true;
  const RunResult run = RunVtrail({".ab"}, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, "");
}

TEST_F(PosixFaults, CurrentDirectoryDeleted) {
  Make("ab");  // beside it, and found if the search fell back on some other start
  RunOptions options;
  options.directory = Path("doomed");
  options.removeDirectory = true;
  for (const char* first : {".ab", "."}) {
    SCOPED_TRACE(first);
    Make("doomed");
    ExpectNotFound(RunVtrail({first}, options), kUnreadable);
  }
}

TEST_F(PosixFaults, SymbolicLinkLoops) {
  Link("self", ".");
  Link("ping", "pong");
  Link("pong", "ping");
  Make("spin");
  RunOptions options;
  options.directory = Path("");

  // A link back to a directory on the path is none: not at the first
  // level, nor at any deeper one.
  ExpectNotFound(RunVtrail({".self"}, options));
  ExpectNotFound(RunVtrail({".#", "self"}, options));
  // A link that leads nowhere is no directory.
  ExpectFound(RunVtrail({".pin"}, options), Path("spin"));
}

TEST_F(PosixFaults, NameOf255Bytes) {
  std::string name = "it's \"quoted\", $HOME `x` \\ caf\xe9 and\na line feed ";
  name += std::string(255 - name.size() - 4, 'x') + "tail";
  ASSERT_EQ(name.size(), 255u);
  Make(name + "/sub");
  Make("tail");
  RunOptions options;
  options.directory = Path("");
  ExpectFound(RunVtrail({".xtail", "sub"}, options), Path(name + "/sub"));
  ExpectFound(RunVtrail({".IT'S \"QUOTED\""}, options), Path(name));
}

TEST_F(PosixFaults, PathsLongerThanPathMax) {
  // A chain of levels l01 ... l24, each name 250 bytes: the path passes
  // PATH_MAX at about level 16. Beside it, a short chain of the same
  // fragments, ranked later.
  constexpr int kLevels = 24;
  std::vector<std::string> fragments;
  for (int level = 1; level <= kLevels; ++level) {
    char fragment[8];
    std::snprintf(fragment, sizeof(fragment), "l%02d", level);
    fragments.push_back(fragment);
  }
  int fd = open(Path("").c_str(), O_RDONLY | O_DIRECTORY);
  std::string deepPath = Path("");
  std::vector<std::string> levelPaths;  // the long chain, level by level
  for (const auto& fragment : fragments) {
    const std::string name = fragment + std::string(247, 'a');
    ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
    const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
    deepPath += "/" + name;
    levelPaths.push_back(deepPath);
  }
  close(fd);
  ASSERT_GT(deepPath.size(), static_cast<std::size_t>(PATH_MAX));
  std::string shortPath = Path("");
  std::vector<std::string> shortLevelPaths;
  for (const auto& fragment : fragments) {
    shortPath += "/x" + fragment;
    mkdir(shortPath.c_str(), 0755);
    shortLevelPaths.push_back(shortPath);
  }
  // The first level whose path is too long to enter.
  std::size_t tooLong = 0;
  while (levelPaths[tooLong].size() < PATH_MAX) ++tooLong;

  RunOptions options;
  options.directory = Path("");
  std::vector<std::string> arguments = fragments;
  arguments[0] = "." + arguments[0];

  // Down the whole chain: the long one cannot be entered past PATH_MAX, so
  // the search backtracks to the short one, and says that it passed over
  // some.
  const std::string passedOver = "Directories whose paths are longer than " +
                                 std::to_string(PATH_MAX - 1) +
                                 " bytes were passed over: a shell cannot enter them by their "
                                 "whole path.\n";
  ExpectFound(RunVtrail(arguments, options), shortPath, passedOver);

  // A result one level past the limit cannot be entered by the shell
  // either: a sibling whose path fits is the answer, though it ranks later.
  arguments.resize(tooLong + 1);
  const std::string fits = levelPaths[tooLong - 1] + "/x" + fragments[tooLong];
  ASSERT_LT(fits.size(), static_cast<std::size_t>(PATH_MAX));
  ASSERT_EQ(mkdir(fits.c_str(), 0755), 0);
  ExpectFound(RunVtrail(arguments, options), fits, passedOver);
  // Without it, the search backtracks to the short chain.
  ASSERT_EQ(rmdir(fits.c_str()), 0);
  ExpectFound(RunVtrail(arguments, options), shortLevelPaths[tooLong], passedOver);
  // A search that never comes near the limit says nothing of it.
  ExpectFound(RunVtrail({".xl01", "xl02"}, options), shortLevelPaths[1]);

  // Starting below the limit: the current directory reads, but cannot be
  // entered by its path, so it lists as empty.
  options.directory = deepPath;
  ExpectNotFound(RunVtrail({"."}, options), std::string(kNotFound) + passedOver);
}

}  // namespace
