#include "invocation/cycle.h"

#include <utility>

#include "host/ascii.h"
#include "host/host.h"
#include "output/report.h"
#include "output/result_script.h"
#include "search/search_driver.h"

namespace {

const char kVersion[] = "1";
const char kHexDigits[] = "0123456789abcdef";

// Where names resolve without regard to case, so do the paths compared.
bool SamePath(const std::string& a, const std::string& b) {
  if (host::kNamesKeepCase) return a == b;
  return ascii::EqualIgnoringCase(a.data(), a.size(), b.data(), b.size());
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

struct Match {
  std::string script;
  std::string landed;
};

}  // namespace

// Fields separated by NUL, which no path or argument holds.
std::string EncodeCycleState(const CycleState& state) {
  std::string plain = kVersion;
  for (const std::string* field : {&state.landed, &state.start}) plain += '\0' + *field;
  plain += '\0' + std::to_string(state.match);
  for (const std::string& argument : state.arguments) plain += '\0' + argument;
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
  for (const char* c = text; *c; c += 2) {
    const int high = HexValue(c[0]);
    const int low = high < 0 ? -1 : HexValue(c[1]);
    if (low < 0) return false;
    plain += static_cast<char>(high * 16 + low);
  }
  std::vector<std::string> fields(1);
  for (const char c : plain) {
    if (c == '\0')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  if (fields.size() < 4 || fields[0] != kVersion) return false;
  state->landed = fields[1];
  state->start = fields[2];
  state->match = 0;
  for (const char c : fields[3]) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<uint64_t>(c - '0');
    if (state->match > (UINT64_MAX - digit) / 10) return false;
    state->match = state->match * 10 + digit;
  }
  state->arguments.assign(fields.begin() + 4, fields.end());
  return state->match >= 1;
}

uint64_t ResumeCycle(const char* text, const std::vector<std::string>& arguments,
                     std::string* start) {
  const char* current = host::ReadWholeCurrentDirectory();
  *start = current ? current : "";
  CycleState previous;
  if (!current || !DecodeCycleState(text, &previous) || previous.arguments != arguments ||
      !SamePath(previous.landed, current) || !host::EnterWholeDirectory(previous.start.c_str()))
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
  const uint64_t index = matches.size() > previous ? previous : previous % matches.size();
  Match& next = matches[index];
  const CycleState state{std::move(next.landed), start, index + 1, arguments};
  const char* comment = host::kScriptDialect == host::ScriptDialect::kCmd ? "rem " : "# ";
  return EmitScript(comment + EncodeCycleState(state) + "\n" + next.script);
}
