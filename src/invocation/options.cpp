/*
 * Reads the leading "--" arguments into a CommandOptions and writes the help and version texts.
 * ParseOptions walks argv from index 1 while arguments begin with "--". SetMode keeps one mode per
 * command line, and ParseCount reads the value of --nth. After --complete, the remaining options
 * are skipped, not checked. A refused option ends the parse with a console message, and
 * firstArgument records where the drives and abbreviations begin.
 */
#include "invocation/options.h"

#include <cstring>
#include <string>

#include "host/console.h"
#include "host/host.h"

namespace {

const char kHelp[] =
    "vtrail 2.0: change directory by abbreviation, one fragment per level\n"
    "\n"
    "usage: v [OPTION...] [DRIVE:...] ABBREVIATION...\n"
    "\n"
    "  v ab gh        the first directory, depth first, whose level-1 name\n"
    "                 contains ab and level-2 name contains gh (/abcdef/ghijklm)\n"
    "  v .ab gh       the same, starting in the current directory\n"
    "  v '#' gh       # in front makes every directory of its level a candidate\n"
    "  v d: e: ab     search the drives D: and E: in turn (POSIX: /mnt/d, /mnt/e)\n"
    "  v ab gh        typed again in the directory it led to: the next match,\n"
    "                 and after the last one the first again\n"
    "\n"
    "options (before the drives and abbreviations; -- ends them):\n"
    "  --list         every match, in order, one absolute path per line\n"
    "  --null         with --list: a NUL after each path instead of a line feed\n"
    "  --nth N        the result script of match N (--nth 1 is the plain command)\n"
    "  --pick         choose among the matches on the terminal as the search\n"
    "                 finds them: arrows, PgUp/PgDn, Home/End move, typing\n"
    "                 narrows, Enter or Alt-1..9 chooses, Esc stays\n"
    "  --help         this text\n"
    "  --version      the version and the platform it was built for\n"
    "  for the wrappers: --cycle STATE (the next match when typed again),\n"
    "  --complete (the names for the word being completed, each ended by a NUL)\n"
    "  and --long-paths (Windows: the shell enters paths longer than cmd.exe's\n"
    "  258 characters, as PowerShell 7 does)\n"
    "\n"
    "vtrail writes a cd command to standard output; the v wrapper runs it in\n"
    "your shell. Exit status: 0 when a directory was found, 1 otherwise.\n"
    "\n"
    "start-up lines for the wrappers (PREFIX: ~/.local, /usr, where installed):\n"
    "  bash                  . PREFIX/share/vtrail/v.bash (with Tab completion)\n"
    "  mksh, ksh, yash, sh   . PREFIX/share/vtrail/v.sh\n"
    "  zsh                   . PREFIX/share/vtrail/v.zsh\n"
    "  fish                  source PREFIX/share/vtrail/v.fish\n"
    "  xonsh                 source PREFIX/share/vtrail/v.xsh\n"
    "  elvish (rc.elv)       eval (slurp < PREFIX/share/vtrail/v.elv)\n"
    "  nushell (config.nu)   source PREFIX/share/vtrail/v.nu\n"
    "  PowerShell ($PROFILE) . PREFIX/share/vtrail/v.ps1 (Windows: by vtrail.exe)\n"
    "  tcsh (~/.tcshrc)      source PREFIX/share/vtrail/v.tcsh\n"
    "  cmd.exe               v.cmd in a folder on PATH, beside vtrail.exe\n"
    "\n"
    "configuration: $VTRAIL_CONFIG, else $XDG_CONFIG_HOME/vtrail/config\n"
    "(~/.config/vtrail/config; Windows: %APPDATA%\\vtrail\\config), a line each:\n"
    "  skip PATTERN   never search a directory: a name at any level (node_modules),\n"
    "                 or a whole path with / (/mnt/*); * and ? within a name,\n"
    "                 ** across names\n"
    "  wait SECONDS   how long a directory on a network or FUSE mount (Windows: a\n"
    "                 network drive) may take to answer before it is passed over\n"
    "                 and named at the end (default 3; 0 waits as long as it takes)\n"
    "\n"
    "guides: man vtrail; v_englsh.txt and v_german.txt in PREFIX/share/doc/vtrail\n"
    "(Windows: beside vtrail.exe)\n";

// Returns 1 when standard output does not take the whole text and 0 otherwise, so help and version
// return it straight as the exit status.
int WriteText(const std::string& text) {
  return host::WriteStandardOutput(text.data(), text.size()) ? 0 : 1;
}

// Always false, for the parse to return.
bool RefuseOption(const std::string& message) {
  host::ConsoleWrite(("vtrail: " + message + "; vtrail --help lists the options\n\r").c_str());
  return false;
}

// Accepts decimal digits only, with no sign or space. The check before each step keeps
// value*10+digit within 64 bits, so 18446744073709551616 is refused. A value of 0 passes the loop
// but fails the final test, and so do a missing or empty value.
bool ParseCount(const char* text, uint64_t* count) {
  if (!text || !*text) return false;
  uint64_t value = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(*c - '0');
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  *count = value;
  return value >= 1;
}

// A single "-" does not make an option, so "-x" is taken as the first drive or abbreviation. For
// an empty argument the first test fails, and argument[1] is never read.
bool IsOption(const char* argument) { return argument[0] == '-' && argument[1] == '-'; }

// The modes that choose one match go on with the wrappers' cycling: the
// next plain run goes on from the match they led to.
bool ChoosesOneMatch(CommandMode mode) {
  return mode == CommandMode::kNth || mode == CommandMode::kPick;
}

// Allows one mode only, with one exception: --nth or --pick after --cycle replaces kCycle while
// cycleState keeps the state. For example, --cycle S --nth 2 ends as kNth with S kept, while
// --list --pick is refused.
bool SetMode(CommandOptions* options, CommandMode mode, const char* name) {
  const bool withCycling = options->mode == CommandMode::kCycle && ChoosesOneMatch(mode);
  if (options->mode != CommandMode::kPlain && !withCycling)
    return RefuseOption(std::string(name) + " does not go with another mode");
  options->mode = mode;
  return true;
}

}  // namespace

int WriteHelp() { return WriteText(kHelp); }

int WriteVersion() { return WriteText(std::string("vtrail 2.0 (") + host::kPlatformName + ")\n"); }

bool ParseOptions(int argc, char** argv, CommandOptions* options) {
  *options = CommandOptions{CommandMode::kPlain, false, 0, nullptr, 1};
  int i = 1;
  while (i < argc && IsOption(argv[i])) {
    const char* option = argv[i++];
    // i has already moved past "--", so a later argument beginning with "--" is read as an
    // abbreviation.
    if (std::strcmp(option, "--") == 0) break;
    // After --complete the options are those of the command line being
    // completed: passed over, silently, so that the fragment after them is
    // completed.
    if (options->mode == CommandMode::kComplete) {
      // Skipping the values of --nth and --cycle keeps them from being taken as the word to
      // complete.
      const bool takesValue =
          std::strcmp(option, "--nth") == 0 || std::strcmp(option, "--cycle") == 0;
      if (takesValue && i < argc) ++i;
      continue;
    }
    if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "--version") == 0) {
      // Answered at once, whatever follows.
      options->mode = option[2] == 'h' ? CommandMode::kHelp : CommandMode::kVersion;
      return true;
    }
    bool taken = true;
    if (std::strcmp(option, "--list") == 0) {
      taken = SetMode(options, CommandMode::kList, option);
    } else if (std::strcmp(option, "--null") == 0) {
      // --null may come before or after --list, because the pairing is checked once, after the
      // loop.
      options->nullSeparated = true;
    } else if (std::strcmp(option, "--nth") == 0) {
      taken = SetMode(options, CommandMode::kNth, option);
      // A missing value passes nullptr, which ParseCount refuses, and taken being false then ends
      // the parse.
      if (taken && !ParseCount(i < argc ? argv[i] : nullptr, &options->nth))
        taken = RefuseOption("--nth takes a whole number from 1 up");
      ++i;
    } else if (std::strcmp(option, "--pick") == 0) {
      taken = SetMode(options, CommandMode::kPick, option);
    } else if (std::strcmp(option, "--cycle") == 0) {
      // With --nth or --pick set and no state yet, only the state is taken, so --nth 2 --cycle S
      // equals --cycle S --nth 2. A second --cycle goes through SetMode and is refused.
      if (options->cycleState || !ChoosesOneMatch(options->mode))
        taken = SetMode(options, CommandMode::kCycle, option);
      if (taken && i >= argc) taken = RefuseOption("--cycle takes the state the wrapper kept");
      if (taken) options->cycleState = argv[i++];
    } else if (std::strcmp(option, "--complete") == 0) {
      taken = SetMode(options, CommandMode::kComplete, option);
    } else if (std::strcmp(option, "--long-paths") == 0) {
      // Changes nothing in options, so it goes with any mode.
      host::AllowLongPaths();
    } else {
      taken = RefuseOption("unknown option " + std::string(option));
    }
    if (!taken) return false;
  }
  if (options->nullSeparated && options->mode != CommandMode::kList)
    return RefuseOption("--null goes with --list");
  options->firstArgument = i;
  return true;
}
