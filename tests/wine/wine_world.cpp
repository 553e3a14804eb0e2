#include "tests/wine/wine_world.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/support/hanging_mount.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "tests/support/tmux_session.h"

WineWorld wine;

namespace {

// What Wine's cmd.exe says when it could not start a program. Every program
// the suite's command lines name exists (v.cmd runs vtrail.exe and chcp.com
// by their whole paths), yet on a busy machine Wine now and then fails to
// start one from within cmd.exe and says this.
const char kCmdCouldNotStart[] = "Can't recognize '";

// Runs a Unix program and waits for it: standard input empty, standard
// output and standard error kept in `ran` when given.
int Spawn(const std::vector<std::string>& arguments, const std::string& cwd, Ran* ran = nullptr) {
  ProcessOptions options;
  options.directory = cwd;
  options.newSession = false;
  options.timeoutSeconds = 120;
  const ProcessResult run = RunProcess(arguments, options);
  if (ran) {
    ran->output = run.output;
    ran->errors = run.errors;
  }
  return run.signal ? -1 : run.status;
}

// One word for sh, whatever bytes it holds.
std::string ShellWord(const std::string& text) {
  std::string word = "'";
  for (const char c : text) {
    if (c == '\'')
      word += "'\\''";
    else
      word += c;
  }
  return word + "'";
}

std::string WineCommand(const std::vector<std::string>& arguments) {
  std::string command = ShellWord(WINE64_PROGRAM);
  for (const std::string& argument : arguments) command += " " + ShellWord(argument);
  return command;
}

std::string UnixName(const std::string& windowsPath) {
  std::string name = UnixText(windowsPath);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

bool CopyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  return in.good() && out.good();
}

std::string ScreenText(const std::string& capture) {
  std::string screen = capture;
  while (!screen.empty() && screen.back() == '\n') screen.pop_back();
  return screen;
}

std::string WithoutBlanksAtLineEnds(const std::string& screen) {
  std::string text;
  for (const char c : screen) {
    if (c == '\n')
      while (!text.empty() && text.back() == ' ') text.pop_back();
    text += c;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

// 0xA0 to 0xFF of code page 1252 are the same code points in Latin-1, which
// UTF-8 writes in two bytes; of 0x80 to 0x9F only the euro sign is needed.
std::string UnixText(const std::string& ansi) {
  std::string text;
  for (const char c : ansi) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x80) {
      text += "\xE2\x82\xAC";
    } else if (byte >= 0x80) {
      text += static_cast<char>(0xC0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3F));
    } else {
      text += c;
    }
  }
  return text;
}

std::string DriveDirectory(char letter, const std::string& path) {
  return wine.drives + "/" + letter + UnixName(path);
}

void MakeDirectory(char letter, const std::string& windowsPath) {
  MakeDirectories(DriveDirectory(letter, windowsPath));
}

void MakeFile(char letter, const std::string& windowsPath) {
  std::ofstream(DriveDirectory(letter, windowsPath)) << "not a directory\n";
}

std::string VtrailExe() { return "W:\\vtrail.exe"; }

bool MakeWineWorld() {
  // Before the first Wine process: the wineserver opens files too.
  wine.privateMounts = WhyNoHangingMounts().empty() && EnterPrivateMountNamespace();
  char root[] = "/tmp/vtrail-wine-XXXXXX";
  if (!mkdtemp(root)) return false;
  wine.root = root;
  wine.prefix = wine.root + "/prefix";
  wine.drives = wine.root + "/drives";
  wine.bin = wine.root + "/bin";
  MakeDirectories(wine.drives);
  MakeDirectories(wine.bin);
  if (!CopyFile(VTRAIL_EXE, wine.bin + "/vtrail.exe") || !CopyFile(V_CMD, wine.bin + "/v.cmd")) {
    std::fprintf(stderr, "cannot copy %s and %s\n", VTRAIL_EXE, V_CMD);
    return false;
  }

  // Wine reads Unix names in the locale's character set and picks the code
  // pages from the locale: UTF-8 names, ANSI 1252 and OEM 437 it is.
  setenv("LC_ALL", "C.UTF-8", 1);
  setenv("WINEPREFIX", wine.prefix.c_str(), 1);
  setenv("WINEDEBUG", "-all", 1);
  setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);  // no .NET or HTML engine to set up
  setenv("WINEPATH", "W:\\", 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");

  // The locale for Utf8System, made here since few machines have it.
  const std::string locales = wine.root + "/locale";
  MakeDirectories(locales);
  Ran made;
  if (Spawn({"localedef", "-i", "hi_IN", "-f", "UTF-8", locales + "/hi_IN.UTF-8"}, wine.root,
            &made) == 0)
    wine.utf8Locale = locales;
  else {
    std::fprintf(stderr, "localedef cannot make hi_IN.UTF-8 (Debian: locales):\n%s%s\n",
                 made.output.c_str(), made.errors.c_str());
    if (std::getenv("VTRAIL_REQUIRE_WINE")) return false;  // tools/test: every test must run
  }

  // One boot for the whole suite; a persistent server keeps later starts quick.
  Ran boot;
  if (Spawn({WINE64_PROGRAM, "wineboot", "--init"}, wine.root, &boot) != 0) {
    std::fprintf(stderr, "wineboot failed:\n%s%s\n", boot.output.c_str(), boot.errors.c_str());
    return false;
  }
  // N: is a network drive, as a mapped share is on Windows (the server
  // reads that when it starts again); a test mounts a share there.
  wine.share = wine.root + "/share";
  MakeDirectories(wine.share);
  if (symlink(wine.share.c_str(), (wine.prefix + "/dosdevices/n:").c_str()) != 0) return false;
  Spawn({WINE64_PROGRAM, "reg", "add", "HKLM\\Software\\Wine\\Drives", "/v", "n:", "/d", "network",
         "/f"},
        wine.root);
  Spawn({WINESERVER_PROGRAM, "-k"}, wine.root);
  Spawn({WINESERVER_PROGRAM, "--persistent"}, wine.root);

  // Only the fixture drives and C: stay: Z: (the whole Unix tree) goes, so
  // that a directory outside the fixtures lies on no drive.
  unlink((wine.prefix + "/dosdevices/z:").c_str());
  wine.outside = wine.root + "/outside";
  MakeDirectories(wine.outside);
  for (const char letter : {'d', 'e', 'f', 'g'}) {
    MakeDirectories(DriveDirectory(letter));
    const std::string link = wine.prefix + "/dosdevices/" + letter + ":";
    if (symlink(DriveDirectory(letter).c_str(), link.c_str()) != 0) return false;
  }
  const std::string binLink = wine.prefix + "/dosdevices/w:";
  if (symlink(wine.bin.c_str(), binLink.c_str()) != 0) return false;

  return true;
}

Utf8System::Utf8System() {
  setenv("LOCPATH", wine.utf8Locale.c_str(), 1);
  setenv("LC_ALL", "hi_IN.UTF-8", 1);
}

Utf8System::~Utf8System() {
  unsetenv("LOCPATH");
  setenv("LC_ALL", "C.UTF-8", 1);
}

void RemoveWineWorld() {
  if (wine.root.empty()) return;
  Spawn({WINESERVER_PROGRAM, "--kill"}, wine.root);
  RemoveTree(wine.root);
}

Ran RunWine(const std::vector<std::string>& arguments, const std::string& cwd) {
  std::vector<std::string> command = {WINE64_PROGRAM};
  command.insert(command.end(), arguments.begin(), arguments.end());
  Ran ran;
  for (int attempt = 0; attempt < 3; ++attempt) {
    ++wine.runs;
    ran.status = Spawn(command, cwd, &ran);
    // Now and then, on a busy machine, Wine's loader cannot start the
    // program at all and says so in place of all output, or fails with no
    // output at all (every failing run here writes something: vtrail.exe
    // its message, cmd.exe what its commands print), or cmd.exe cannot
    // start one it runs: what was under test did not run, so the run is
    // made again.
    const bool notStarted =
        (ran.output.rfind("Application could not be started", 0) == 0 &&
         ran.output.find("ShellExecuteEx failed") != std::string::npos && ran.errors.empty()) ||
        (ran.status != 0 && ran.output.empty() && ran.errors.empty()) ||
        ran.errors.find(kCmdCouldNotStart) != std::string::npos ||
        ran.output.find(kCmdCouldNotStart) != std::string::npos;
    if (!notStarted) break;
    std::fprintf(stderr, "Wine did not start %s; running it again\n", arguments[0].c_str());
  }
  return ran;
}

namespace {

Ran RunWineOnTerminalOnce(const std::vector<std::string>& arguments, const std::string& cwd,
                          const std::string& waitFor, const std::vector<std::string>& keys,
                          bool outputOnTerminal) {
  const std::string base = wine.root + "/run" + std::to_string(++wine.runs);
  // The pane stays open after the program has ended so that its screen
  // can be read; the status file says when that is. The trap keeps sh
  // going after a Ctrl-C meant for the program.
  const std::string toFile = outputOnTerminal ? "" : " >" + ShellWord(base + ".out");
  const std::string script = "trap : INT; " + WineCommand(arguments) + toFile + "; echo $? >" +
                             ShellWord(base + ".tmp") + " && mv " + ShellWord(base + ".tmp") + " " +
                             ShellWord(base + ".status") + "; exec sleep 600";
  Ran ran;
  MakeDirectories(base + ".tmux");
  TmuxSession session(base + ".tmux", CurrentEnvironment(), 100, 30);
  if (!session.Start({"sh", "-c", script}, cwd)) {
    std::fprintf(stderr, "%s\n", session.error().c_str());
    return ran;
  }
  if (!waitFor.empty()) {
    WaitUntil(
        [&] {
          ran.screenBeforeKeys = WithoutBlanksAtLineEnds(ScreenText(session.Screen()));
          return ran.screenBeforeKeys.find(waitFor) != std::string::npos;
        },
        60);
    session.Press(keys);
  }
  WaitForFile(base + ".status", 60);
  ran.screen = ScreenText(session.Screen());
  const std::string status = ReadFile(base + ".status");
  if (!status.empty()) ran.status = std::atoi(status.c_str());
  ran.output = ReadFile(base + ".out");
  return ran;
}

}  // namespace

Ran RunWineOnTerminal(const std::vector<std::string>& arguments, const std::string& cwd,
                      const std::string& waitFor, const std::vector<std::string>& keys,
                      bool outputOnTerminal) {
  Ran ran;
  for (int attempt = 0; attempt < 3; ++attempt) {
    ran = RunWineOnTerminalOnce(arguments, cwd, waitFor, keys, outputOnTerminal);
    // Every run of vtrail.exe that fails says why on the console or
    // writes a script. A failure that left the terminal and standard
    // output empty, and never showed what the run waited for, is Wine not
    // starting it, now and then on a busy machine: nothing under test ran,
    // so the run is made again. (The picker leaves an empty terminal after
    // Esc or Ctrl-C, but it showed itself first.)
    const bool notStarted = (ran.status != 0 && ran.screen.empty() && ran.output.empty() &&
                             ran.screenBeforeKeys.empty()) ||
                            ran.screen.find(kCmdCouldNotStart) != std::string::npos;
    if (!notStarted) break;
    std::fprintf(stderr, "Wine showed nothing for %s; running it again\n", arguments[0].c_str());
  }
  return ran;
}

std::vector<std::string> LeftoverTemporaryFolders() {
  std::vector<std::string> leftovers;
  const std::string users = wine.prefix + "/drive_c/users";
  DIR* usersDir = opendir(users.c_str());
  if (!usersDir) return leftovers;
  while (const dirent* user = readdir(usersDir)) {
    const std::string temp = users + "/" + user->d_name + "/Temp";
    DIR* tempDir = opendir(temp.c_str());
    if (!tempDir) continue;
    while (const dirent* entry = readdir(tempDir)) {
      if (std::strncmp(entry->d_name, "vtrail-", 7) == 0) leftovers.push_back(entry->d_name);
    }
    closedir(tempDir);
  }
  closedir(usersDir);
  return leftovers;
}

std::string Slashed(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

const char kNotFound[] = "Sorry, similar directory names not found.";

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

Ran InCmd(const std::string& commands, const std::string& cwd) {
  return RunWine({"cmd", "/c", UnixText(commands)}, DriveDirectory('d', cwd));
}

Ran InCmdWithDelayedExpansion(const std::string& commands, const std::string& cwd) {
  return RunWine({"cmd", "/v:on", "/c", UnixText(commands)}, DriveDirectory('d', cwd));
}

const char kPassedOverForLength[] =
    "Directories whose paths are longer than 258 characters were passed over: cmd.exe cannot "
    "enter them.\n\r";

const std::vector<const char*> kUnicodeNames = {
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",                              // 日本語
    "\xF0\x9F\x99\x82 smile",                                            // 🙂 smile
    "\xCE\xA9mega",                                                      // Ωmega
    "\xCE\xB5\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC",  // ελληνικά
    "cafe\xCC\x81",                     // café, e and a combining acute
    "100% \xE4\xB8\xAD&\xE6\x96\x87!",  // 100% 中&文!
};

std::string UnicodeFolder(int index) { return "n0" + std::to_string(index + 1); }

void MakeUnicodeNames() {
  static bool made;
  if (made) return;
  made = true;
  for (int i = 0; i < static_cast<int>(kUnicodeNames.size()); ++i)
    MakeDirectories(DriveDirectory('g', "\\uni\\" + UnicodeFolder(i)) + "/" + kUnicodeNames[i]);
}

namespace {

// One Wine prefix for the whole suite, with the worked drives.
class WineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!MakeWineWorld()) GTEST_FAIL() << "cannot set up Wine";
    MakeWorkedDrives();
  }
  void TearDown() override { RemoveWineWorld(); }
};

::testing::Environment* const kWine = ::testing::AddGlobalTestEnvironment(new WineEnvironment);

}  // namespace
