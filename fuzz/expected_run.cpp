#include "fuzz/expected_run.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

const char kBannerEnd[] =
    "vtrail 2.0: changing to \\abcdef\\ghijklm enter:  v ab gh  or  v a jkl\n\r"
    "see v_englsh.txt or v_german.txt !\n\r";
const char kOptionsGoFirst[] = "Options go before the fragments; vtrail --help lists them.\n\r";
const char kSeparatorMessage[] = "Use blank instead of backslash or slash!\n\r";
const char kUnreadableMessage[] = "The current directory cannot be read as a path on a drive.\n\r";

struct Candidate {
  std::string path;
  int32_t position;
};

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

int32_t Position(const std::string& abbreviation, const std::string& name) {
  if (abbreviation.empty()) return 1;
  const std::size_t at = name.find(abbreviation);
  return at == std::string::npos ? 0 : static_cast<int32_t>(at) + 1;
}

// Inserts one candidate the way the ranked list is defined: in front of
// the first node only with a strictly lower position; otherwise in front of
// the earliest later node with a higher position, or the same position and
// a longer path; else at the end.
void Insert(std::vector<Candidate>* list, Candidate candidate) {
  if (list->empty() || candidate.position < list->front().position) {
    list->insert(list->begin(), std::move(candidate));
    return;
  }
  std::size_t f = 0;
  while (f + 1 < list->size()) {
    const Candidate& s = (*list)[f + 1];
    if (candidate.position > s.position ||
        (candidate.position == s.position && candidate.path.size() >= s.path.size())) {
      ++f;
    } else {
      break;
    }
  }
  list->insert(list->begin() + static_cast<std::ptrdiff_t>(f + 1), std::move(candidate));
}

// Where a path leads: its directory's entry, null for the root; false
// when it leads nowhere.
bool Identify(const SimVolume& volume, const std::string& path, const SimEntry** directory) {
  Resolved resolved;
  if (!ResolvePath(volume, path.empty() ? "\\" : path, &resolved)) return false;
  *directory = resolved.directory;
  return true;
}

// The directories of the path from the volume's root down to `path`
// ("" or "\\" for the root); none on no volume.
std::vector<const SimEntry*> PathDirectories(const SimVolume* volume, const std::string& path) {
  std::vector<const SimEntry*> directories;
  const SimEntry* directory;
  if (!volume) return directories;
  if (Identify(*volume, "", &directory)) directories.push_back(directory);
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '\\') continue;
    if (Identify(*volume, path.substr(0, at), &directory)) directories.push_back(directory);
  }
  return directories;
}

// The ranked candidates below the directory `parent` ("" for the root of a
// volume whose root was entered). A directory that cannot be reached,
// entered or listed has none; one that cannot be entered is not listed.
// A junction that leads to a directory on the path (`onPath`) is none.
std::vector<Candidate> Expand(const SimVolume* volume, const std::string& parent,
                              const std::string& abbreviation,
                              const std::vector<const SimEntry*>& onPath,
                              std::vector<std::string>* listings) {
  std::vector<Candidate> list;
  if (!volume || !volume->ready) return list;
  const std::vector<SimEntry>* entries = &volume->rootEntries;
  bool canList = true;
  if (!parent.empty()) {
    Resolved resolved;
    if (!ResolvePath(*volume, parent, &resolved)) return list;
    if (resolved.directory && !resolved.directory->canEnter) return list;
    canList = !resolved.directory || resolved.directory->canList;
    entries = resolved.entries;
  }
  listings->push_back(std::string(1, volume->letter) + ":" + (parent.empty() ? "\\" : parent));
  if (!canList) return list;
  const std::string prefix = parent == "\\" ? "" : parent;
  const bool wildcard = !abbreviation.empty() && abbreviation[0] == '#';
  for (const auto& entry : *entries) {
    if (!entry.isDirectory || entry.name == "." || entry.name == "..") continue;
    const std::string name = Lower(entry.name);
    const int32_t position = Position(abbreviation, name);
    if (position == 0 && !wildcard) continue;
    const SimEntry* target;
    if (!entry.linkTo.empty() && Identify(*volume, entry.linkTo, &target) &&
        std::find(onPath.begin(), onPath.end(), target) != onPath.end())
      continue;
    Insert(&list, Candidate{prefix + "\\" + name, position});
  }
  return list;
}

// Depth first: the first chain of candidates that reaches the last
// abbreviation; the first candidate of that last list is the answer.
std::optional<std::string> Find(const SimVolume* volume, const std::string& path,
                                const std::vector<std::string>& abbreviations, std::size_t k,
                                std::vector<const SimEntry*> onPath,
                                std::vector<std::string>* listings) {
  const std::vector<Candidate> list = Expand(volume, path, abbreviations[k], onPath, listings);
  if (k + 1 == abbreviations.size()) {
    // The answer is the first candidate that can be entered.
    for (const auto& candidate : list) {
      Resolved resolved;
      if (ResolvePath(*volume, candidate.path, &resolved) &&
          (!resolved.directory || resolved.directory->canEnter))
        return candidate.path;
    }
    return std::nullopt;
  }
  for (const auto& candidate : list) {
    std::vector<const SimEntry*> below = onPath;
    const SimEntry* directory;
    if (Identify(*volume, candidate.path, &directory)) below.push_back(directory);
    if (auto found = Find(volume, candidate.path, abbreviations, k + 1, below, listings))
      return found;
  }
  return std::nullopt;
}

bool IsPlainForCmd(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-' || c == '\\' || c == ' ';
}

// The result script after text mode: "X:" CR LF when a drive was named,
// then "cd " and the path; quotes around a path with a blank or any byte
// cmd.exe could take for syntax, and every '%' doubled inside them.
std::string Script(char drive, const std::string& path) {
  std::string script;
  if (drive != '\0') script += std::string(1, drive) + ":\r\n";
  script += "cd ";
  bool quote = false;
  for (const char c : path)
    quote = quote || c == ' ' || !IsPlainForCmd(static_cast<unsigned char>(c));
  if (!quote) return script + path;
  script += '"';
  for (const char c : path) {
    if (c == '\n') script += '\r';
    script += c;
    if (c == '%') script += '%';
  }
  return script + '"';
}

}  // namespace

ExpectedRun WorkOutExpectedRun(const FuzzWorld& input) {
  ExpectedRun expected;
  RunResult& run = expected.run;
  run.status = 1;
  const SimWorld& world = input.world;
  std::vector<std::string> arguments = input.arguments;

  // Leading options: "--" ends them; an unknown one is refused by name.
  static const char* const kKnownOptions[] = {"--help", "--version", "--list",  "--null",
                                              "--nth",  "--pick",    "--cycle", "--complete"};
  while (!arguments.empty() && arguments[0].rfind("--", 0) == 0) {
    const std::string option = arguments[0];
    arguments.erase(arguments.begin());
    if (option == "--") break;
    for (const char* known : kKnownOptions) {
      if (option == known) {
        expected.modelled = false;
        return expected;
      }
    }
    run.console = "vtrail: unknown option " + option + "; vtrail --help lists the options\n\r";
    return expected;
  }

  std::string drives;
  std::size_t first = 0;
  while (first < arguments.size() && arguments[first].size() >= 2 && arguments[first][1] == ':') {
    char letter = arguments[first][0];
    if (static_cast<signed char>(letter) > 0x60) letter = static_cast<char>(letter - 0x20);
    drives += letter;
    ++first;
  }
  if (first == arguments.size()) {
    expected.banner = true;
    run.console = kBannerEnd;
    return expected;
  }
  for (const auto& argument : arguments) {
    if (argument.find_first_of("\\/") != std::string::npos) {
      run.console = kSeparatorMessage;
      return expected;
    }
  }

  std::vector<std::string> abbreviations;
  for (std::size_t i = first; i < arguments.size(); ++i)
    abbreviations.push_back(Lower(arguments[i]));

  std::optional<std::string> found;
  char foundDrive = '\0';
  const SimVolume* current = FindVolume(world, world.currentDrive);
  if (!abbreviations[0].empty() && abbreviations[0][0] == '.') {
    // Start here: the drive arguments no longer count.
    drives.clear();
    abbreviations[0].erase(0, 1);
    if (world.currentDirectoryUnreadable) {
      run.console = kUnreadableMessage;
      return expected;
    }
    found = Find(current, world.currentDirectory, abbreviations, 0,
                 PathDirectories(current, world.currentDirectory), &run.listings);
  } else if (drives.empty()) {
    found = Find(current, "", abbreviations, 0, PathDirectories(current, ""), &run.listings);
  } else {
    for (std::size_t d = 0; d < drives.size() && !found; ++d) {
      run.console += (d == 0 ? "searching " : ", ") + std::string(1, drives[d]) + ":";
      const SimVolume* volume = FindVolume(world, drives[d]);
      found = Find(volume, "", abbreviations, 0, PathDirectories(volume, ""), &run.listings);
      foundDrive = drives[d];
    }
  }

  if (found) {
    run.status = 0;
    run.output = Script(foundDrive, *found);
  } else {
    if (!drives.empty()) run.console += "\n\r";
    run.console += kNotFound;
    // An argument that looks like an option: the miss says where they go.
    for (const auto& argument : arguments) {
      if (!argument.empty() && argument[0] == '-') {
        run.console += kOptionsGoFirst;
        break;
      }
    }
  }
  return expected;
}
