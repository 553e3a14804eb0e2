// --pick: the matches numbered on the console, a screen at a time, and the
// one the user chooses by key.
#ifndef VTRAIL_OUTPUT_PICK_H_
#define VTRAIL_OUTPUT_PICK_H_

#include <cstdint>
#include <string>

// The match the user chose: its number in the order of matches (1 for the
// first), its result script and its whole path.
struct PickedMatch {
  uint64_t number = 0;
  std::string script;
  std::string landed;
};

// Shows the matches on the console, as many as fit one screen, each behind
// its key (1 to 9, then a to z); space shows the next screen. Status 0
// with the chosen match in `picked`, which is not written yet; Esc or q,
// or a console that cannot be read, leaves with status 1. No match at all:
// the not-found texts, as the plain command. Returns the exit status.
int PickMatch(PickedMatch* picked);

#endif  // VTRAIL_OUTPUT_PICK_H_
