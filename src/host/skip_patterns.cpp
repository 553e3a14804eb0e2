/*
 * Matches directory paths against the skip patterns. SkipDirectoriesMatching stores them in a
 * vector that is allocated once and never freed, and IsSkipped tries each pattern against a path.
 * PatternMatches picks what a pattern is compared with: the last name, the whole path, or any
 * ending run of names. Glob then compares them, with * and ? kept inside one name and ** free to
 * cross separators.
 */
#include "host/skip_patterns.h"

#include <vector>

#include "host/ascii.h"
#include "host/host.h"

namespace host {

namespace {

std::vector<std::string>* patterns;  // never destroyed: workers may read it at exit

bool SameCharacter(char a, char b, bool caseBlind) {
  return caseBlind ? ascii::Lower(a) == ascii::Lower(b) : a == b;
}

// Glob matching with backtracking over the last * and the last **: linear
// for the usual patterns, and never worse than the product of the lengths.
bool Glob(std::string_view pattern, std::string_view text, char separator, bool caseBlind) {
  std::size_t p = 0, t = 0;
  std::size_t starP = std::string_view::npos, starT = 0;      // the last *
  std::size_t doubleP = std::string_view::npos, doubleT = 0;  // the last **
  while (t < text.size()) {
    // Meeting ** drops the saved *, so a later mismatch falls back to the ** alone.
    if (p + 1 < pattern.size() && pattern[p] == '*' && pattern[p + 1] == '*') {
      p += 2;
      doubleP = p;
      doubleT = t;
      starP = std::string_view::npos;
      continue;
    }
    if (p < pattern.size() && pattern[p] == '*') {
      ++p;
      starP = p;
      starT = t;
      continue;
    }
    if (p < pattern.size() && text[t] != separator &&
        (pattern[p] == '?' || SameCharacter(pattern[p], text[t], caseBlind))) {
      ++p;
      ++t;
      continue;
    }
    if (p < pattern.size() && text[t] == separator && pattern[p] == separator) {
      ++p;
      ++t;
      continue;
    }
    // A * takes one more character, within its name.
    if (starP != std::string_view::npos && text[starT] != separator) {
      // Example: for a*c against abc, * first takes nothing and c fails against b, so * takes b
      // and c then matches.
      p = starP;
      t = ++starT;
      continue;
    }
    // A ** takes one more character, separators included.
    if (doubleP != std::string_view::npos) {
      starP = std::string_view::npos;
      p = doubleP;
      t = ++doubleT;
      continue;
    }
    return false;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Trailing stars match the empty rest of the pattern, so ab* matches ab.
  return p == pattern.size();
}

bool IsAnchored(std::string_view pattern, char separator) {
  if (!pattern.empty() && pattern[0] == separator) return true;
  // With backslash separators, a drive letter and colon also anchor a pattern, as in D:\backup.
  return separator == '\\' && pattern.size() >= 2 && pattern[1] == ':';
}

}  // namespace

bool PatternMatches(std::string_view pattern, std::string_view path, char separator,
                    bool caseBlind) {
  // With no separator, only the last name is compared, so node_modules matches
  // /home/a/node_modules.
  if (pattern.find(separator) == std::string_view::npos) {
    const std::size_t slash = path.rfind(separator);
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return Glob(pattern, name, separator, caseBlind);
  }
  if (IsAnchored(pattern, separator)) return Glob(pattern, path, separator, caseBlind);
  std::string unanchored = "**";
  unanchored += separator;
  unanchored.append(pattern);
  return Glob(unanchored, path, separator, caseBlind);
}

void SkipDirectoriesMatching(std::vector<std::string> given) {
  // Allocated on the first call only; later calls replace the contents in place.
  if (!patterns) patterns = new std::vector<std::string>;
  *patterns = std::move(given);
}

bool SkipsAny() { return patterns && !patterns->empty(); }

bool IsSkipped(const char* path, std::size_t length) {
  if (!patterns) return false;
  for (const std::string& pattern : *patterns) {
    if (PatternMatches(pattern, std::string_view(path, length), kPathSeparator, !kNamesKeepCase))
      return true;
  }
  return false;
}

}  // namespace host
