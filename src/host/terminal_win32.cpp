// The picker's terminal on Win32: the console's input read as key events,
// and a screen buffer of its own, active while the picker is up, so that
// the user's buffer shows again untouched afterwards. The search wakes the
// picker through an event, waited for beside the console's input.
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "host/terminal.h"
#include "host/text_win32.h"

namespace host {

namespace {

HANDLE input = INVALID_HANDLE_VALUE;
HANDLE userScreen = INVALID_HANDLE_VALUE;
HANDLE pickerScreen = INVALID_HANDLE_VALUE;
HANDLE wake = nullptr;
DWORD savedInputMode = 0;
// Given back once, by the picker or by the Ctrl-Break handler's thread.
std::atomic<bool> screenOpen{false};
WORD plainAttributes = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
wchar_t highSurrogate = 0;  // the first half of a character typed

HANDLE OpenConsoleDevice(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

// UTF-16 as the ANSI code page the names and what is typed are kept in.
std::string Narrowed(const wchar_t* text, int length) {
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return "";
  std::string narrow(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, length, narrow.data(), bytes, nullptr, nullptr);
  return narrow;
}

TerminalEvent Event(KeyKind kind) { return TerminalEvent{kind, {}, 0}; }

// The key of a key press, or false for one that means nothing here (Shift
// alone, say).
bool KeyOf(const KEY_EVENT_RECORD& key, TerminalEvent* event) {
  const DWORD state = key.dwControlKeyState;
  const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  const WORD code = key.wVirtualKeyCode;
  if (alt && !ctrl && code >= '1' && code <= '9') {
    *event = {KeyKind::kAltDigit, {}, code - '0'};
    return true;
  }
  switch (code) {
    case VK_UP:
      *event = Event(KeyKind::kUp);
      return true;
    case VK_DOWN:
      *event = Event(KeyKind::kDown);
      return true;
    case VK_PRIOR:
      *event = Event(KeyKind::kPageUp);
      return true;
    case VK_NEXT:
      *event = Event(KeyKind::kPageDown);
      return true;
    case VK_HOME:
      *event = Event(KeyKind::kHome);
      return true;
    case VK_END:
      *event = Event(KeyKind::kEnd);
      return true;
    case VK_RETURN:
      *event = Event(KeyKind::kEnter);
      return true;
    case VK_ESCAPE:
      *event = Event(KeyKind::kEscape);
      return true;
    case VK_BACK:
      *event = Event(KeyKind::kBackspace);
      return true;
    default:
      break;
  }
  const wchar_t c = key.uChar.UnicodeChar;
  if (c == 0) return false;
  switch (c) {
    case 0x03:
      *event = Event(KeyKind::kInterrupt);
      return true;
    case 0x10:
      *event = Event(KeyKind::kUp);
      return true;
    case 0x0e:
      *event = Event(KeyKind::kDown);
      return true;
    case 0x15:
      *event = Event(KeyKind::kClearLine);
      return true;
    default:
      break;
  }
  if (c < 0x20 || c == 0x7f) {
    *event = Event(KeyKind::kOther);
    return true;
  }
  if (c >= 0xd800 && c <= 0xdbff) {
    highSurrogate = c;
    return false;
  }
  if (c >= 0xdc00 && c <= 0xdfff) {
    if (highSurrogate == 0) return false;
    const wchar_t pair[2] = {highSurrogate, c};
    highSurrogate = 0;
    *event = {KeyKind::kText, Narrowed(pair, 2), 0};
    return true;
  }
  *event = {KeyKind::kText, Narrowed(&c, 1), 0};
  return true;
}

}  // namespace

bool OpenPickerScreen() {
  if (input == INVALID_HANDLE_VALUE) input = OpenConsoleDevice(L"CONIN$");
  if (input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &savedInputMode)) return false;
  if (userScreen == INVALID_HANDLE_VALUE) userScreen = OpenConsoleDevice(L"CONOUT$");
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (userScreen == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(userScreen, &info))
    return false;
  plainAttributes = info.wAttributes;
  if (!wake) wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  pickerScreen =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (!wake || pickerScreen == INVALID_HANDLE_VALUE) return false;
  // As large as the window, so that nothing scrolls.
  const SHORT columns = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
  const SHORT rows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
  SetConsoleScreenBufferSize(pickerScreen, COORD{columns, rows});
  SetConsoleTextAttribute(pickerScreen, plainAttributes);
  if (!SetConsoleActiveScreenBuffer(pickerScreen)) {
    CloseHandle(pickerScreen);
    pickerScreen = INVALID_HANDLE_VALUE;
    return false;
  }
  // Keys as pressed, Ctrl-C among them, and the window's size changes.
  SetConsoleMode(input, ENABLE_WINDOW_INPUT);
  screenOpen = true;
  return true;
}

void ClosePickerScreen() {
  if (!screenOpen.exchange(false)) return;
  SetConsoleMode(input, savedInputMode);
  SetConsoleActiveScreenBuffer(userScreen);
  CloseHandle(pickerScreen);
  // One more call answered by the console: a console that draws the buffer
  // on a terminal after answering (Wine's) has drawn the user's buffer
  // again before the process can end.
  CONSOLE_SCREEN_BUFFER_INFO info;
  GetConsoleScreenBufferInfo(userScreen, &info);
  pickerScreen = INVALID_HANDLE_VALUE;
}

void PickerScreenSize(int* rows, int* columns) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(pickerScreen, &info)) {
    *rows = 24;
    *columns = 80;
    return;
  }
  *rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  *columns = info.srWindow.Right - info.srWindow.Left + 1;
  if (*rows < 1) *rows = 1;
  if (*columns < 1) *columns = 1;
}

// Each row is written whole, blanks after the text, with the attributes of
// each of its cells.
void DrawPickerScreen(const std::vector<ScreenLine>& lines, int cursorColumn) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(pickerScreen, &info)) return;
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  const WORD highlight = FOREGROUND_GREEN | FOREGROUND_INTENSITY;
  for (int row = 0; row < rows; ++row) {
    std::wstring text;
    std::vector<WORD> attributes;
    if (static_cast<std::size_t>(row) < lines.size()) {
      const ScreenLine& line = lines[static_cast<std::size_t>(row)];
      const WORD base = line.selected ? static_cast<WORD>(plainAttributes | FOREGROUND_INTENSITY)
                                      : plainAttributes;
      std::size_t at = 0;
      const auto append = [&](std::size_t from, std::size_t length, WORD attribute) {
        const std::wstring part = Widened(std::string_view(line.text).substr(from, length));
        text += part;
        attributes.insert(attributes.end(), part.size(), attribute);
      };
      for (const TextSpan& span : line.highlighted) {
        append(at, span.start - at, base);
        append(span.start, span.length, highlight);
        at = span.start + span.length;
      }
      append(at, line.text.size() - at, base);
    }
    if (text.size() < static_cast<std::size_t>(columns)) {
      attributes.insert(attributes.end(), columns - text.size(), plainAttributes);
      text.append(columns - text.size(), L' ');
    }
    const COORD where{0, static_cast<SHORT>(info.srWindow.Top + row)};
    DWORD written = 0;
    WriteConsoleOutputCharacterW(pickerScreen, text.data(), static_cast<DWORD>(text.size()), where,
                                 &written);
    WriteConsoleOutputAttribute(pickerScreen, attributes.data(),
                                static_cast<DWORD>(attributes.size()), where, &written);
  }
  SetConsoleCursorPosition(pickerScreen,
                           COORD{static_cast<SHORT>(cursorColumn), info.srWindow.Top});
}

TerminalEvent WaitForTerminalEvent(bool) {
  for (;;) {
    HANDLE waits[2] = {wake, input};
    const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (woken == WAIT_OBJECT_0) return Event(KeyKind::kNews);
    if (woken != WAIT_OBJECT_0 + 1) return Event(KeyKind::kClosed);
    INPUT_RECORD record;
    DWORD read = 0;
    if (!ReadConsoleInputW(input, &record, 1, &read)) return Event(KeyKind::kClosed);
    if (read == 0) continue;
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) return Event(KeyKind::kResize);
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    TerminalEvent event;
    if (KeyOf(record.Event.KeyEvent, &event)) return event;
  }
}

void WakePicker() { SetEvent(wake); }

}  // namespace host
