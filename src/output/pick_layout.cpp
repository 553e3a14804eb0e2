/*
 * Lays out the picker's lines. It finds where the fragments matched within a path, checks whether
 * a path holds every typed word, measures terminal columns and shortens text to a width with an
 * ellipsis in the middle. Text is split into UTF-8 characters by Characters, and CodePointColumns
 * gives each one 0, 1 or 2 columns. FitToWidth moves the highlighted spans so that they stay on
 * the same characters.
 */
#include "output/pick_layout.h"

#include <algorithm>

#include "host/ascii.h"
#include "host/shown_text.h"

namespace {

// The offset of `word` in `text`, A-Z either case; npos when absent.
std::size_t FindCaseBlind(std::string_view text, std::string_view word) {
  // An empty word is found at offset 0.
  if (word.size() > text.size()) return std::string_view::npos;
  for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
    std::size_t i = 0;
    while (i < word.size() && ascii::Lower(text[at + i]) == ascii::Lower(word[i])) ++i;
    if (i == word.size()) return at;
  }
  return std::string_view::npos;
}

// One character as the terminal shows it: its bytes and columns.
struct Character {
  std::size_t start;
  std::size_t length;
  int columns;
};

// The zero-width ranges are checked before the wide ones, and any code point in neither takes one
// column.
int CodePointColumns(uint32_t c) {
  struct Range {
    uint32_t first, last;
  };
  static const Range kZeroWidth[] = {
      {0x0300, 0x036f}, {0x0483, 0x0489}, {0x0591, 0x05bd}, {0x0610, 0x061a},  {0x064b, 0x065f},
      {0x0e31, 0x0e31}, {0x0e34, 0x0e3a}, {0x1ab0, 0x1aff}, {0x1dc0, 0x1dff},  {0x200b, 0x200f},
      {0x20d0, 0x20ff}, {0xfe00, 0xfe0f}, {0xfe20, 0xfe2f}, {0xe0100, 0xe01ef}};
  static const Range kWide[] = {
      {0x1100, 0x115f}, {0x2e80, 0x303e},   {0x3041, 0x33ff},   {0x3400, 0x4dbf},  {0x4e00, 0x9fff},
      {0xa000, 0xa4cf}, {0xac00, 0xd7a3},   {0xf900, 0xfaff},   {0xfe30, 0xfe4f},  {0xff00, 0xff60},
      {0xffe0, 0xffe6}, {0x1f300, 0x1f64f}, {0x1f900, 0x1f9ff}, {0x20000, 0x3fffd}};
  for (const Range& range : kZeroWidth)
    if (c >= range.first && c <= range.last) return 0;
  for (const Range& range : kWide)
    if (c >= range.first && c <= range.last) return 2;
  return 1;
}

// A byte that starts no valid character is a character of one column.
std::vector<Character> Characters(std::string_view text) {
  std::vector<Character> characters;
  for (std::size_t at = 0; at < text.size();) {
    uint32_t codePoint = 0;
    const std::size_t length = Utf8CharacterAt(text, at, &codePoint);
    if (length == 0) {
      characters.push_back({at, 1, 1});
      ++at;
      continue;
    }
    characters.push_back({at, length, CodePointColumns(codePoint)});
    at += length;
  }
  return characters;
}

// The part of `span` within [from, to), moved by `shift`; appended when
// anything is left.
void AppendClipped(host::TextSpan span, std::size_t from, std::size_t to, std::ptrdiff_t shift,
                   std::vector<host::TextSpan>* spans) {
  // Example: span {5,4} covers [5,9). Clipped to [0,7), it becomes {5,2}.
  const std::size_t start = std::max(span.start, from);
  const std::size_t end = std::min(span.start + span.length, to);
  if (start >= end) return;
  spans->push_back(
      {static_cast<std::size_t>(static_cast<std::ptrdiff_t>(start) + shift), end - start});
}

}  // namespace

std::vector<host::TextSpan> MatchedSpans(std::string_view path, char separator,
                                         const std::vector<std::string>& fragments) {
  // The names from the end, each as [start, end) of the path.
  std::vector<host::TextSpan> spans;
  // Example: path "/abcdef/ghijklm" with fragments {"ab","gh"} gives the names [8,15) and then
  // [1,7), paired with "gh" and "ab", and so the spans {8,2} and {1,2}.
  std::size_t end = path.size();
  std::vector<host::TextSpan> names;
  for (std::size_t i = 0; i < fragments.size(); ++i) {
    // When end is 0, the search starts at 0 rather than wrapping below it.
    const std::size_t separatorAt = path.rfind(separator, end == 0 ? 0 : end - 1);
    const std::size_t start = separatorAt == std::string_view::npos ? 0 : separatorAt + 1;
    names.push_back({start, end - start});
    // A path with fewer names than fragments stops here, and the leading fragments are left
    // without a name.
    if (separatorAt == std::string_view::npos) break;
    end = separatorAt;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& fragment = fragments[fragments.size() - 1 - i];
    // A fragment that is empty or starts with # gets no highlight.
    if (fragment.empty() || fragment[0] == '#') continue;
    const std::size_t at = FindCaseBlind(path.substr(names[i].start, names[i].length), fragment);
    if (at != std::string_view::npos) spans.push_back({names[i].start + at, fragment.size()});
  }
  // The names were gathered from the end, so reversing puts the spans in path order.
  std::reverse(spans.begin(), spans.end());
  return spans;
}

// The typed text is split at spaces, and each word must occur somewhere in the text. Runs of
// spaces are skipped, and empty or all-space typing passes every path.
bool PassesFilter(std::string_view text, std::string_view typed) {
  for (std::size_t at = 0; at < typed.size();) {
    if (typed[at] == ' ') {
      ++at;
      continue;
    }
    std::size_t end = typed.find(' ', at);
    if (end == std::string_view::npos) end = typed.size();
    if (FindCaseBlind(text, typed.substr(at, end - at)) == std::string_view::npos) return false;
    at = end;
  }
  return true;
}

int TextColumns(std::string_view text) {
  int columns = 0;
  for (const Character& c : Characters(text)) columns += c.columns;
  return columns;
}

FittedText FitToWidth(std::string_view text, const std::vector<host::TextSpan>& highlighted,
                      int columns, std::string_view ellipsis) {
  const std::vector<Character> characters = Characters(text);
  int whole = 0;
  for (const Character& c : characters) whole += c.columns;
  if (whole <= columns) return {std::string(text), highlighted};
  // A width of 0 or less yields empty text and no spans.
  if (columns <= 0) return {};
  // One column is kept for the ellipsis. A third of the rest goes to the head and the remainder to
  // the tail. For example, a width of 10 leaves 3 columns for the head and 6 for the tail.
  const int room = columns - 1;
  const int headRoom = room / 3;
  const int tailRoom = room - headRoom;
  std::size_t headEnd = 0;  // bytes
  // Stops at the first character that would overflow, so a wide character is never split.
  for (int used = 0; const Character& c : characters) {
    if (used + c.columns > headRoom) break;
    used += c.columns;
    headEnd = c.start + c.length;
  }
  std::size_t tailStart = text.size();
  for (int used = 0, i = static_cast<int>(characters.size()) - 1; i >= 0; --i) {
    const Character& c = characters[static_cast<std::size_t>(i)];
    if (used + c.columns > tailRoom) break;
    used += c.columns;
    tailStart = c.start;
  }
  // A combining mark whose character was cut away goes with it.
  for (const Character& c : characters) {
    if (c.start < tailStart) continue;
    if (c.columns != 0 || c.start != tailStart) break;
    tailStart += c.length;
  }
  FittedText fitted;
  fitted.text.append(text.substr(0, headEnd));
  fitted.text.append(ellipsis);
  fitted.text.append(text.substr(tailStart));
  // Moves tail offsets into the fitted text. For example, with headEnd 3, a one-byte ellipsis and
  // tailStart 20, byte 22 lands at 6.
  const auto shift = static_cast<std::ptrdiff_t>(headEnd + ellipsis.size()) -
                     static_cast<std::ptrdiff_t>(tailStart);
  // A span that crosses the cut is split into a head piece and a tail piece, and the part inside
  // the cut is dropped.
  for (const host::TextSpan& span : highlighted) {
    AppendClipped(span, 0, headEnd, 0, &fitted.highlighted);
    AppendClipped(span, tailStart, text.size(), shift, &fitted.highlighted);
  }
  return fitted;
}

// Example: filtered with 3 of 12 while not searching gives "3 of 12 matches", and 1 unfiltered
// gives "1 match".
std::string CountText(uint64_t passing, uint64_t all, bool filtered, bool searching) {
  std::string text;
  if (filtered) text = std::to_string(passing) + " of ";
  text += std::to_string(all);
  text += all == 1 ? " match" : " matches";
  if (searching) text += ", searching\xe2\x80\xa6";
  return text;
}
