#include "invocation/command_line.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/console.h"
#include "host/host.h"
#include "invocation/configuration.h"
#include "invocation/cycle.h"
#include "invocation/options.h"
#include "output/matches.h"
#include "output/pick.h"
#include "output/report.h"
#include "output/result_script.h"
#include "search/start_state.h"

namespace {

// The example path in the platform's own form: \abcdef\ghijklm on Win32.
void ShowBanner() {
  const char s = host::kPathSeparator;
  const std::string example = std::string(1, s) + "abcdef" + s + "ghijklm";
  host::ConsoleWrite("vtrail, the directory changer by abbreviation, by the vtrail developers\n\r");
  host::ConsoleWrite(
      (std::string("help: vtrail --help, man vtrail; guides: ") + host::kGuidesPlace + "\n\r")
          .c_str());
  host::ConsoleWrite(
      ("vtrail 2.0: changing to " + example + " enter:  v ab gh  or  v a jkl\n\r").c_str());
  host::ConsoleWrite("see v_englsh.txt or v_german.txt !\n\r");
}

bool HoldsSeparator(const char* argument) { return std::strpbrk(argument, "\\/") != nullptr; }

// Turns away, before anything touches the disk, a command line without an
// abbreviation (with the usage banner) or with a path separator in some
// argument. argv[0] is never looked at.
bool CanBeSearched(int argc, char** argv, bool quiet) {
  int first = 1;
  while (first < argc && IsDriveArgument(argv[first])) ++first;
  if (first == argc) {
    if (!quiet) ShowBanner();
    return false;
  }
  for (int k = 1; k < argc; ++k) {
    if (HoldsSeparator(argv[k])) {
      if (!quiet) host::ConsoleWrite("Use blank instead of backslash or slash!\n\r");
      return false;
    }
  }
  return true;
}

// The start state for the plain command from here, or false after the
// console was told why there is none.
bool SetUpSearch(int argc, char** argv, bool quiet) {
  return CanBeSearched(argc, argv, quiet) && PrepareSearch(argc, argv, quiet);
}

int Complete(int restCount, char** rest) {
  // Nothing typed yet: the word being completed is empty.
  static char empty[] = "";
  char* completing[] = {nullptr, empty, nullptr};
  if (restCount == 1) {
    rest = completing;
    restCount = 2;
  }
  // A start-here marker stays in front of the first abbreviation.
  const char* last = rest[restCount - 1];
  int firstAbbreviation = 1;
  while (firstAbbreviation < restCount && IsDriveArgument(rest[firstAbbreviation]))
    ++firstAbbreviation;
  const bool marked = firstAbbreviation == restCount - 1 && last[0] == '.';
  if (!SetUpSearch(restCount, rest, true)) return 1;
  return CompleteLastArgument(marked ? "." : "");
}

std::vector<std::string> Arguments(int restCount, char** rest) {
  return std::vector<std::string>(rest + 1, rest + restCount);
}

}  // namespace

int RunCommand(int argc, char** argv) {
  CommandOptions options;
  if (!ParseOptions(argc, argv, &options)) return 1;
  // The arguments after the options take the places from argv[1] on; the
  // slot before them stands for the program name.
  char** rest = argv + options.firstArgument - 1;
  const int restCount = argc - options.firstArgument + 1;
  // Completion runs while the user types: nothing on the console.
  if (options.mode != CommandMode::kHelp && options.mode != CommandMode::kVersion)
    LoadConfiguration(options.mode == CommandMode::kComplete);

  switch (options.mode) {
    case CommandMode::kHelp:
      return WriteHelp();
    case CommandMode::kVersion:
      return WriteVersion();
    case CommandMode::kPlain:
      return SetUpSearch(restCount, rest, false) ? ReportFirstMatch() : 1;
    case CommandMode::kList:
      return SetUpSearch(restCount, rest, false) ? ListMatches(options.nullSeparated) : 1;
    case CommandMode::kNth: {
      if (!options.cycleState)
        return SetUpSearch(restCount, rest, false) ? EmitNthMatch(options.nth) : 1;
      const std::string start = StartOfNewCycle();
      return SetUpSearch(restCount, rest, false)
                 ? EmitNumberedMatch(options.nth, start, Arguments(restCount, rest))
                 : 1;
    }
    case CommandMode::kPick: {
      const std::string start = options.cycleState ? StartOfNewCycle() : "";
      PickedMatch picked;
      const int status = SetUpSearch(restCount, rest, false) ? PickMatch(&picked) : 1;
      if (status != 0) return status;
      if (!options.cycleState) return EmitScript(picked.script);
      return EmitChosenMatch(picked.number, picked.landed, picked.script, start,
                             Arguments(restCount, rest));
    }
    case CommandMode::kCycle: {
      const std::vector<std::string> arguments = Arguments(restCount, rest);
      std::string start;
      const uint64_t previous = ResumeCycle(options.cycleState, arguments, &start);
      if (!SetUpSearch(restCount, rest, false)) return 1;
      return EmitCycledMatch(previous, start, arguments);
    }
    case CommandMode::kComplete:
      return Complete(restCount, rest);
  }
  return 1;
}
