// A Wine prefix made for one run of the suite, with fixture directories as
// drives D:, E:, F: and G:, and ways to run vtrail.exe and cmd.exe in it:
// with standard error on a real terminal (tmux), or without any terminal.
#ifndef VTRAIL_TESTS_WINE_WINE_WORLD_H_
#define VTRAIL_TESTS_WINE_WINE_WORLD_H_

#include <string>
#include <vector>

struct WineWorld {
  std::string root;        // temporary directory holding everything below
  std::string prefix;      // WINEPREFIX
  std::string drives;      // root/drives/<letter>: the fixture of drive <letter>:
  std::string bin;         // vtrail.exe and v.cmd, as drive W: and on PATH
  std::string outside;     // a directory on no drive
  std::string utf8Locale;  // LOCPATH holding hi_IN.UTF-8; empty when it could not be made
  // Wine runs in a mount namespace of the suite's own, where tests may
  // mount what nothing else on the machine should see.
  bool privateMounts = false;
  std::string share;  // drive N:, a network drive in Wine's eyes
  int runs = 0;
};

extern WineWorld wine;

// Makes the prefix and the drives; false (with a reason on stderr) when
// Wine cannot be started. RemoveWineWorld stops the prefix's wineserver and
// deletes the temporary directory.
bool MakeWineWorld();
void RemoveWineWorld();

// The Unix directory behind a drive letter and a Windows path on it
// (backslashes, no drive letter): ("d", "\\abcdef").
std::string DriveDirectory(char letter, const std::string& path = "");

// Creates the directory (and its parents) for a Windows name given in the
// ANSI code page Wine uses here (1252): bytes from 0xA0 up are stored as
// the Unix file system's UTF-8.
// A text in that ANSI code page as Unix programs take it (UTF-8).
std::string UnixText(const std::string& ansi);

void MakeDirectory(char letter, const std::string& windowsPath);
void MakeFile(char letter, const std::string& windowsPath);

struct Ran {
  int status = -1;
  std::string output;  // bytes on standard output
  std::string errors;  // bytes on standard error
  std::string screen;  // the terminal's lines, trailing blank lines dropped
  // The same once the screen showed what the run waited for, before its
  // keys were pressed, without blanks at the ends of lines.
  std::string screenBeforeKeys;
};

// Runs a Windows program under Wine in the Unix directory `cwd`, standard
// input empty, standard output and standard error to files.
Ran RunWine(const std::vector<std::string>& arguments, const std::string& cwd);

// The same with standard error on a tmux terminal, where the console text
// appears; standard output still goes to a file, unless `outputOnTerminal`
// puts it on the terminal too.
// Once the screen shows `waitFor`, the keys are pressed (tmux's names for
// them). Wine's console keeps the blanks of a longer line drawn before, so
// the screen is read without blanks at the ends of lines, and `waitFor` may
// span lines: Wine draws a program's writes one by one, so a text of a
// single line may show before the lines drawn with it.
Ran RunWineOnTerminal(const std::vector<std::string>& arguments, const std::string& cwd,
                      const std::string& waitFor = "", const std::vector<std::string>& keys = {},
                      bool outputOnTerminal = false);

// While one lives, Wine runs programs as on a Windows whose system code
// pages, ANSI and OEM, are UTF-8 (the setting Windows calls "Use Unicode
// UTF-8 for worldwide language support"): under the Unix locale hi_IN,
// which has no code page of its own. Wine's cmd.exe reads batch files in the OEM code
// page whatever chcp says, so only there can it read a UTF-8 script.
struct Utf8System {
  Utf8System();
  ~Utf8System();
  Utf8System(const Utf8System&) = delete;
  Utf8System& operator=(const Utf8System&) = delete;
};

// vtrail.exe by its Windows path.
std::string VtrailExe();

// Names of vtrail's temporary folders still present in the user's %TEMP%.
std::vector<std::string> LeftoverTemporaryFolders();

// What the suites share: the texts, the drives and the ways to run cmd.

// A Windows path as PowerShell on Linux shows it, with forward slashes.
std::string Slashed(std::string path);

extern const char kNotFound[];  // without its line end

// Drive D: holds the file ab.txt and the directories Xab, abcdef,
// Program Files and cab; Xab holds ghost; abcdef holds foo and ghijklm;
// Program Files holds Common Files. E: holds alpha\beta, F: gamma\zz9.
// Made once, before the first test.
void MakeWorkedDrives();

// What `cd` prints in the cmd session after the given commands, run in the
// Windows directory `cwd` of drive D:; cmd prints names in the ANSI code
// page when its output is not a console.
Ran InCmd(const std::string& commands, const std::string& cwd = "");

// The same in a session with delayed expansion on, where ! and ^ in a
// command line mean more than themselves.
Ran InCmdWithDelayedExpansion(const std::string& commands, const std::string& cwd = "");

// What the console says at the end when a result was passed over for the
// length of its path.
extern const char kPassedOverForLength[];

// Names no single-byte code page holds, as the Unix file system stores
// them (UTF-8), each alone in G:\uni\nNN; MakeUnicodeNames makes them,
// once.
extern const std::vector<const char*> kUnicodeNames;
std::string UnicodeFolder(int index);
void MakeUnicodeNames();

#endif  // VTRAIL_TESTS_WINE_WINE_WORLD_H_
