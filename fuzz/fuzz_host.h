// The host for the fuzzer: the simulated Win32 volumes of a FuzzWorld,
// in the fuzzer's own process. Ending the process hands control back to
// RunInProcess instead.
#ifndef VTRAIL_FUZZ_FUZZ_HOST_H_
#define VTRAIL_FUZZ_FUZZ_HOST_H_

#include <string>
#include <vector>

#include "fuzz/fuzz_world.h"

struct FuzzRun {
  int status = -1;
  std::string console;
  std::string output;  // after text mode: each LF arrives as CR LF
  // Each directory listed, in order: its drive letter, ':' and the path it
  // was entered by ("X:\\" for a root).
  std::vector<std::string> listings;
};

// Runs the whole command on `world` with its arguments and returns what
// the process would have left behind.
FuzzRun RunInProcess(const FuzzWorld& world);

#endif  // VTRAIL_FUZZ_FUZZ_HOST_H_
