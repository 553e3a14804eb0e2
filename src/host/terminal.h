// The picker's screen and keys on the terminal the user types at
// (/dev/tty on POSIX; the console window on Win32): a screen of its own
// while the picker is up, keys as they are pressed, and the wake-ups of the
// search that goes on beside it. terminal_posix.cpp and terminal_win32.cpp
// implement it.
#ifndef VTRAIL_HOST_TERMINAL_H_
#define VTRAIL_HOST_TERMINAL_H_

#include <cstddef>
#include <string>
#include <vector>

namespace host {

// A part of a screen line drawn highlighted, in bytes of its text.
struct TextSpan {
  std::size_t start;
  std::size_t length;
};

// One line of the picker's screen: text already safe to show and no wider
// than the screen.
struct ScreenLine {
  std::string text;
  std::vector<TextSpan> highlighted;
  bool selected = false;
};

enum class KeyKind {
  kText,  // `text` holds what was typed: one character, UTF-8
  kUp,    // Up, Ctrl-P
  kDown,  // Down, Ctrl-N
  kPageUp,
  kPageDown,
  kHome,
  kEnd,
  kEnter,
  kEscape,
  kBackspace,
  kClearLine,  // Ctrl-U
  kInterrupt,  // Ctrl-C
  kAltDigit,   // Alt-1 to Alt-9; `digit` says which
  kResize,     // the screen changed its size
  kNews,       // the search woke the picker (WakePicker)
  kClosed,     // the terminal cannot be read any more
  kOther,      // a key the picker has no use for
};

struct TerminalEvent {
  KeyKind kind = KeyKind::kOther;
  std::string text;
  int digit = 0;
};

// Takes the terminal for the picker: keys as pressed, unechoed, Ctrl-C a
// key; a screen of its own (the alternate screen, a screen buffer on
// Win32), so that what was on the terminal is there again afterwards.
// False when there is no terminal to pick on; nothing was changed then.
bool OpenPickerScreen();

// Gives the terminal back as it was. Safe to call when it was not taken.
void ClosePickerScreen();

// The size of the picker's screen, at least one row and one column.
void PickerScreenSize(int* rows, int* columns);

// Whether highlighting may use colour: not where NO_COLOR is set or
// TERM is dumb.
bool PickerColours();

// Draws the lines from the top of the screen, erasing the rest, and leaves
// the cursor on the first line after `cursorColumn` columns.
void DrawPickerScreen(const std::vector<ScreenLine>& lines, int cursorColumn);

// Waits for the next key, resize or wake-up. While `searching`, a wake-up
// may still come: the simulated host waits for it before it hands on a
// key, so that what a test sees never depends on timing.
TerminalEvent WaitForTerminalEvent(bool searching);

// Wakes WaitForTerminalEvent with kNews; from any thread.
void WakePicker();

}  // namespace host

#endif  // VTRAIL_HOST_TERMINAL_H_
