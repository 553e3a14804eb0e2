// The host on Win32: drives, the current directory per drive and case-blind
// names come from the platform itself. Texts are in the ANSI code page,
// which the manifest makes UTF-8 wherever Windows honours it (10 1903 on).
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "host/ascii.h"
#include "host/bounded_calls_win32.h"
#include "host/console.h"
#include "host/host.h"
#include "host/read_ahead.h"
#include "host/text_win32.h"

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
const char kGuidesPlace[] = "share/doc/vtrail or beside vtrail.exe";
const char kCurrentDirectoryUnreadable[] =
    "The current directory cannot be read as a path on a drive.\n\r";

namespace {

// A drive without a medium fails quietly instead of asking the user.
const UINT errorModeSet = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);

// What ReadCurrentDirectory read last, drive letter and colon included.
char* currentDirectory;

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
std::atomic<bool> pathPassedOverForLength{false};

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

// Where the directory that `whole` leads to is, through any junction or
// link on the way.
bool IdentifyWidePath(const std::wstring& whole, DirectoryIdentity* identity) {
  if (whole.empty()) return false;
  HANDLE directory = CreateFileW(whole.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (directory == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = GetFileInformationByHandle(directory, &information) != 0;
  CloseHandle(directory);
  if (!known) return false;
  *identity = {information.dwVolumeSerialNumber,
               static_cast<uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow};
  return true;
}

// The current drive is a network drive: each of its directories is listed
// within the wait, on a thread of its own, instead of being made current.
// Known once a drive was entered; else asked when first needed.
enum class DriveKind { kUnknown, kLocal, kRemote };
DriveKind driveKind = DriveKind::kUnknown;

// A drive whose type does not come within the wait is taken for a network
// drive.
bool DriveMayHang() {
  if (driveKind == DriveKind::kUnknown) {
    const char* prefix = DrivePrefix();
    if (prefix[0] == '\0') return false;
    const std::string root = std::string(prefix) + "\\";
    auto type = std::make_shared<UINT>(DRIVE_UNKNOWN);
    const bool answered = AnswersWithinWait([type, root] { *type = GetDriveTypeA(root.c_str()); });
    driveKind = !answered || *type == DRIVE_REMOTE ? DriveKind::kRemote : DriveKind::kLocal;
  }
  return driveKind == DriveKind::kRemote;
}
CollectedListing listedWithinWait;
bool currentListedWithinWait;

// Lists the directory `whole` ("X:" and a path, as ListDirectoryAt takes
// it) within the wait, for ListCurrentDirectory to hand on. `shown` names
// it when it does not answer.
bool ListWithinWait(const std::string& whole, const std::string& shown) {
  auto listing = std::make_shared<CollectedListing>();
  auto listed = std::make_shared<bool>(false);
  if (!AnswersWithinWait([=] { *listed = ListDirectoryAt(whole.c_str(), listing.get(), nullptr); },
                         shown) ||
      !*listed)
    return false;
  std::swap(listedWithinWait, *listing);
  currentListedWithinWait = true;
  return true;
}

}  // namespace

bool MakeDriveRootCurrent(char letter) {
  char root[] = "X:\\";
  root[0] = letter;
  enteredPath = nullptr;
  enteredByWholePath = nullptr;
  currentListedWithinWait = false;
  expectedDrive[0] = '\0';
  ReadAheadForget();
  // Whether the root answers, and what kind of drive it is, is asked
  // within the wait: a network drive whose server is gone never answers.
  struct Drive {
    bool reachable = false;
    UINT type = DRIVE_UNKNOWN;
  };
  auto drive = std::make_shared<Drive>();
  const std::string rootText = root;
  if (!AnswersWithinWait(
          [drive, rootText] {
            const DWORD attributes = GetFileAttributesA(rootText.c_str());
            drive->reachable =
                attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
            if (drive->reachable) drive->type = GetDriveTypeA(rootText.c_str());
          },
          rootText)) {
    driveKind = DriveKind::kLocal;  // nothing on it is asked again
    return false;
  }
  driveKind = drive->type == DRIVE_REMOTE ? DriveKind::kRemote : DriveKind::kLocal;
  if (!drive->reachable || !SetCurrentDirectoryA(root)) return false;
  return !DriveMayHang() || ListWithinWait(std::string(root, 2), rootText);
}

// A directory is entered even where a worker has listed it: Windows lets
// a path through a directory that cannot be entered reach what lies below
// it, so only entering tells whether the search may list it. Its listing
// read ahead is handed on once it is entered, and dropped otherwise.
bool MakePathCurrent(const char* path) {
  enteredByWholePath = nullptr;
  currentListedWithinWait = false;
  ReadAheadTakeBeforeEntering(path);
  if (DriveMayHang()) {
    bool entered = false;
    if (FitsCmd(path) || longPathsAllowed)
      entered =
          ListWithinWait(DrivePrefix() + std::string(path), DrivePrefix() + std::string(path));
    else
      pathPassedOverForLength = true;
    enteredPath = entered ? path : nullptr;
    return entered;
  }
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

bool IdentifyDirectory(const char* path, DirectoryIdentity* identity) {
  const std::wstring whole = WholeWidePath(path[0] ? path : "\\", L"");
  if (!DriveMayHang()) return IdentifyWidePath(whole, identity);
  auto found = std::make_shared<std::pair<bool, DirectoryIdentity>>();
  if (!AnswersWithinWait([=] { found->first = IdentifyWidePath(whole, &found->second); },
                         DrivePrefix() + std::string(path[0] ? path : "\\")))
    return false;
  *identity = found->second;
  return found->first;
}

// The manifest makes the ANSI code page UTF-8 where Windows honours it.
bool TextIsUtf8() { return GetACP() == CP_UTF8; }

bool CanEnterPath(const char* path) {
  enteredPath = nullptr;
  enteredByWholePath = nullptr;
  currentListedWithinWait = false;
  if (DriveMayHang() && (FitsCmd(path) || longPathsAllowed)) {
    auto can = std::make_shared<bool>(false);
    const std::wstring whole = WholeWidePath(path, L"");
    return AnswersWithinWait([=] { *can = CanOpenDirectory(whole); },
                             DrivePrefix() + std::string(path)) &&
           *can;
  }
  if (FitsCmd(path)) return SetCurrentDirectoryA(path) != 0;
  if (longPathsAllowed) return CanOpenDirectory(WholeWidePath(path, L""));
  pathPassedOverForLength = true;
  return false;
}

void AllowLongPaths() { longPathsAllowed = true; }

// The cmd script changes drive on a line of its own.
const char* AbsolutePathPrefix() { return ""; }

const char* DrivePrefix() {
  if (expectedDrive[0] == '\0') {
    expectedDrive[0] = CurrentDriveLetter();
    expectedDrive[1] = ':';
  }
  return expectedDrive[0] ? expectedDrive : "";
}

// %VTRAIL_CONFIG%, or vtrail\config in %APPDATA%.
ConfigurationFile ReadConfigurationFile(std::string* name, std::string* text) {
  const char* named = std::getenv("VTRAIL_CONFIG");
  const char* appData = std::getenv("APPDATA");
  if (named && *named) {
    *name = named;
  } else if (appData && *appData) {
    *name = std::string(appData) + "\\vtrail\\config";
  } else {
    return ConfigurationFile::kNone;
  }
  HANDLE file = CreateFileA(name->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
               ? ConfigurationFile::kNone
               : ConfigurationFile::kUnreadable;
  }
  char buffer[4096];
  DWORD got = 0;
  BOOL read = FALSE;
  while ((read = ReadFile(file, buffer, sizeof(buffer), &got, nullptr)) && got > 0)
    text->append(buffer, got);
  CloseHandle(file);
  return read ? ConfigurationFile::kRead : ConfigurationFile::kUnreadable;
}

const char* ReadWholeCurrentDirectory() {
  return ReadCurrentDirectory() ? currentDirectory : nullptr;
}

bool EnterWholeDirectory(const char* whole) {
  enteredPath = nullptr;
  enteredByWholePath = nullptr;
  currentListedWithinWait = false;
  driveKind = DriveKind::kUnknown;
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
// out. Each entry goes to `sink`, or into `listing` when there is one;
// with `taken`, only those that contain it (see ListCurrentDirectory). A
// junction or link to a directory comes with where it leads, found through
// `directory`, the pattern's own directory ("" for the current one).
bool ListMatching(const wchar_t* pattern, const std::wstring& directory, ListingSink sink,
                  CollectedListing* listing, const char* taken) {
  const std::string_view fragment = taken ? taken : "";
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
    if (taken && !ascii::ContainsLowered(name, static_cast<std::size_t>(length - 1), fragment))
      continue;
    const bool isDirectory = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    DirectoryIdentity target;
    const bool isLink = isDirectory && (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                        IdentifyWidePath(directory + entry.cFileName, &target);
    const DirectoryIdentity* linkTarget = isLink ? &target : nullptr;
    if (listing)
      listing->Add(name, static_cast<std::size_t>(length - 1), isDirectory, linkTarget);
    else
      sink(name, static_cast<std::size_t>(length - 1), isDirectory, linkTarget);
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return true;
}

}  // namespace

void ListCurrentDirectory(ListingSink sink, const char* taken) {
  CountListing();
  if (ReadAheadServe(enteredPath, sink, taken)) return;
  if (currentListedWithinWait) {
    listedWithinWait.HandOn(sink, taken);
    return;
  }
  if (enteredByWholePath)
    ListMatching(WholeWidePath(enteredByWholePath, L"\\*").c_str(),
                 WholeWidePath(enteredByWholePath, L"\\"), sink, nullptr, taken);
  else
    ListMatching(L"*", L"", sink, nullptr, taken);
}

void ExpectListings(const char* const* paths, std::size_t count, const char* taken,
                    bool subdirectoriesFollow) {
  // Not on a drive, or on a network drive (a worker must never wait on one
  // for ever, since the search would wait for the worker): nothing to read
  // ahead.
  if (DrivePrefix()[0] != '\0' && !DriveMayHang())
    ReadAheadExpect(paths, count, taken, subdirectoriesFollow, expectedDrive);
}

// A worker has a current directory only in common with the search: it
// lists by the whole path, drive included.
bool ListDirectoryAt(const char* path, CollectedListing* listing, const char* taken) {
  std::wstring wide = Widened(std::string(path) + "\\*", MB_ERR_INVALID_CHARS);
  if (wide.empty()) return false;
  // Beyond MAX_PATH only the \\?\ form reaches the directory.
  if (wide.size() >= MAX_PATH) wide.insert(0, L"\\\\?\\");
  const std::wstring directory = wide.substr(0, wide.size() - 1);
  return ListMatching(wide.c_str(), directory, nullptr, listing, taken);
}

const char* PassedOverNote() {
  if (!pathPassedOverForLength) return nullptr;
  return "Directories whose paths are longer than 258 characters were passed over: cmd.exe cannot "
         "enter them.\n\r";
}

}  // namespace host
