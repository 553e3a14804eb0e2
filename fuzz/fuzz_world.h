// The fuzzer's input decoded into a command line and the simulated Win32
// volumes it runs on (the tests' simulated host).
//
// The input is text, one item per line:
//   line 1        the command line, split as the Win32 start-up splits it
//                 (blanks and tabs separate; "..." groups; \" is a quote)
//   @X            a volume with drive letter X (any byte); '!' after it:
//                 not ready; '.' after it: its root lists "." and ".."
//   [>|<]*K name  an entry: each '>' descends into the last directory
//                 declared, each '<' climbs one level; K is the kind:
//                 d directory, f file, l directory that cannot be entered,
//                 u directory that can be entered but not listed, j a
//                 junction written name|target, the target the names
//                 from the volume's root, each ended by '/' but the last
//                 (a/b; nothing for the root).
//                 In the name, \xHH is the byte HH; no other '\' survives
//   =             the last directory declared (the volume's root when none
//                 is) is the current directory, its volume the current drive
//   ?             the current directory cannot be read
// Entries before the first volume line belong to volume C. A name that
// equals an earlier sibling's name without regard to case is dropped, as a
// Win32 file system cannot hold both; a volume line for a letter declared
// before goes on declaring on that volume, as there is one drive a letter.
#ifndef VTRAIL_FUZZ_FUZZ_WORLD_H_
#define VTRAIL_FUZZ_FUZZ_WORLD_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/sim_host.h"

struct FuzzWorld {
  std::vector<std::string> arguments;  // without the program name
  SimWorld world;                      // never without a volume
};

FuzzWorld DecodeWorld(const uint8_t* data, std::size_t size);

// Splits a command line into arguments as the Win32 start-up does.
std::vector<std::string> SplitCommandLine(const std::string& line);

#endif  // VTRAIL_FUZZ_FUZZ_WORLD_H_
