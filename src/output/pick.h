// --pick: the matches on the terminal as the search finds them, narrowed
// by what the user types, and the one chosen with the arrows and Enter.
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

// Finds the first match as the plain command does (the not-found texts and
// status 1 when there is none), then shows the matches on a screen of
// their own while the search goes on finding the rest. Up, Down, PgUp,
// PgDn, Home and End move; typing narrows the list to the paths holding
// every word typed; Enter or Alt-1 to Alt-9 choose; Esc leaves with status
// 1 and Ctrl-C ends the process as interrupted, both with the terminal as
// it was. Status 0 with the chosen match in `picked`, not written yet.
int PickMatch(PickedMatch* picked);

#endif  // VTRAIL_OUTPUT_PICK_H_
