#include "output/result_script.h"

#include <cstring>

#include "host/console.h"
#include "host/host.h"
#include "search/search_state.h"

namespace {

// Bytes that cmd.exe takes literally in a bare cd argument. A path made of
// these alone (and blanks, which only bring the quotes) is written as it is.
bool IsPlainForCmd(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-' || c == '\\' || c == ' ';
}

}  // namespace

std::string CmdScript(char driveLetter, const char* path, std::size_t pathLength) {
  std::string script;
  if (driveLetter != '\0') {
    script += driveLetter;
    script += ":\n";
  }
  script += "cd ";
  bool quote = false;
  for (std::size_t i = 0; i < pathLength; ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (c == ' ' || !IsPlainForCmd(c)) quote = true;
  }
  // Inside double quotes cmd.exe runs none of & | < > ^ ( ); a batch file
  // still expands %, so each one is doubled to stay itself.
  if (quote) script += '"';
  for (std::size_t i = 0; i < pathLength; ++i) {
    script += path[i];
    if (path[i] == '%') script += '%';
  }
  if (quote) script += '"';
  return script;
}

std::string ShScript(const char* path, std::size_t pathLength) {
  std::string script = "cd '";
  for (std::size_t i = 0; i < pathLength; ++i) {
    if (path[i] == '\'')
      script += "'\\''";
    else
      script += path[i];
  }
  script += '\'';
  return script;
}

std::string WholeMatchPath() {
  const PathNode* found = search.currentCandidates[search.level];
  std::string whole;
  if (host::kScriptDialect == host::ScriptDialect::kCmd) {
    whole += *search.currentDrive != '\0' ? *search.currentDrive : host::CurrentDriveLetter();
    whole += ':';
  } else {
    whole = host::AbsolutePathPrefix();
  }
  whole.append(found->path, found->pathLength);
  return whole;
}

std::string MatchScript() {
  const PathNode* found = search.currentCandidates[search.level];
  if (host::kScriptDialect == host::ScriptDialect::kCmd)
    return CmdScript(*search.currentDrive, found->path, found->pathLength);
  std::string whole = host::AbsolutePathPrefix();
  whole.append(found->path, found->pathLength);
  return ShScript(whole.data(), whole.size());
}

void CloseProgressLine() {
  if (search.driveList[0] != '\0') host::ConsoleWrite("\n\r");
}

// Typed bare, the script gets a line end, so that the prompt that follows
// starts a line of its own; a wrapper reads it without one.
int EmitScript(std::string script) {
  if (host::kCloseProgressLineAtResult) CloseProgressLine();
  if (host::StandardOutputIsTerminal()) script += '\n';
  return host::WriteStandardOutput(script.data(), script.size()) ? 0 : 1;
}

int EmitResult() { return EmitScript(MatchScript()); }
