// Simulated Win32 volumes for the fuzzer, decoded from the fuzzer's bytes,
// with the case-blind path resolution that both the fuzz host and the
// expected outcome use.
//
// The input is text, one item per line:
//   line 1        the command line, split as the Win32 start-up splits it
//                 (blanks and tabs separate; "..." groups; \" is a quote)
//   @X            a volume with drive letter X (any byte); '!' after it:
//                 not ready; '.' after it: its root lists "." and ".."
//   [>|<]*K name  an entry: each '>' descends into the last directory
//                 declared, each '<' climbs one level; K is the kind:
//                 d directory, f file, l directory that cannot be entered,
//                 u directory that can be entered but not listed.
//                 In the name, \xHH is the byte HH; no other '\' survives
//   =             the last directory declared (the volume's root when none
//                 is) is the current directory, its volume the current drive
//   ?             the current directory cannot be read
// Entries before the first volume line belong to volume C. A name that
// equals an earlier sibling's name without regard to case is dropped, as a
// Win32 file system cannot hold both.
#ifndef VTRAIL_FUZZ_FUZZ_WORLD_H_
#define VTRAIL_FUZZ_FUZZ_WORLD_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FuzzEntry {
  std::string name;
  bool isDirectory = true;
  bool canEnter = true;
  bool canList = true;
  std::vector<FuzzEntry> children;  // in listing order
};

struct FuzzVolume {
  char letter = 'C';
  bool ready = true;
  bool rootHasDotEntries = false;
  std::vector<FuzzEntry> rootEntries;  // in listing order
};

struct FuzzWorld {
  std::vector<std::string> arguments;  // without the program name
  std::vector<FuzzVolume> volumes;     // never empty
  std::size_t currentVolume = 0;
  // The current directory as the platform reports it: "\\" or "\\Abc\\De".
  std::string currentDirectory = "\\";
  bool currentDirectoryUnreadable = false;
};

FuzzWorld DecodeWorld(const uint8_t* data, std::size_t size);

// Splits a command line into arguments as the Win32 start-up does.
std::vector<std::string> SplitCommandLine(const std::string& line);

// Equality blind to the case of A to Z only.
bool EqualIgnoringCase(const char* a, std::size_t aLength, const char* b, std::size_t bLength);

// The first volume whose letter equals `letter` without regard to case.
const FuzzVolume* FindVolume(const FuzzWorld& world, char letter);

// What a directory change to `path` (drive-less, starting with '\\')
// reaches on `volume`: the directory's entries and the directory itself
// (null for the root). Components resolve case-blind to the first
// directory of that name. False when some component does not resolve.
struct Resolved {
  const std::vector<FuzzEntry>* entries;
  const FuzzEntry* directory;
};
bool ResolvePath(const FuzzVolume& volume, const std::string& path, Resolved* resolved);

#endif  // VTRAIL_FUZZ_FUZZ_WORLD_H_
