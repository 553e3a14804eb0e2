// The directory services the search needs from its platform, and the
// platform's facts. Each platform has one implementation (host_posix.cpp,
// host_win32.cpp), chosen at link time; the tests link a simulated Win32
// host instead. The console and standard output are in console.h.
#ifndef VTRAIL_HOST_HOST_H_
#define VTRAIL_HOST_HOST_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// How the result script is written for the user's interpreter.
enum class ScriptDialect { kCmd, kSh };

// The separator between path components ('\\' on Win32, '/' on POSIX).
extern const char kPathSeparator;
// Whether directory names must be reproduced exactly as listed. A platform
// that resolves names without regard to case gets lower-cased paths.
extern const bool kNamesKeepCase;
extern const ScriptDialect kScriptDialect;
// Whether a console line that drive progress left open is closed when a
// result is written: cmd starts its prompt on a line of its own, POSIX
// shells go on where the cursor stands.
extern const bool kCloseProgressLineAtResult;
// The platform the program was built for, as --version names it.
extern const char kPlatformName[];
// Where the guides are, as the usage banner names them.
extern const char kGuidesPlace[];
// What a start-here search says when it cannot read the current directory.
extern const char kCurrentDirectoryUnreadable[];

// Makes the root of drive `letter` the current directory and the drive the
// current drive. False when the drive has no root that can be entered.
bool MakeDriveRootCurrent(char letter);

// Makes `path` (absolute on the current drive, no drive letter) current,
// for ListCurrentDirectory to list. False when it cannot be entered; the
// current directory is then unchanged. Where nothing below a directory that
// cannot be entered can be reached (POSIX), one that can be read but not
// entered may count as entered: whatever the search takes from it is made
// current, or checked with CanEnterPath, by its own path.
bool MakePathCurrent(const char* path);

// Whether the user's interpreter can make `path` (absolute on the current
// drive) current by its whole path, as it will when it runs the result
// script. May leave the process in that directory.
bool CanEnterPath(const char* path);

// The user's interpreter enters paths of any length (--long-paths, which
// v.ps1 passes for PowerShell 7): where cmd.exe would set a limit, the
// search goes beyond it. Nothing changes where there is no such limit.
void AllowLongPaths();

// Text that names the current drive's root from anywhere, for a script that
// must carry the whole path: "/mnt/e" after drive E was entered on POSIX,
// empty where the script has a drive line of its own or no drive was entered.
const char* AbsolutePathPrefix();

// What goes in front of a path on the current drive to name it whole, as
// the configuration's patterns see it: "D:" on Win32, "/mnt/d" after
// drive D was entered on POSIX, else "".
const char* DrivePrefix();

// The configuration file: its name and text. kNone when there is none
// (nothing to say then), kUnreadable when it is there but cannot be read.
enum class ConfigurationFile { kNone, kRead, kUnreadable };
ConfigurationFile ReadConfigurationFile(std::string* name, std::string* text);

// The current directory as a path on its drive, without drive letter and
// colon (\abc\de, or a lone separator at a root). Null when it cannot be
// read or does not lie on a drive (a network path).
const char* ReadCurrentDirectory();

// The current directory whole, drive letter and colon included where the
// platform has drives ("D:\\abc"; POSIX: as ReadCurrentDirectory). Null
// when it cannot be read.
const char* ReadWholeCurrentDirectory();

// Makes a directory that ReadWholeCurrentDirectory gave current again,
// drive included, so that ReadCurrentDirectory then gives it as it was.
bool EnterWholeDirectory(const char* whole);

// The letter of the current drive ('\0' where the platform has none).
char CurrentDriveLetter();

// Whether names are text in UTF-8, as the terminal shows them.
bool TextIsUtf8();

// Where a directory is: its volume (device) and its number there. Two
// paths that lead to the same directory have the same identity.
struct DirectoryIdentity {
  uint64_t volume;
  uint64_t file;
};

inline bool operator==(const DirectoryIdentity& a, const DirectoryIdentity& b) {
  return a.volume == b.volume && a.file == b.file;
}

// Receives one entry of a listing: its name (length bytes, NUL-terminated),
// whether it is a directory or a link to one, and for a link (a symbolic
// link, a junction) where it leads. A plain subdirectory, which cannot
// lead back to a directory above it, comes without an identity (null); so
// may a link whose target the listing could not tell.
using ListingSink = void (*)(const char* name, std::size_t length, bool isDirectory,
                             const DirectoryIdentity* linkTarget);

// Where the directory at `path` (as MakePathCurrent takes it; "" for the
// root of the current drive) is, following links. False when it cannot be
// told.
bool IdentifyDirectory(const char* path, DirectoryIdentity* identity);

// Lists the current directory in the order NTFS gives: on Win32 every entry
// as the file system lists it, "." and ".." possibly among them; on POSIX
// the subdirectories alone, sorted the way NTFS sorts a directory. A
// directory that cannot be read lists nothing. With `taken` (not null), the
// lower-cased abbreviation the search matches the names against, a name
// that does not contain it (A to Z read as a to z) may be left out, and
// where a link leads is then not asked: the search takes no such name.
void ListCurrentDirectory(ListingSink sink, const char* taken);

// The directories the search will list next, in the order it will come to
// them: the ranked candidates of a level above the last. `taken` is what
// their listings are matched against, as ListCurrentDirectory takes it
// (null at a # level); `subdirectoriesFollow` says whether the search lists
// their matching subdirectories too (the level below them is not the
// last). The paths are as MakePathCurrent takes them. The search tries to
// make each one current, in order, before it uses any path it gives later;
// once it has tried one of them (or one given earlier), the paths given
// after that one's call may be gone. When one of these very pointers is made current and listed,
// the listing may have been read in the background meanwhile; what the
// listing holds is the same either way.
void ExpectListings(const char* const* paths, std::size_t count, const char* taken,
                    bool subdirectoriesFollow);

// The note the console gets at the end of the run about what the search
// passed over that the user should know of; null when there is none.
const char* PassedOverNote();

}  // namespace host

#endif  // VTRAIL_HOST_HOST_H_
