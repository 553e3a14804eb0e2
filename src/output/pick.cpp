#include "output/pick.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/console.h"
#include "host/shown_text.h"
#include "output/report.h"
#include "output/result_script.h"
#include "search/search_driver.h"

namespace {

const char kKeys[] = "123456789abcdefghijklmnopqrstuvwxyz";
constexpr int kEscape = 0x1b;
constexpr int kInterrupt = 0x03;  // Ctrl-C

// The index of a key among kKeys, or -1.
int KeyIndex(int key, std::size_t shown) {
  for (std::size_t i = 0; i < shown; ++i) {
    if (key == kKeys[i]) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

int PickMatch(PickedMatch* picked) {
  // A screen holds the matches and the line that asks; the keys run out
  // after 35.
  const int rows = host::ConsoleRows();
  const std::size_t perScreen = rows > 2 ? std::min<std::size_t>(rows - 1, sizeof(kKeys) - 1) : 1;
  bool more = FindNextMatch();
  if (!more) return ReportNotFound();
  CloseProgressLine();
  uint64_t shownBefore = 0;
  for (;;) {
    std::vector<std::string> scripts, paths;
    while (more && scripts.size() < perScreen) {
      scripts.push_back(MatchScript());
      paths.push_back(WholeMatchPath());
      const std::string line =
          std::string(1, kKeys[scripts.size() - 1]) + "  " + ShownSafely(paths.back());
      host::TerminalWrite((line + "\n\r").c_str());
      more = FindNextMatch();
    }
    host::TerminalWrite(more ? "choose by key; space: more; Esc or q: stay here "
                             : "choose by key; Esc or q: stay here ");
    for (;;) {
      const int key = host::ReadConsoleKey();
      if (key < 0 || key == kEscape || key == 'q' || key == kInterrupt) {
        host::TerminalWrite("\n\r");
        return 1;
      }
      const int chosen = KeyIndex(key, scripts.size());
      if (chosen >= 0) {
        host::TerminalWrite(std::string(1, kKeys[chosen]).append("\n\r").c_str());
        const auto index = static_cast<std::size_t>(chosen);
        *picked = {shownBefore + index + 1, scripts[index], paths[index]};
        return 0;
      }
      if (key == ' ' && more) break;
    }
    shownBefore += scripts.size();
    host::TerminalWrite("\n\r");
  }
}
