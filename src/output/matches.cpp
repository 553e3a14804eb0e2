#include "output/matches.h"

#include <string>
#include <unordered_set>

#include "host/host.h"
#include "output/result_script.h"
#include "search/search_driver.h"
#include "search/search_state.h"

void ListMatches(bool nullSeparated) {
  bool any = false;
  while (FindNextMatch()) {
    any = true;
    std::string line = WholeMatchPath();
    line += nullSeparated ? '\0' : '\n';
    host::WriteStandardOutput(line.data(), line.size());
  }
  if (!any) EndNotFound();
  CloseProgressLine();
  host::EndProcess(0);
}

void EmitNthMatch(uint64_t n) {
  for (uint64_t k = 0; k < n; ++k) {
    if (!FindNextMatch()) EndNotFound();
  }
  EmitResult();
}

void CompleteLastArgument(const char* prefix) {
  constexpr std::size_t kMostNames = 50;
  std::unordered_set<std::string> given;
  while (given.size() < kMostNames && FindNextMatch()) {
    const PathNode* match = search.currentCandidates[search.level];
    const char* path = match->path;
    std::size_t start = match->pathLength;
    while (start > 0 && path[start - 1] != host::kPathSeparator) --start;
    std::string name(path + start, match->pathLength - start);
    if (!given.insert(name).second) continue;
    name.insert(0, prefix);
    name += '\0';
    host::WriteStandardOutput(name.data(), name.size());
  }
  host::EndProcess(given.empty() ? 1 : 0);
}
