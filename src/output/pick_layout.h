// The picker's lines, worked out apart from any terminal: where a path
// matched the fragments, whether it passes what was typed, and how it is
// cut to the width of the screen.
#ifndef VTRAIL_OUTPUT_PICK_LAYOUT_H_
#define VTRAIL_OUTPUT_PICK_LAYOUT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal.h"

// In each of the last fragments.size() names of `path`, the leftmost
// occurrence of its fragment, A-Z either case; none for an empty fragment
// or a wildcard one (starting with '#'), which matches any name.
std::vector<host::TextSpan> MatchedSpans(std::string_view path, char separator,
                                         const std::vector<std::string>& fragments);

// Whether `text` holds every blank-separated word of `typed`, A-Z either
// case. Nothing typed passes everything.
bool PassesFilter(std::string_view text, std::string_view typed);

// The columns a UTF-8 text takes on a terminal: two for East Asian wide
// characters, none for combining marks, one for anything else (a byte that
// is no UTF-8 included).
int TextColumns(std::string_view text);

struct FittedText {
  std::string text;
  std::vector<host::TextSpan> highlighted;
};

// `text` (shown safely, UTF-8) cut to `columns`: whole when it fits;
// otherwise its beginning, `ellipsis` (one column) and its end, the end
// taking two thirds of the room. Highlighted spans follow the bytes they
// covered; what was cut out is no longer highlighted.
FittedText FitToWidth(std::string_view text, const std::vector<host::TextSpan>& highlighted,
                      int columns, std::string_view ellipsis);

// The picker's count: "1 match", "37 matches", "5 of 37 matches", with
// ", searching…" while the search goes on.
std::string CountText(uint64_t passing, uint64_t all, bool filtered, bool searching);

#endif  // VTRAIL_OUTPUT_PICK_LAYOUT_H_
