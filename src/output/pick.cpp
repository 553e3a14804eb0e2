// The picker runs on the main thread and the search on one of its own, so
// that keys are answered however long the search takes between matches.
// The search hands each match over under a lock and wakes the picker; the
// picker draws from its own copy. When the user has chosen, the process
// ends without waiting for the search.
#include "output/pick.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "host/console.h"
#include "host/host.h"
#include "host/read_ahead.h"
#include "host/shown_text.h"
#include "host/terminal.h"
#include "output/pick_layout.h"
#include "output/report.h"
#include "output/result_script.h"
#include "search/search_driver.h"
#include "search/search_state.h"

namespace {

struct FoundMatch {
  std::string landed;
  std::string script;
};

// What the search thread hands over: the matches since the picker last
// took them, and whether the search has ended.
struct Handover {
  std::mutex lock;
  std::vector<FoundMatch> matches;
  bool ended = false;
};
Handover handover;

void TakeMatch() {
  FoundMatch match{WholeMatchPath(), MatchScript()};
  std::lock_guard<std::mutex> hold(handover.lock);
  handover.matches.push_back(std::move(match));
}

void SearchOn() {
  while (FindNextMatch()) {
    TakeMatch();
    host::WakePicker();
  }
  {
    std::lock_guard<std::mutex> hold(handover.lock);
    handover.ended = true;
  }
  host::WakePicker();
}

struct Picker {
  std::vector<FoundMatch> matches;   // in the search's order
  std::vector<std::string> shown;    // each match's path as the screen shows it
  std::vector<std::size_t> passing;  // the matches that pass what was typed
  std::string typed;
  std::size_t selected = 0;  // in passing
  std::size_t top = 0;       // the first line of passing on the screen
  bool searching = true;
  int rows = 0;
  int columns = 0;
  // The command line's fragments, copied before the search thread starts:
  // the search lower-cases them in place.
  std::vector<std::string> fragments;
  bool colours = false;
};
Picker picker;

std::size_t ListRows() {
  return static_cast<std::size_t>(picker.rows >= 3 ? picker.rows - 2 : picker.rows);
}

void TakeHandedOver() {
  std::vector<FoundMatch> arrived;
  {
    std::lock_guard<std::mutex> hold(handover.lock);
    arrived.swap(handover.matches);
    picker.searching = !handover.ended;
  }
  for (FoundMatch& match : arrived) {
    picker.shown.push_back(ShownSafely(match.landed));
    if (PassesFilter(picker.shown.back(), picker.typed))
      picker.passing.push_back(picker.matches.size());
    picker.matches.push_back(std::move(match));
  }
}

void Refilter() {
  picker.passing.clear();
  for (std::size_t i = 0; i < picker.matches.size(); ++i)
    if (PassesFilter(picker.shown[i], picker.typed)) picker.passing.push_back(i);
  picker.selected = 0;
  picker.top = 0;
}

void MoveSelection(std::ptrdiff_t by) {
  if (picker.passing.empty()) return;
  const auto last = static_cast<std::ptrdiff_t>(picker.passing.size()) - 1;
  const std::ptrdiff_t to =
      std::clamp(static_cast<std::ptrdiff_t>(picker.selected) + by, std::ptrdiff_t{0}, last);
  picker.selected = static_cast<std::size_t>(to);
}

host::ScreenLine MatchLine(std::size_t match, bool selected) {
  const std::string& landed = picker.matches[match].landed;
  std::vector<host::TextSpan> spans;
  if (picker.colours) {
    std::vector<std::size_t> starts;
    ShownSafely(landed, &starts);
    for (const host::TextSpan& span : MatchedSpans(landed, host::kPathSeparator, picker.fragments))
      spans.push_back({starts[span.start], starts[span.start + span.length] - starts[span.start]});
  }
  const char* ellipsis = host::TextIsUtf8() ? "\xe2\x80\xa6" : "~";
  FittedText fitted = FitToWidth(picker.shown[match], spans, picker.columns - 2, ellipsis);
  host::ScreenLine line;
  line.text = (selected ? "> " : "  ") + fitted.text;
  for (host::TextSpan& span : fitted.highlighted)
    line.highlighted.push_back({span.start + 2, span.length});
  line.selected = selected && picker.colours;
  return line;
}

void Draw() {
  host::PickerScreenSize(&picker.rows, &picker.columns);
  const std::size_t listRows = ListRows();
  if (picker.selected < picker.top) picker.top = picker.selected;
  if (picker.selected >= picker.top + listRows) picker.top = picker.selected + 1 - listRows;
  std::vector<host::ScreenLine> lines;
  int cursorColumn = 0;
  if (picker.rows >= 3) {
    const FittedText prompt = FitToWidth(picker.typed, {}, picker.columns - 3, "");
    lines.push_back({"> " + prompt.text, {}, false});
    cursorColumn = std::min(2 + TextColumns(prompt.text), picker.columns - 1);
    const std::string count = CountText(picker.passing.size(), picker.matches.size(),
                                        !picker.typed.empty(), picker.searching);
    lines.push_back({FitToWidth(count, {}, picker.columns, "").text, {}, false});
  }
  for (std::size_t i = picker.top; i < picker.passing.size() && i < picker.top + listRows; ++i)
    lines.push_back(MatchLine(picker.passing[i], i == picker.selected));
  host::DrawPickerScreen(lines, cursorColumn);
}

// Removes the last character typed.
void EraseTyped() {
  if (picker.typed.empty()) return;
  std::size_t end = picker.typed.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(picker.typed[end]) & 0xc0) == 0x80) --end;
  picker.typed.resize(end);
}

int Chosen(std::size_t passingIndex, PickedMatch* picked) {
  const std::size_t match = picker.passing[passingIndex];
  *picked = {match + 1, picker.matches[match].script, picker.matches[match].landed};
  host::ClosePickerScreen();
  return 0;
}

}  // namespace

int PickMatch(PickedMatch* picked) {
  picker = Picker{};
  {
    std::lock_guard<std::mutex> hold(handover.lock);
    handover.matches.clear();
    handover.ended = false;
  }
  if (!FindNextMatch()) return ReportNotFound();
  if (!host::OpenPickerScreen()) {
    CloseProgressLine();
    host::ConsoleWrite("There is no terminal to pick on.\n\r");
    return 1;
  }
  // From here on the search is on a thread of its own, and the console
  // belongs to the picker: the search says nothing there.
  host::StopProgress();
  search.quiet = true;
  for (int i = search.firstPatternIndex; i < search.argCount; ++i)
    picker.fragments.emplace_back(search.args[i]);
  picker.colours = host::PickerColours();
  TakeMatch();
  if (!host::StartWorkerThread(SearchOn)) SearchOn();

  for (;;) {
    TakeHandedOver();
    Draw();
    const host::TerminalEvent event = host::WaitForTerminalEvent(picker.searching);
    switch (event.kind) {
      case host::KeyKind::kUp:
        MoveSelection(-1);
        break;
      case host::KeyKind::kDown:
        MoveSelection(1);
        break;
      case host::KeyKind::kPageUp:
        MoveSelection(-static_cast<std::ptrdiff_t>(ListRows()));
        break;
      case host::KeyKind::kPageDown:
        MoveSelection(static_cast<std::ptrdiff_t>(ListRows()));
        break;
      case host::KeyKind::kHome:
        picker.selected = 0;
        break;
      case host::KeyKind::kEnd:
        picker.selected = picker.passing.empty() ? 0 : picker.passing.size() - 1;
        break;
      case host::KeyKind::kEnter:
        if (!picker.passing.empty()) return Chosen(picker.selected, picked);
        break;
      case host::KeyKind::kAltDigit: {
        const std::size_t line = picker.top + static_cast<std::size_t>(event.digit) - 1;
        if (line < picker.passing.size() && line < picker.top + ListRows())
          return Chosen(line, picked);
        break;
      }
      case host::KeyKind::kText:
        picker.typed += event.text;
        Refilter();
        break;
      case host::KeyKind::kBackspace:
        EraseTyped();
        Refilter();
        break;
      case host::KeyKind::kClearLine:
        picker.typed.clear();
        Refilter();
        break;
      case host::KeyKind::kEscape:
      case host::KeyKind::kClosed:
        host::ClosePickerScreen();
        CloseProgressLine();
        return 1;
      case host::KeyKind::kInterrupt:
        host::ClosePickerScreen();
        host::EndAsInterrupted();
      case host::KeyKind::kResize:
      case host::KeyKind::kNews:
      case host::KeyKind::kOther:
        break;
    }
  }
}
