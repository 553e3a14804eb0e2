#include "fuzz/fuzz_world.h"

#include "host/ascii.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A name as a file system would hold it: \xHH decoded, every other '\'
// and every NUL dropped.
std::string DecodeName(const std::string& text) {
  std::string name;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      if (i + 3 < text.size() && text[i + 1] == 'x' && HexDigit(text[i + 2]) >= 0 &&
          HexDigit(text[i + 3]) >= 0) {
        const char byte = static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
        if (byte != '\\' && byte != '\0') name += byte;
        i += 3;
      }
      continue;
    }
    if (text[i] != '\0') name += text[i];
  }
  return name;
}

bool HasSibling(const std::vector<SimEntry>& entries, const std::string& name) {
  for (const auto& entry : entries) {
    if (ascii::EqualIgnoringCase(entry.name.data(), entry.name.size(), name.data(), name.size()))
      return true;
  }
  return false;
}

// Builds the tree line by line: `levels` holds the entry list of each open
// level, `names` the directory names leading to the deepest one.
struct Builder {
  SimWorld* world;
  std::vector<std::vector<SimEntry>*> levels;
  std::vector<std::string> names;
  bool volumeDeclared = false;

  SimVolume* current = nullptr;

  void StartVolume(char letter) {
    // The implicit C: stays only when something was declared on it.
    if (!volumeDeclared && world->volumes.back().rootEntries.empty()) world->volumes.clear();
    volumeDeclared = true;
    current = const_cast<SimVolume*>(FindVolume(*world, letter));
    if (!current) {
      world->volumes.emplace_back();
      world->volumes.back().letter = letter;
      current = &world->volumes.back();
    }
    levels.assign(1, &current->rootEntries);
    names.clear();
  }

  void Descend() {
    std::vector<SimEntry>* level = levels.back();
    if (level->empty() || !level->back().isDirectory) return;
    names.push_back(level->back().name);
    levels.push_back(&level->back().children);
  }

  void Climb() {
    if (levels.size() == 1) return;
    levels.pop_back();
    names.pop_back();
  }

  void AddEntry(char kind, const std::string& text) {
    SimEntry entry;
    const std::size_t bar = kind == 'j' ? text.find('|') : std::string::npos;
    if (kind == 'j') {
      if (bar == std::string::npos) return;
      entry.linkTo = "\\";
      const std::string target = text.substr(bar + 1);
      for (std::size_t at = 0; at < target.size();) {
        std::size_t end = target.find('/', at);
        if (end == std::string::npos) end = target.size();
        if (entry.linkTo.size() > 1) entry.linkTo += '\\';
        entry.linkTo += DecodeName(target.substr(at, end - at));
        at = end + 1;
      }
    }
    entry.name = DecodeName(text.substr(0, bar));
    if (entry.name.empty() || HasSibling(*levels.back(), entry.name)) return;
    switch (kind) {
      case 'd':
        break;
      case 'f':
        entry.isDirectory = false;
        break;
      case 'l':
        entry.canEnter = false;
        break;
      case 'u':
        entry.canList = false;
        break;
      case 'j':
        break;
      default:
        return;
    }
    levels.back()->push_back(std::move(entry));
  }

  // The last directory declared at the deepest open level, or the level's
  // own directory when it has none.
  void MakeCurrent() {
    world->currentDrive = current ? current->letter : world->volumes.back().letter;
    std::string path;
    for (const auto& name : names) path += "\\" + name;
    const std::vector<SimEntry>* level = levels.back();
    if (!level->empty() && level->back().isDirectory) path += "\\" + level->back().name;
    // A path through a junction that leads nowhere cannot be current: its
    // deepest directory that can is.
    const SimVolume* volume = current ? current : &world->volumes.back();
    Resolved resolved;
    while (!path.empty() && !ResolvePath(*volume, path, &resolved)) path.erase(path.rfind('\\'));
    world->currentDirectory = path.empty() ? "\\" : path;
  }
};

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> arguments;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\\' && i + 1 < line.size() && line[i + 1] == '"') {
      current += '"';
      inArgument = true;
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inArgument) arguments.push_back(current);
      current.clear();
      inArgument = false;
    } else if (c != '\0') {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) arguments.push_back(current);
  return arguments;
}

FuzzWorld DecodeWorld(const uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  FuzzWorld decoded;
  SimWorld& world = decoded.world;
  world.volumes.emplace_back();  // C:, until a volume line says otherwise
  world.volumes.back().letter = 'C';
  Builder builder{&world, {&world.volumes.back().rootEntries}, {}};

  std::size_t at = 0;
  bool firstLine = true;
  while (at <= input.size()) {
    std::size_t end = input.find('\n', at);
    if (end == std::string::npos) end = input.size();
    const std::string line = input.substr(at, end - at);
    at = end + 1;
    if (firstLine) {
      decoded.arguments = SplitCommandLine(line);
      firstLine = false;
      continue;
    }
    if (line.empty()) continue;
    if (line[0] == '@' && line.size() >= 2) {
      builder.StartVolume(line[1]);
      for (std::size_t i = 2; i < line.size(); ++i) {
        if (line[i] == '!') builder.current->ready = false;
        if (line[i] == '.') builder.current->rootHasDotEntries = true;
      }
    } else if (line == "=") {
      builder.MakeCurrent();
    } else if (line == "?") {
      world.currentDirectoryUnreadable = true;
    } else {
      std::size_t i = 0;
      for (; i < line.size() && (line[i] == '>' || line[i] == '<'); ++i) {
        if (line[i] == '>')
          builder.Descend();
        else
          builder.Climb();
      }
      if (i + 1 < line.size() && line[i + 1] == ' ') builder.AddEntry(line[i], line.substr(i + 2));
    }
  }
  return decoded;
}
