// libFuzzer entry: the whole command on random simulated volumes with a
// random command line. Every run must end with status 0 and one well-formed
// script naming a directory that exists, or with status 1 and nothing on
// standard output, and must do exactly what WorkOutExpectedRun says.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/expected_run.h"
#include "fuzz/fuzz_world.h"
#include "output/result_script.h"
#include "tests/support/sim_host.h"

namespace {

std::string Escaped(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f && c != '\\') {
      text += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof(hex), "\\x%02x", u);
      text += hex;
    }
  }
  return text;
}

void ShowRun(const RunResult& run) {
  std::fprintf(stderr, "  status %d\n  console [%s]\n  output  [%s]\n  listed ", run.status,
               Escaped(run.console).c_str(), Escaped(run.output).c_str());
  for (const auto& listing : run.listings) std::fprintf(stderr, " [%s]", Escaped(listing).c_str());
  std::fprintf(stderr, "\n");
}

void Show(const char* what, const FuzzWorld& input, const RunResult& run,
          const RunResult* expected = nullptr) {
  std::fprintf(stderr, "vtrail_fuzzer: %s\n  arguments:", what);
  for (const auto& argument : input.arguments)
    std::fprintf(stderr, " [%s]", Escaped(argument).c_str());
  std::fprintf(stderr, "\n");
  ShowRun(run);
  if (expected) {
    std::fprintf(stderr, "expected\n");
    ShowRun(*expected);
  }
}

[[noreturn]] void Fail(const char* what, const FuzzWorld& input, const RunResult& run,
                       const RunResult* expected = nullptr) {
  Show(what, input, run, expected);
  std::abort();
}

bool IsPlainForCmd(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-' || c == '\\';
}

// Reads a cmd script back: undoes text mode (each LF came with a CR put in
// front of it), takes the optional drive line, then "cd " and the path,
// bare or quoted with every '%' doubled. False when it is not of that form.
bool ParseCmdScript(const std::string& output, char* drive, std::string* path) {
  std::string bytes;
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output[i] == '\n') return false;  // an LF that text mode did not write
    if (output[i] == '\r' && i + 1 < output.size() && output[i + 1] == '\n') ++i;
    bytes += output[i];
  }
  std::size_t at = 0;
  *drive = '\0';
  if (bytes.size() >= 3 && bytes[1] == ':' && bytes[2] == '\n') {
    *drive = bytes[0];
    at = 3;
  }
  if (bytes.compare(at, 3, "cd ") != 0) return false;
  at += 3;
  path->clear();
  if (at < bytes.size() && bytes[at] == '"') {
    if (bytes.size() < at + 2 || bytes.back() != '"') return false;
    bool needsQuotes = false;
    for (std::size_t i = at + 1; i + 1 < bytes.size(); ++i) {
      const char c = bytes[i];
      needsQuotes = needsQuotes || !IsPlainForCmd(static_cast<unsigned char>(c));
      if (c == '%') {
        if (i + 2 >= bytes.size() || bytes[i + 1] != '%') return false;
        ++i;
      }
      *path += c;
    }
    return needsQuotes;
  }
  for (std::size_t i = at; i < bytes.size(); ++i) {
    if (!IsPlainForCmd(static_cast<unsigned char>(bytes[i]))) return false;
    *path += bytes[i];
  }
  return true;
}

// Reads "cd '...'" back, each '\'' standing for one quote.
bool ParseShScript(const std::string& script, std::string* path) {
  if (script.compare(0, 4, "cd '") != 0 || script.size() < 5 || script.back() != '\'') return false;
  path->clear();
  for (std::size_t i = 4; i + 1 < script.size(); ++i) {
    if (script[i] != '\'') {
      *path += script[i];
    } else if (script.compare(i, 4, "'\\''") == 0) {
      *path += '\'';
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

void CheckScript(const FuzzWorld& input, const RunResult& run) {
  const SimWorld& world = input.world;
  char drive;
  std::string path;
  if (!ParseCmdScript(run.output, &drive, &path)) Fail("ill-formed script", input, run);
  const SimVolume* volume = FindVolume(world, drive == '\0' ? world.currentDrive : drive);
  if (!volume || !volume->ready) Fail("script names a drive that was not searched", input, run);
  Resolved resolved;
  if (!ResolvePath(*volume, path, &resolved) || !resolved.directory)
    Fail("script names no directory of the tree", input, run);

  std::string back;
  if (!ParseShScript(ShScript(path.data(), path.size()), &back) || back != path)
    Fail("the sh script does not give the path back", input, run);
}

}  // namespace

// The simulated host lists ahead in threads as the real ones do; here from
// the few dozenth listing on, since simulated listings never wait. Every
// run must then still do exactly what the model says.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("VTRAIL_READ_AHEAD", "always", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const FuzzWorld input = DecodeWorld(data, size);
  const RunResult run = RunVtrailInProcess(input.world, input.arguments);

  if (run.status != 0 && run.status != 1) Fail("status neither 0 nor 1", input, run);
  const ExpectedRun expected = WorkOutExpectedRun(input);
  if (!expected.modelled) return 0;
  if ((run.status == 0) != !run.output.empty())
    Fail("status 0 must come with a script, and only with one", input, run);
  if (run.status == 0) CheckScript(input, run);

  bool same = run.status == expected.run.status && run.output == expected.run.output &&
              run.listings == expected.run.listings;
  if (expected.banner) {
    // Four lines, the last two fixed.
    std::size_t lineEnds = 0;
    for (std::size_t at = 0; (at = run.console.find("\n\r", at)) != std::string::npos; at += 2)
      ++lineEnds;
    const std::string& end = expected.run.console;
    same = same && lineEnds == 4 && run.console.size() >= end.size() &&
           run.console.compare(run.console.size() - end.size(), end.size(), end) == 0;
  } else {
    same = same && run.console == expected.run.console;
  }
  if (!same) Fail("the run differs from the expected one", input, run, &expected.run);
  // For writing seeds: VTRAIL_FUZZ_SHOW=1 shows what each input does.
  static const bool show = std::getenv("VTRAIL_FUZZ_SHOW") != nullptr;
  if (show) Show("run", input, run);
  return 0;
}
