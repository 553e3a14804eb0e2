// The console on Win32: the console's own output device (CONOUT$), or
// standard error without one; standard output in text mode and in the code
// page the user's interpreter reads.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "host/console.h"
#include "host/console_device.h"
#include "host/terminal.h"
#include "host/text_win32.h"

namespace host {

namespace {

HANDLE console = INVALID_HANDLE_VALUE;
HANDLE output = INVALID_HANDLE_VALUE;
bool consoleIsWindow;  // the console channel is a console window, not a file
bool outputIsDevice;
bool outputIsConsole;  // standard output is the console window itself
void (*closeLineAtInterrupt)(int echoed);

bool OpenConsole() {
  console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) console = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  consoleIsWindow = GetConsoleMode(console, &mode);
  output = GetStdHandle(STD_OUTPUT_HANDLE);
  outputIsDevice =
      output != nullptr && output != INVALID_HANDLE_VALUE && GetFileType(output) == FILE_TYPE_CHAR;
  outputIsConsole = outputIsDevice && GetConsoleMode(output, &mode);
  return true;
}
const bool consoleOpened = OpenConsole();

// Returns ERROR_SUCCESS, or the error of the write that failed.
DWORD WriteAll(HANDLE handle, const char* bytes, DWORD length) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return ERROR_SUCCESS;
  while (length > 0) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes, length, &written, nullptr)) return GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    bytes += written;
    length -= written;
  }
  return ERROR_SUCCESS;
}

// Text for the eyes: a console window shows UTF-16 as it is, whatever its
// code page, so a name with a byte from 128 up goes out that way there.
void WriteForTheEyes(HANDLE handle, bool isWindow, const char* bytes, std::size_t length) {
  if (!isWindow || IsAscii({bytes, length})) {
    WriteAll(handle, bytes, static_cast<DWORD>(length));
    return;
  }
  const std::wstring wide = Widened({bytes, length});
  for (DWORD at = 0, written = 0; at < wide.size(); at += written) {
    if (!WriteConsoleW(handle, wide.data() + at, static_cast<DWORD>(wide.size() - at), &written,
                       nullptr) ||
        written == 0)
      return;
  }
}

// Ctrl-C or Ctrl-Break: the process ends as Windows ends one on Ctrl-C,
// the user's screen buffer shown again if the picker had one up (Ctrl-Break
// comes as a signal even then).
BOOL WINAPI OnInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  ClosePickerScreen();
  closeLineAtInterrupt(0);
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

// The OEM code page of the system, which cmd.exe reads a batch file in when
// it has no console. GetOEMCP() cannot tell: the manifest makes it UTF-8
// for this process alone. The registry holds the system's own.
UINT ReadSystemOemCodePage() {
  char value[16] = {};
  DWORD size = sizeof(value) - 1;
  if (RegGetValueA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage", "OEMCP",
                   RRF_RT_REG_SZ, nullptr, value, &size) == ERROR_SUCCESS) {
    const UINT codePage = static_cast<UINT>(std::strtoul(value, nullptr, 10));
    if (IsValidCodePage(codePage)) return codePage;
  }
  return GetOEMCP();
}

// cmd.exe reads a batch file in the console's output code page (the OEM
// one unless chcp picked another; v.cmd picks UTF-8), while names arrive in
// the ANSI code page: a name with a byte from 128 up must be carried across,
// or the cd would look for another name. A name that the console's code
// page cannot hold cannot be written for cmd at all.
bool InInterpreterCodePage(std::string_view text, std::string* converted) {
  converted->assign(text);
  if (IsAscii(text)) return true;
  // The console keeps its code page for the run: found once.
  static UINT codePage = 0;
  if (codePage == 0) codePage = GetConsoleOutputCP();
  if (codePage == 0) codePage = ReadSystemOemCodePage();  // no console
  if (codePage == GetACP()) return true;

  const std::wstring wide = Widened(text);
  const int wideLength = static_cast<int>(wide.size());
  // Without a best fit: a look-alike byte would name another directory.
  BOOL lost = FALSE;
  const bool utf8 = codePage == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL* lostFlag = utf8 ? nullptr : &lost;
  const int length =
      WideCharToMultiByte(codePage, flags, wide.data(), wideLength, nullptr, 0, nullptr, lostFlag);
  converted->assign(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(codePage, flags, wide.data(), wideLength, converted->data(), length, nullptr,
                      lostFlag);
  if (length == 0 || lost) {
    ConsoleWrite(
        "The name of the directory found cannot be written in the console's code page.\n\r");
    return false;
  }
  return true;
}

}  // namespace

namespace device {

void WriteConsoleBytes(const char* bytes, std::size_t length) {
  WriteForTheEyes(console, consoleIsWindow, bytes, length);
}

bool ConsoleIsInteractive() { return consoleIsWindow; }

uint64_t Milliseconds() { return GetTickCount64(); }

void CatchInterrupt(void (*closeLine)(int echoed)) {
  if (!consoleIsWindow) return;
  closeLineAtInterrupt = closeLine;
  SetConsoleCtrlHandler(OnInterrupt, TRUE);
}

// Text mode: every LF goes out as CR LF. A console window gets the bytes as
// it shows every name, since no interpreter reads them there.
bool ForInterpreter(std::string_view text, std::string_view* prepared) {
  static std::string converted, lines;
  if (!outputIsConsole && !InInterpreterCodePage(text, &converted)) return false;
  const std::string_view from = outputIsConsole ? text : converted;
  lines.clear();
  for (const char c : from) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  *prepared = lines;
  return true;
}

// A file or pipe gets the bytes in blocks of 512; a console at once.
bool OutputWrittenThrough() { return outputIsDevice; }

bool WriteOutputBytes(const char* bytes, std::size_t length, const char** reason) {
  if (outputIsConsole) {
    WriteForTheEyes(output, true, bytes, length);
    return true;
  }
  const DWORD error = WriteAll(output, bytes, static_cast<DWORD>(length));
  // A reader that has gone is no failure, as on POSIX.
  if (error == ERROR_SUCCESS || error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA) return true;
  static char text[256];
  if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                     text, sizeof(text), nullptr) == 0)
    std::snprintf(text, sizeof(text), "error %lu", static_cast<unsigned long>(error));
  // The system's text ends in a period and a line end, which the message
  // adds itself.
  std::size_t end = std::strlen(text);
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r' || text[end - 1] == '.')) --end;
  text[end] = '\0';
  *reason = text;
  return false;
}

bool OutputIsTerminal() { return outputIsConsole; }

void Exit(int status) { ExitProcess(static_cast<UINT>(status)); }

void ExitInterrupted() { ExitProcess(STATUS_CONTROL_C_EXIT); }

}  // namespace device

}  // namespace host
