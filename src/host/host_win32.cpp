// The host on Win32: drives, the current directory per drive and case-blind
// names come from the platform itself. Texts are in the ANSI code page,
// which the manifest makes UTF-8 wherever Windows honours it (10 1903 on).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "host/host.h"
#include "host/read_ahead.h"

// The command line reaches main as typed: '*' and '?' are not expanded
// against file names (MinGW's start-up code reads this flag).
extern "C" {
int _dowildcard = 0;
}

namespace host {

const char kPathSeparator = '\\';
const bool kNamesKeepCase = false;
const ScriptDialect kScriptDialect = ScriptDialect::kCmd;
const bool kCloseProgressLineAtResult = false;
const char kPlatformName[] = "Windows x86_64";

namespace {

HANDLE console = INVALID_HANDLE_VALUE;
HANDLE output = INVALID_HANDLE_VALUE;
bool consoleIsWindow;  // the console channel is a console window, not a file
bool outputIsDevice;
bool outputIsConsole;  // standard output is the console window itself
char outputBuffer[512];
DWORD outputUsed;

char* currentDirectory;
std::string convertedScript;

bool Start() {
  // A drive without a medium fails quietly instead of asking the user.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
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
const bool started = Start();

void WriteAll(HANDLE handle, const char* bytes, DWORD length) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  while (length > 0) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes, length, &written, nullptr) || written == 0) return;
    bytes += written;
    length -= written;
  }
}

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// A text in the ANSI code page as UTF-16; empty when it is not valid there
// and `flags` holds MB_ERR_INVALID_CHARS.
std::wstring Widened(std::string_view text, DWORD flags = 0) {
  const int length = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(CP_ACP, flags, text.data(), length, nullptr, 0);
  if (units <= 0) return L"";
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_ACP, flags, text.data(), length, wide.data(), units);
  return wide;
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

// Whether the console's last text left its line open ("searching D:").
volatile bool consoleLineOpen;

// The count of listed directories on the console, written after its text
// and taken back with backspaces, so that what stays in the window is
// exactly what was written there besides it.
constexpr ULONGLONG kProgressDelay = 500;  // milliseconds
constexpr ULONGLONG kProgressInterval = 100;
struct Progress {
  bool on = false;
  ULONGLONG nextShow = 0;
  unsigned long long listed = 0;
  volatile LONG shownLength = 0;  // characters of the count on screen
};
Progress progress;

void ErasePending() {
  const LONG length = InterlockedExchange(&progress.shownLength, 0);
  if (length <= 0 || length >= 64) return;
  char erase[3 * 64];
  for (LONG i = 0; i < length; ++i) {
    erase[i] = '\b';
    erase[length + i] = ' ';
    erase[2 * length + i] = '\b';
  }
  WriteAll(console, erase, static_cast<DWORD>(3 * length));
}

void NoteListing() {
  ++progress.listed;
  if (!progress.on) return;
  const ULONGLONG now = GetTickCount64();
  if (now < progress.nextShow) return;
  progress.nextShow = now + kProgressInterval;
  char text[64];
  const int length =
      std::snprintf(text, sizeof text, " (%llu directories listed)", progress.listed);
  if (length <= 0 || length >= 64) return;
  ErasePending();
  WriteAll(console, text, static_cast<DWORD>(length));
  progress.shownLength = length;
}

// Ctrl-C or Ctrl-Break: the window is left as the console's text made it,
// its line closed, and the process ends as Windows ends one on Ctrl-C.
BOOL WINAPI OnInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  ErasePending();
  if (consoleLineOpen) WriteAll(console, "\n\r", 2);
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

// Standard output may be the same console (--list typed bare), so the
// count goes first.
void FlushOutput() {
  ErasePending();
  WriteAll(output, outputBuffer, outputUsed);
  outputUsed = 0;
}

void PutOutputByte(char c) {
  if (outputUsed == sizeof(outputBuffer)) FlushOutput();
  outputBuffer[outputUsed++] = c;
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
std::string_view ForInterpreter(const char* bytes, std::size_t length) {
  const std::string_view text(bytes, length);
  if (IsAscii(text)) return text;
  // The console keeps its code page for the run: found once.
  static UINT codePage = 0;
  if (codePage == 0) codePage = GetConsoleOutputCP();
  if (codePage == 0) codePage = ReadSystemOemCodePage();  // no console
  if (codePage == GetACP()) return text;

  const std::wstring wide = Widened(text);
  const int wideLength = static_cast<int>(wide.size());
  // Without a best fit: a look-alike byte would name another directory.
  BOOL lost = FALSE;
  const bool utf8 = codePage == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL* lostFlag = utf8 ? nullptr : &lost;
  const int converted =
      WideCharToMultiByte(codePage, flags, wide.data(), wideLength, nullptr, 0, nullptr, lostFlag);
  convertedScript.assign(static_cast<std::size_t>(converted), '\0');
  WideCharToMultiByte(codePage, flags, wide.data(), wideLength, convertedScript.data(), converted,
                      nullptr, lostFlag);
  if (converted == 0 || lost) {
    ConsoleWrite(
        "The name of the directory found cannot be written in the console's code page.\n\r");
    EndProcess(1);
  }
  return convertedScript;
}

// The path MakePathCurrent made current, as the search gave it; null when
// the current directory was set some other way.
const char* enteredPath;
// The drive the search expects to list on ("D:"), found when first needed.
char expectedDrive[3];

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// cmd.exe keeps its current directory in MAX_PATH characters, a final
// backslash and the terminator included, wherever Windows takes longer
// paths: the most its cd reaches is "X:\..." of 258 characters.
constexpr int kLongestPathForCmd = MAX_PATH - 2;

// Whether some directory was passed over for the length of its path, by
// Windows or because cmd.exe could not enter it; the console says so at
// the end, since the search goes on as if it were not there.
bool pathPassedOverForLength;

bool FitsCmd(const char* path) {
  const int units = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);  // with the NUL
  return units > 0 && 2 + (units - 1) <= kLongestPathForCmd;
}

// Set by --long-paths: the user's interpreter goes beyond cmd.exe's limit.
bool longPathsAllowed;

// The directory made current in the search's eyes alone, because Windows
// would not make a path that long the process's current directory; it is
// listed by its whole path. Null when the process's own is the one.
const char* enteredByWholePath;

// "\\?\X:<path><tail>": a path that Windows takes at any length, by
// which the search names a directory on the current drive.
std::wstring WholeWidePath(const char* path, const wchar_t* tail) {
  const std::wstring wide = Widened(path, MB_ERR_INVALID_CHARS);
  if (wide.empty()) return L"";
  const wchar_t drive[] = {static_cast<wchar_t>(CurrentDriveLetter()), L':', L'\0'};
  return L"\\\\?\\" + std::wstring(drive) + wide + tail;
}

// Whether the directory can be entered, as SetCurrentDirectory checks it:
// opened for traversal.
bool CanOpenDirectory(const std::wstring& whole) {
  if (whole.empty()) return false;
  HANDLE directory = CreateFileW(whole.c_str(), FILE_TRAVERSE | SYNCHRONIZE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (directory == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information;
  const bool isDirectory = GetFileInformationByHandle(directory, &information) &&
                           (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  CloseHandle(directory);
  return isDirectory;
}

}  // namespace

bool MakeDriveRootCurrent(char letter) {
  char root[] = "X:\\";
  root[0] = letter;
  enteredPath = nullptr;
  enteredByWholePath = nullptr;
  expectedDrive[0] = '\0';
  ReadAheadForget();
  return SetCurrentDirectoryA(root) != 0;
}

bool MakePathCurrent(const char* path) {
  enteredByWholePath = nullptr;
  bool entered = SetCurrentDirectoryA(path) != 0;
  if (!entered && GetLastError() == ERROR_FILENAME_EXCED_RANGE) {
    if (longPathsAllowed && CanOpenDirectory(WholeWidePath(path, L""))) {
      enteredByWholePath = path;
      entered = true;
    } else {
      pathPassedOverForLength = true;
    }
  }
  enteredPath = entered ? path : nullptr;
  return entered;
}

bool CanEnterPath(const char* path) {
  enteredPath = nullptr;
  enteredByWholePath = nullptr;
  if (FitsCmd(path)) return SetCurrentDirectoryA(path) != 0;
  if (longPathsAllowed) return CanOpenDirectory(WholeWidePath(path, L""));
  pathPassedOverForLength = true;
  return false;
}

void AllowLongPaths() { longPathsAllowed = true; }

// The cmd script changes drive on a line of its own.
const char* AbsolutePathPrefix() { return ""; }

const char* ReadWholeCurrentDirectory() {
  return ReadCurrentDirectory() ? currentDirectory : nullptr;
}

bool EnterWholeDirectory(const char* whole) {
  enteredPath = nullptr;
  enteredByWholePath = nullptr;
  expectedDrive[0] = '\0';
  return SetCurrentDirectoryA(whole) != 0;
}

char CurrentDriveLetter() {
  const char* current = ReadWholeCurrentDirectory();
  if (!current) return '\0';
  const char letter = current[0];
  return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 32) : letter;
}

const char* ReadCurrentDirectory() {
  DWORD room = MAX_PATH;
  for (;;) {
    std::free(currentDirectory);
    currentDirectory = static_cast<char*>(std::malloc(room));
    if (!currentDirectory) return nullptr;
    const DWORD length = GetCurrentDirectoryA(room, currentDirectory);
    if (length == 0) return nullptr;
    if (length < room) break;
    room = length;  // the size needed, terminator included
  }
  // Only the form X:\... lies on a drive; \\server\share does not.
  if (!IsDriveLetter(currentDirectory[0]) || currentDirectory[1] != ':' ||
      currentDirectory[2] != '\\')
    return nullptr;
  return currentDirectory + 2;
}

namespace {

// Listed in UTF-16 and carried into the ANSI code page here, so that a name
// the code page cannot hold is seen: the A functions would hand it over
// with '?' or a look-alike letter in place of what is missing, and a path
// made from that reaches no directory, or another one. Such a name is left
// out. Each entry goes to `sink`, or into `listing` when there is one.
bool ListMatching(const wchar_t* pattern, ListingSink sink, CollectedListing* listing) {
  WIN32_FIND_DATAW entry;
  // The basic form leaves out the short names, which nothing here reads.
  HANDLE find = FindFirstFileExW(pattern, FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                 FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return false;
  const bool utf8 = GetACP() == CP_UTF8;
  char name[MAX_PATH * 4];
  do {
    BOOL lost = FALSE;
    const int length = WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, entry.cFileName,
                                           -1, name, sizeof(name), nullptr, utf8 ? nullptr : &lost);
    if (length == 0 || lost) continue;
    const bool isDirectory = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (listing)
      listing->Add(name, static_cast<std::size_t>(length - 1), isDirectory);
    else
      sink(name, static_cast<std::size_t>(length - 1), isDirectory);
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return true;
}

DWORD WINAPI RunThread(void* routine) {
  reinterpret_cast<void (*)()>(routine)();
  return 0;
}

}  // namespace

void ListCurrentDirectory(ListingSink sink) {
  NoteListing();
  if (ReadAheadServe(enteredPath, sink)) return;
  if (enteredByWholePath)
    ListMatching(WholeWidePath(enteredByWholePath, L"\\*").c_str(), sink, nullptr);
  else
    ListMatching(L"*", sink, nullptr);
}

void ExpectListings(const char* const* paths, std::size_t count, bool subdirectoriesFollow) {
  if (expectedDrive[0] == '\0') {
    expectedDrive[0] = CurrentDriveLetter();
    expectedDrive[1] = ':';
    if (expectedDrive[0] == '\0') return;  // not on a drive: nothing to read ahead
  }
  ReadAheadExpect(paths, count, subdirectoriesFollow, expectedDrive);
}

// A worker has a current directory only in common with the search: it
// lists by the whole path, drive included.
bool ListDirectoryAt(const char* path, CollectedListing* listing) {
  std::wstring wide = Widened(std::string(path) + "\\*", MB_ERR_INVALID_CHARS);
  if (wide.empty()) return false;
  // Beyond MAX_PATH only the \\?\ form reaches the directory.
  if (wide.size() >= MAX_PATH) wide.insert(0, L"\\\\?\\");
  return ListMatching(wide.c_str(), nullptr, listing);
}

// Listings that find their directories in memory take some microseconds
// each; more than forty on average means the disk is being waited for.
bool ListingsWaited(int listings) {
  static LARGE_INTEGER last{};
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  const bool waited =
      last.QuadPart != 0 && (now.QuadPart - last.QuadPart) * 1'000'000 >=
                                static_cast<LONGLONG>(listings) * 40 * frequency.QuadPart;
  last = now;
  return waited;
}

bool StartWorkerThread(void (*run)()) {
  HANDLE thread = CreateThread(nullptr, 256 * 1024, RunThread, reinterpret_cast<void*>(run),
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread) return false;
  CloseHandle(thread);
  return true;
}

void ConsoleWrite(const char* text) {
  ErasePending();
  const std::size_t length = std::strlen(text);
  WriteForTheEyes(console, consoleIsWindow, text, length);
  if (length > 0) consoleLineOpen = text[length - 1] != '\n' && text[length - 1] != '\r';
}

void ShowProgress() {
  if (!consoleIsWindow) return;
  progress.nextShow = GetTickCount64() + kProgressDelay;
  progress.on = true;
  SetConsoleCtrlHandler(OnInterrupt, TRUE);
}

int ConsoleRows() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(console, &info)) return 24;
  return info.srWindow.Bottom - info.srWindow.Top + 1;
}

// One key press from the console's own input, neither echoed nor taken
// as a line; Ctrl-C arrives as a key.
int ReadConsoleKey() {
  HANDLE input =
      CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) return -1;
  DWORD saved = 0;
  const bool isConsole = GetConsoleMode(input, &saved) != 0;
  if (isConsole) SetConsoleMode(input, 0);
  int key = -1;
  for (;;) {
    INPUT_RECORD record;
    DWORD read = 0;
    if (!ReadConsoleInputA(input, &record, 1, &read) || read == 0) break;
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const auto byte = static_cast<unsigned char>(record.Event.KeyEvent.uChar.AsciiChar);
    if (byte == 0) continue;  // a key that types nothing, such as Shift
    key = byte;
    break;
  }
  if (isConsole) SetConsoleMode(input, saved);
  CloseHandle(input);
  return key;
}

// Text mode: every LF goes out as CR LF. A file or pipe gets the bytes in
// blocks of 512; a console gets them at once, and a console window gets
// them as it shows every name, since no interpreter reads them there. Each
// call carries whole characters: the script is written in one piece.
void WriteStandardOutput(const char* bytes, std::size_t length) {
  if (outputIsConsole) {
    ErasePending();
    std::string lines;
    for (std::size_t i = 0; i < length; ++i) {
      if (bytes[i] == '\n') lines += '\r';
      lines += bytes[i];
    }
    WriteForTheEyes(output, true, lines.data(), lines.size());
    return;
  }
  const std::string_view text = ForInterpreter(bytes, length);
  for (const char c : text) {
    if (c == '\n') PutOutputByte('\r');
    PutOutputByte(c);
  }
  if (outputIsDevice) FlushOutput();
}

void EndProcess(int status) {
  FlushOutput();
  if (pathPassedOverForLength) {
    if (consoleLineOpen) ConsoleWrite("\n\r");
    ConsoleWrite(
        "Directories whose paths are longer than 258 characters were passed over: cmd.exe cannot "
        "enter them.\n\r");
  }
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace host
