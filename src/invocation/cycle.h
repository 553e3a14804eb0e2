// Cycling: a wrapper that runs the same command line again in the
// directory the last run led to gets the next match, and after the last
// one the first again. The wrapper keeps only the state that each run
// hands back, as one word of hexadecimal digits that no shell reads as
// anything else.
#ifndef VTRAIL_INVOCATION_CYCLE_H_
#define VTRAIL_INVOCATION_CYCLE_H_

#include <cstdint>
#include <string>
#include <vector>

// What one run hands the next: small and bounded, whatever the command
// line (the paths and the arguments that only need comparing are kept as
// hashes).
struct CycleState {
  uint64_t landed;     // PathHash of the whole path of the match the run led to
  std::string start;   // the whole current directory the search started in
  uint64_t match;      // its number in the order of matches, 1 for the first
  uint64_t arguments;  // ArgumentsHash of the command line after the options
};

// A path's hash, blind to the case of A to Z where names are.
uint64_t PathHash(const std::string& path);
// The hash of a command line, each argument whole.
uint64_t ArgumentsHash(const std::vector<std::string>& arguments);

std::string EncodeCycleState(const CycleState& state);
bool DecodeCycleState(const char* text, CycleState* state);

// Reads the state a wrapper handed in. When it belongs to this command
// line and the current directory is the one it led to, makes its start
// directory current again and returns the number of the match reached
// then; otherwise returns 0. Sets `start` to the directory the search
// starts in either way.
uint64_t ResumeCycle(const char* text, const std::vector<std::string>& arguments,
                     std::string* start);

// Where a run that does not go on from the last one starts: the whole
// current directory ("" when it cannot be read).
std::string StartOfNewCycle();

// Writes the state line and the result script of the match after match
// `previous` (the first after the last), or the not-found texts when there
// is none at all. A start directory too long to keep gets no state line.
// Returns the exit status.
int EmitCycledMatch(uint64_t previous, const std::string& start,
                    const std::vector<std::string>& arguments);

// --nth with cycling: the state line and the result script of match n, or
// how many matches there are when there are fewer. Returns the exit status.
int EmitNumberedMatch(uint64_t n, const std::string& start,
                      const std::vector<std::string>& arguments);

// The state line and the result script of a match chosen by its number
// (--pick with cycling). Returns the exit status.
int EmitChosenMatch(uint64_t number, const std::string& landed, const std::string& script,
                    const std::string& start, const std::vector<std::string>& arguments);

#endif  // VTRAIL_INVOCATION_CYCLE_H_
