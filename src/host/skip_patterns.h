// The directories the configuration says never to search: patterns over
// whole paths, as the platform names them (drive included on Windows).
// Set before the search starts and only read after that, by the search
// and by the workers listing ahead.
#ifndef VTRAIL_HOST_SKIP_PATTERNS_H_
#define VTRAIL_HOST_SKIP_PATTERNS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Whether `pattern` matches the directory at `path` (whole, absolute). A
// pattern without a separator matches the directory's own name, at any
// level. One with a separator matches the whole path when it starts with
// a separator (or, on Windows, a drive: D:\backup), and otherwise the end
// of the path, as if ** and a separator stood in front. * and ? stay
// within one name, ** spans names. `caseBlind`: A to Z match a to z.
bool PatternMatches(std::string_view pattern, std::string_view path, char separator,
                    bool caseBlind);

// The patterns of the directories never searched, in place of any before.
void SkipDirectoriesMatching(std::vector<std::string> patterns);

// Whether there is any such pattern.
bool SkipsAny();

// Whether the directory at `path` (whole, `length` bytes) matches one of
// the patterns.
bool IsSkipped(const char* path, std::size_t length);

}  // namespace host

#endif  // VTRAIL_HOST_SKIP_PATTERNS_H_
