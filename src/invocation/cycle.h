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

struct CycleState {
  std::string landed;                  // the whole path of the match the run led to
  std::string start;                   // the whole current directory the search started in
  uint64_t match;                      // its number in the order of matches, 1 for the first
  std::vector<std::string> arguments;  // the command line after the options
};

std::string EncodeCycleState(const CycleState& state);
bool DecodeCycleState(const char* text, CycleState* state);

// Reads the state a wrapper handed in. When it belongs to this command
// line and the current directory is the one it led to, makes its start
// directory current again and returns the number of the match reached
// then; otherwise returns 0. Sets `start` to the directory the search
// starts in either way.
uint64_t ResumeCycle(const char* text, const std::vector<std::string>& arguments,
                     std::string* start);

// Writes the state line and the result script of the match after match
// `previous` (the first after the last), or the not-found texts when there
// is none at all. Returns the exit status.
int EmitCycledMatch(uint64_t previous, const std::string& start,
                    const std::vector<std::string>& arguments);

#endif  // VTRAIL_INVOCATION_CYCLE_H_
