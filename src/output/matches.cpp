/*
 * Pulls matches one at a time with FindNextMatch for --list, --nth and --complete, stopping as
 * soon as each has what it needs.
 */
#include "output/matches.h"

#include <string>
#include <unordered_set>

#include "host/console.h"
#include "host/host.h"
#include "output/report.h"
#include "output/result_script.h"
#include "search/search_driver.h"
#include "search/search_state.h"

int ListMatches(bool nullSeparated) {
  bool any = false;
  while (FindNextMatch()) {
    any = true;
    std::string line = WholeMatchPath();
    line += nullSeparated ? '\0' : '\n';
    if (!host::WriteStandardOutput(line.data(), line.size())) return 1;
  }
  if (!any) return ReportNotFound();
  CloseProgressLine();
  return 0;
}

int EmitNthMatch(uint64_t n) {
  for (uint64_t k = 0; k < n; ++k) {
    // k counts the matches found so far. For n=3 with only two matches, this reports (2, 3).
    if (!FindNextMatch()) return ReportTooFewMatches(k, n);
  }
  return EmitResult();
}

int CompleteLastArgument(const char* prefix) {
  constexpr std::size_t kMostNames = 50;
  std::unordered_set<std::string> given;
  while (given.size() < kMostNames && FindNextMatch()) {
    const PathNode* match = search.currentCandidates[search.level];
    const char* path = match->path;
    std::size_t start = match->pathLength;
    while (start > 0 && path[start - 1] != host::kPathSeparator) --start;
    std::string name(path + start, match->pathLength - start);
    // Repeated names are skipped and do not count toward the 50.
    if (!given.insert(name).second) continue;
    name.insert(0, prefix);
    name += '\0';
    if (!host::WriteStandardOutput(name.data(), name.size())) return 1;
  }
  return given.empty() ? 1 : 0;
}
