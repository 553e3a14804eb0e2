// What the command must do on a FuzzWorld, worked out independently of the
// search code: a plain recursive depth-first search over the simulated
// volumes that ranks each listing by the one-at-a-time insertion rule.
#ifndef VTRAIL_FUZZ_EXPECTED_RUN_H_
#define VTRAIL_FUZZ_EXPECTED_RUN_H_

#include "fuzz/fuzz_world.h"
#include "tests/support/sim_host.h"

struct ExpectedRun {
  RunResult run;
  // The usage banner: its first two lines are the program's own wording,
  // so only its last two are given in run.console.
  bool banner = false;
  // Options that change what is written (--list, --pick, ...) are checked
  // by their own tests; here only the plain command is worked out.
  bool modelled = true;
};

ExpectedRun WorkOutExpectedRun(const FuzzWorld& input);

#endif  // VTRAIL_FUZZ_EXPECTED_RUN_H_
