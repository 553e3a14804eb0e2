/*
 * Reads the configuration file once per run and hands its settings to the host. Both settings are
 * reset to their defaults before the file is looked at, so a run without a file, or with one that
 * cannot be read, searches with no skip patterns and the default wait. Each line loses its comment
 * and outer blanks, then splits at its first blank into a name and a value. Skip patterns are
 * gathered and handed on together only after the last line; a wait takes effect at once, so a
 * later wait line overrides an earlier one.
 */
#include "invocation/configuration.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/answer_wait.h"
#include "host/console.h"
#include "host/host.h"
#include "host/shown_text.h"
#include "host/skip_patterns.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The line without its comment: from a # at its start or after a blank.
std::string_view WithoutComment(std::string_view line) {
  // A # inside a word is kept, so "skip a#b" keeps the pattern "a#b".
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (line[at] == '#' && (at == 0 || IsBlank(line[at - 1]))) return line.substr(0, at);
  }
  return line;
}

void Complain(bool quiet, const std::string& file, std::size_t line, const std::string& what) {
  if (quiet) return;
  host::ConsoleWrite(("vtrail: " + ShownSafely(file) + ", line " + std::to_string(line) + ": " +
                      what + "; the line is passed over\n\r")
                         .c_str());
}

// Seconds: digits, a point and digits after it, or both.
bool ReadSeconds(std::string_view text, double* seconds) {
  // Accepts "5", "1.5", ".5" and "5."; turns away "", ".", "1.2.3", "-1" and "1e3". Only digits
  // and one point reach strtod, so it reads the whole text.
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos ||
      text.find('.') != text.rfind('.') || text == ".")
    return false;
  *seconds = std::strtod(std::string(text).c_str(), nullptr);
  return true;
}

}  // namespace

void LoadConfiguration(bool quiet) {
  host::SkipDirectoriesMatching({});
  host::SetAnswerWait(host::kDefaultAnswerWait);
  std::string file, text;
  switch (host::ReadConfigurationFile(&file, &text)) {
    case host::ConfigurationFile::kNone:
      return;
    case host::ConfigurationFile::kUnreadable:
      if (!quiet)
        host::ConsoleWrite(("vtrail: the configuration file " + ShownSafely(file) +
                            " cannot be read; the search runs without it\n\r")
                               .c_str());
      return;
    case host::ConfigurationFile::kRead:
      break;
  }
  std::vector<std::string> skipped;
  std::size_t number = 0;
  // The bound is <= so that a last line with no line feed is still read. Text ending in a line
  // feed gives one more empty line, which is passed over; number counts lines from 1.
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line =
        Trimmed(WithoutComment(std::string_view(text).substr(at, end - at)));
    at = end + 1;
    ++number;
    if (line.empty()) continue;
    std::size_t nameEnd = 0;
    while (nameEnd < line.size() && !IsBlank(line[nameEnd])) ++nameEnd;
    const std::string_view name = line.substr(0, nameEnd);
    // The value is everything after the name, so a skip pattern may hold inner blanks, while a
    // wait value with a blank fails ReadSeconds.
    const std::string_view value = Trimmed(line.substr(nameEnd));
    if (name == "skip") {
      if (value.empty())
        Complain(quiet, file, number, "skip needs a pattern");
      else
        skipped.emplace_back(value);
    } else if (name == "wait") {
      double seconds = 0;
      if (ReadSeconds(value, &seconds))
        host::SetAnswerWait(seconds);
      else
        Complain(quiet, file, number, "wait needs a number of seconds");
    } else {
      Complain(quiet, file, number, "unknown setting " + ShownSafely(name));
    }
  }
  host::SkipDirectoriesMatching(std::move(skipped));
}
