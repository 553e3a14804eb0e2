// --pick: the matches numbered on the console, a screen at a time, and the
// one the user chooses by key.
#ifndef VTRAIL_OUTPUT_PICK_H_
#define VTRAIL_OUTPUT_PICK_H_

// Shows the matches on the console, as many as fit one screen, each behind
// its key (1 to 9, then a to z); space shows the next screen. The chosen
// match's result script goes to standard output with status 0; Esc or q,
// or a console that cannot be read, leaves with status 1. No match at all:
// the not-found texts, as the plain command. Returns the exit status.
int PickMatch();

#endif  // VTRAIL_OUTPUT_PICK_H_
