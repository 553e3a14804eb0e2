// The picker's lines: where the fragments matched, narrowing by what was
// typed, and paths cut to the screen's width.
#include "output/pick_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The text with its highlighted spans in [].
std::string Marked(const std::string& text, const std::vector<host::TextSpan>& spans) {
  // Spans must come in order and without overlap, because each one is cut from the text starting
  // where the previous span ended.
  std::string marked;
  std::size_t at = 0;
  for (const host::TextSpan& span : spans) {
    // The gap before the span is copied, then the span in brackets. For "/ab/x/ab" with span {6,
    // 2}, this gives "/ab/x/" then "[ab]".
    marked += text.substr(at, span.start - at) + "[" + text.substr(span.start, span.length) + "]";
    at = span.start + span.length;
  }
  // The text after the last span is appended, so with no spans the text comes back unchanged.
  return marked + text.substr(at);
}

TEST(PickLayout, HighlightsWhereEachFragmentMatched) {
  struct Case {
    std::string path;
    char separator;
    std::vector<std::string> fragments;
    std::string marked;
  };
  const Case cases[] = {
      {"D:\\abcdef\\ghijklm", '\\', {"ab", "gh"}, "D:\\[ab]cdef\\[gh]ijklm"},
      {"/mnt/d/xab/ghost", '/', {"ab", "gh"}, "/mnt/d/x[ab]/[gh]ost"},
      // A-Z either case; the leftmost occurrence, in the name of its level.
      {"/p/ABab/Gh", '/', {"ab", "gh"}, "/p/[AB]ab/[Gh]"},
      {"/ab/x/ab", '/', {"ab"}, "/ab/x/[ab]"},
      // Wildcards and empty fragments highlight nothing.
      {"/pk/red/#x", '/', {"pk", "#", ""}, "/[pk]/red/#x"},
      {"/s/proj/src", '/', {"pro", "#s"}, "/s/[pro]j/src"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Rendering the spans through Marked lets one string comparison check both where each span
    // starts and how long it is.
    EXPECT_EQ(Marked(c.path, MatchedSpans(c.path, c.separator, c.fragments)), c.marked);
  }
}

// The typed text is split on blanks, and each word must appear as a substring of the path,
// ignoring A-Z case. Empty text passes, and "dir5" fails because no part of the path reads so.
TEST(PickLayout, NarrowsToPathsHoldingEveryWord) {
  struct Case {
    const char* typed;
    bool passes;
  };
  const std::string path = "/home/u/Dir05/sub";
  const Case cases[] = {{"", true},       {"dir05", true},   {"DIR05", true},
                        {"dir5", false},  {"sub dir", true}, {"  sub   dir ", true},
                        {"sub x", false}, {"/home", true},   {"b/d", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(PassesFilter(path, c.typed), c.passes);
  }
}

// With no spans and "~" as the marker, these cases keep about a third of the columns left after
// the marker for the start. For example, 28 gives "/home/use" (9) + "~" + "projects/alpha/src"
// (18), and 10 gives 3 + 1 + 6.
TEST(PickLayout, CutsThePathInTheMiddleKeepingItsEnd) {
  struct Case {
    std::string text;
    int columns;
    std::string fitted;
  };
  const std::string path = "/home/user/projects/alpha/src";  // 29 columns
  const Case cases[] = {
      {path, 29, path},
      {path, 80, path},
      {path, 28, "/home/use~projects/alpha/src"},
      {path, 10, "/ho~ha/src"},
      {path, 4, "/~rc"},
      {path, 2, "~c"},
      {path, 1, "~"},
      {path, 0, ""},
      // Wide characters take two columns; none is cut in half.
      {"/\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e/\xe6\x96\x87\xe6\x9b\xb8", 8,
       "/~/\xe6\x96\x87\xe6\x9b\xb8"},
      {"/\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e/\xe6\x96\x87\xe6\x9b\xb8", 7,
       "/~\xe6\x96\x87\xe6\x9b\xb8"},
      // A combining mark stays with its letter, or goes with it.
      {"/abcdefe\xcc\x81", 5, "/~efe\xcc\x81"},
      {"/ab\xe6\x97\xa5\xcc\x81", 2, "~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text) + " in " + std::to_string(c.columns));
    const FittedText fitted = FitToWidth(c.text, {}, c.columns, "~");
    EXPECT_EQ(fitted.text, c.fitted);
    // The fitted text never exceeds the given columns, and std::max keeps the bound at 0 for a
    // width that is not positive.
    EXPECT_LE(TextColumns(fitted.text), std::max(c.columns, 0));
  }
}

TEST(PickLayout, HighlightsFollowTheCut) {
  const std::string path = "/home/user/projects/alpha/src";
  // The spans are byte offsets into the uncut path; FitToWidth must clip them to what survives and
  // shift them after the marker.
  const std::vector<host::TextSpan> spans = {{1, 4}, {11, 4}, {26, 3}};  // home, proj, src
  struct Case {
    int columns;
    std::string marked;
  };
  const Case cases[] = {
      {40, "/[home]/user/[proj]ects/alpha/[src]"},
      {28, "/[home]/use\xe2\x80\xa6[proj]ects/alpha/[src]"},
      {20,
       "/[home]/\xe2\x80\xa6"
       "cts/alpha/[src]"},
      {8,
       "/[h]\xe2\x80\xa6"
       "a/[src]"},
      {10, "/[ho]\xe2\x80\xa6ha/[src]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    // At 28 columns the three-byte marker fills one column, just as "~" does above.
    const FittedText fitted = FitToWidth(path, spans, c.columns, "\xe2\x80\xa6");
    EXPECT_EQ(Marked(fitted.text, fitted.highlighted), c.marked);
  }
}

TEST(PickLayout, CountsTheMatches) {
  // The singular or plural follows the total, as in "0 of 1 match". The "of" form appears when the
  // third argument is true, and the fourth adds ", searching…".
  EXPECT_EQ(CountText(1, 1, false, false), "1 match");
  EXPECT_EQ(CountText(37, 37, false, true), "37 matches, searching\xe2\x80\xa6");
  EXPECT_EQ(CountText(5, 37, true, false), "5 of 37 matches");
  EXPECT_EQ(CountText(0, 1, true, true), "0 of 1 match, searching\xe2\x80\xa6");
}

}  // namespace
