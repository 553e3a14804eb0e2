/*
 * Carries a choice from one run to the next, so that repeating the same command steps through its
 * matches. EmitChosenMatch puts the state on a comment line in front of the script: version, start
 * directory, match number and hashes of the landed path and the arguments, NUL-separated and
 * written as lowercase hex. On the next run, ResumeCycle decodes it and accepts it only when the
 * arguments hash the same and the current directory is where the last jump landed. It then returns
 * to the cycle's start directory, and EmitCycledMatch picks the match after the previous one,
 * wrapping past the last.
 */
#include "invocation/cycle.h"

#include <utility>

#include "host/ascii.h"
#include "host/host.h"
#include "output/report.h"
#include "output/result_script.h"
#include "search/search_driver.h"

namespace {

// Version 1 kept the arguments themselves, without bound.
const char kVersion[] = "2";
const char kHexDigits[] = "0123456789abcdef";
// A start directory longer than this is not kept: the state stays small
// enough for any shell's variable and command line.
constexpr std::size_t kLongestStart = 4096;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// FNV-1a over 64 bits.
constexpr uint64_t kHashStart = 14695981039346656037u;
uint64_t Hashed(uint64_t hash, const char* bytes, std::size_t length, bool foldCase) {
  for (std::size_t i = 0; i < length; ++i) {
    const char c = foldCase ? ascii::Lower(bytes[i]) : bytes[i];
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  }
  return hash;
}

std::string HexOf(uint64_t value) {
  std::string text(16, '0');
  // Fixed width, most significant digit first: 255 gives "00000000000000ff".
  for (int i = 15; i >= 0; --i, value >>= 4)
    text[static_cast<std::size_t>(i)] = kHexDigits[value & 15];
  return text;
}

bool ParseHex(const std::string& text, uint64_t* value) {
  if (text.size() != 16) return false;
  *value = 0;
  for (const char c : text) {
    const int digit = HexValue(c);
    if (digit < 0) return false;
    *value = *value << 4 | static_cast<uint64_t>(digit);
  }
  return true;
}

bool ParseCount(const std::string& text, uint64_t* value) {
  *value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Turns away a count that would pass UINT64_MAX rather than letting it wrap.
    if (*value > (UINT64_MAX - digit) / 10) return false;
    *value = *value * 10 + digit;
  }
  // An empty count and 0 both fail, since match numbers start at 1.
  return *value >= 1;
}

struct Match {
  std::string script;
  std::string landed;
};

}  // namespace

uint64_t PathHash(const std::string& path) {
  // Where names resolve without regard to case, so do the paths compared.
  return Hashed(kHashStart, path.data(), path.size(), !host::kNamesKeepCase);
}

uint64_t ArgumentsHash(const std::vector<std::string>& arguments) {
  uint64_t hash = kHashStart;
  for (const std::string& argument : arguments)
    hash = Hashed(hash, argument.c_str(), argument.size() + 1, false);
  return hash;
}

// Fields separated by NUL, which no path holds.
std::string EncodeCycleState(const CycleState& state) {
  std::string plain = kVersion;
  plain += '\0' + state.start;
  plain += '\0' + std::to_string(state.match);
  plain += '\0' + HexOf(state.landed);
  plain += '\0' + HexOf(state.arguments);
  std::string text;
  for (const char c : plain) {
    const auto byte = static_cast<unsigned char>(c);
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 15];
  }
  return text;
}

bool DecodeCycleState(const char* text, CycleState* state) {
  std::string plain;
  // With an odd number of digits, c[1] is the terminator, HexValue gives -1 and decoding fails
  // before the loop can step past the end.
  for (const char* c = text; *c; c += 2) {
    const int high = HexValue(c[0]);
    const int low = high < 0 ? -1 : HexValue(c[1]);
    if (low < 0) return false;
    plain += static_cast<char>(high * 16 + low);
  }
  // Starts with one field, so n NULs give n+1 fields; exactly five are needed.
  std::vector<std::string> fields(1);
  for (const char c : plain) {
    if (c == '\0')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  if (fields.size() != 5 || fields[0] != kVersion) return false;
  state->start = fields[1];
  return ParseCount(fields[2], &state->match) && ParseHex(fields[3], &state->landed) &&
         ParseHex(fields[4], &state->arguments);
}

std::string StartOfNewCycle() {
  const char* current = host::ReadWholeCurrentDirectory();
  return current ? current : "";
}

uint64_t ResumeCycle(const char* text, const std::vector<std::string>& arguments,
                     std::string* start) {
  *start = StartOfNewCycle();
  CycleState previous;
  if (start->empty() || !DecodeCycleState(text, &previous) ||
      previous.arguments != ArgumentsHash(arguments) || previous.landed != PathHash(*start) ||
      !host::EnterWholeDirectory(previous.start.c_str()))
    return 0;
  *start = previous.start;
  return previous.match;
}

int EmitCycledMatch(uint64_t previous, const std::string& start,
                    const std::vector<std::string>& arguments) {
  // Each match is kept until the one wanted is reached: past the last, the
  // count of matches says which one is next.
  std::vector<Match> matches;
  while (matches.size() <= previous && FindNextMatch())
    matches.push_back({MatchScript(), WholeMatchPath()});
  if (matches.empty()) return ReportNotFound();
  // With previous 2 and at least 3 matches, index is 2 and the third is shown. With only 2
  // matches, 2 % 2 gives 0 and the cycle wraps to the first.
  const uint64_t index = matches.size() > previous ? previous : previous % matches.size();
  const Match& next = matches[index];
  return EmitChosenMatch(index + 1, next.landed, next.script, start, arguments);
}

int EmitNumberedMatch(uint64_t n, const std::string& start,
                      const std::vector<std::string>& arguments) {
  for (uint64_t k = 0; k < n; ++k) {
    // k is how many were found before the search ran out.
    if (!FindNextMatch()) return ReportTooFewMatches(k, n);
  }
  return EmitChosenMatch(n, WholeMatchPath(), MatchScript(), start, arguments);
}

int EmitChosenMatch(uint64_t number, const std::string& landed, const std::string& script,
                    const std::string& start, const std::vector<std::string>& arguments) {
  // A start this long gets no state line; the next run then finds no state to resume and starts a
  // new cycle.
  if (start.size() > kLongestStart) return EmitScript(script);
  const CycleState state{PathHash(landed), start, number, ArgumentsHash(arguments)};
  // The comment sign of the script's dialect makes the shell pass over the state line.
  const char* comment = host::kScriptDialect == host::ScriptDialect::kCmd ? "rem " : "# ";
  return EmitScript(comment + EncodeCycleState(state) + "\n" + script);
}
