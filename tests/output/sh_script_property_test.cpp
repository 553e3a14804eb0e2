// The sh result script read by real shells: for any path, including random
// bytes, the script is exactly one cd command whose one argument is exactly
// that path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "output/result_script.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "tests/support/text.h"

namespace {

// Each argument is a script, run with eval and with cd a function that
// prints what it was given as NUL-terminated fields: "cd", the number of
// arguments, each argument. "end" follows each script. PATH is empty, so
// whatever else a script might start fails loudly on standard error, and
// anything it prints breaks the expected output.
const char kHarness[] =
    "cd() { put cd \"$#\" \"$@\"; }\n"
    "for script do eval \"$script\"; put end; done\n";

struct Reader {
  const char* shell;
  const char* put;  // the function that prints its arguments as fields
};

const char kPrintfPut[] = "put() { printf '%s\\0' \"$@\"; }\n";

const Reader kReaders[] = {
    {"sh", kPrintfPut},
    {"dash", kPrintfPut},
    {"bash", kPrintfPut},
    {"zsh", kPrintfPut},
    // mksh's printf is not built in; its print is.
    {"mksh", "put() { for f do print -rn -- \"$f\"; print -n '\\0'; done; }\n"},
};

void PrintTo(const Reader& reader, std::ostream* out) { *out << reader.shell; }

std::string Script(const std::string& path) { return ShScript(path.data(), path.size()); }

std::string ExpectedOutput(const std::string& path) {
  return std::string(
             "cd\0"
             "1\0",
             5) +
         path + '\0' + std::string("end\0", 4);
}

// Runs the scripts of these paths in the shell and checks the output of
// each against its path.
void CheckInShell(const Reader& reader, const std::vector<std::string>& paths) {
  SCOPED_TRACE(reader.shell);
  std::vector<std::string> argv = {reader.shell, "-c", std::string(reader.put) + kHarness,
                                   reader.shell};
  for (const std::string& path : paths) argv.push_back(Script(path));
  ScratchDirectory scratch("vtrail-sh-script");
  ProcessOptions options;
  options.environment = {"PATH=", "LC_ALL=C.UTF-8"};
  options.directory = scratch.path();
  const ProcessResult run = RunProcess(argv, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  // Path by path, so that a failure names the path.
  std::size_t at = 0;
  for (const std::string& path : paths) {
    const std::string expected = ExpectedOutput(path);
    if (run.output.compare(at, expected.size(), expected) != 0) {
      ADD_FAILURE() << "path " << ::testing::PrintToString(path) << "\nscript "
                    << ::testing::PrintToString(Script(path)) << "\nread as "
                    << ::testing::PrintToString(run.output.substr(at, expected.size() + 40));
      return;
    }
    at += expected.size();
  }
  EXPECT_EQ(at, run.output.size()) << "more output than the scripts account for";
}

class ShScriptTest : public ::testing::TestWithParam<Reader> {
 protected:
  void SetUp() override {
    if (!HaveProgram(GetParam().shell))
      FAIL() << GetParam().shell << " is not installed (tools/test installs it)";
  }
};

std::string ReaderName(const ::testing::TestParamInfo<Reader>& info) { return info.param.shell; }

INSTANTIATE_TEST_SUITE_P(Shells, ShScriptTest, ::testing::ValuesIn(kReaders), ReaderName);

TEST_P(ShScriptTest, ReadsBackTheChosenPaths) {
  CheckInShell(
      GetParam(),
      {"",         "/",      "/it's",  "'",      "''",       "'\\''",           "/a'\\''b",
       "\\",       "\\'",    "/end\\", "/\n",    "\n'\n",    "/$(touch pwned)", "/`touch pwned`",
       "/a;b&c|d", "/\"q\"", "/$'x'",  "/*?[a]", "/\x1b[0m", "/\xff\xfe\x80",   "/trailing ",
       "/-x",      "/ '",    "/''''"});
}

TEST_P(ShScriptTest, ReadsBackRandomPaths) {
  const unsigned seed = TestSeed();
  SCOPED_TRACE("VTRAIL_TEST_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  // Half the bytes from those that mean something to sh, half from any
  // byte but NUL, which no path holds.
  const std::string special = "'\"\\$`;&|<>(){}[]*?!#~%=\n\t /-\x1b";
  for (int batch = 0; batch < 8; ++batch) {
    std::vector<std::string> paths;
    for (int i = 0; i < 250; ++i) {
      std::string path;
      const int length = static_cast<int>(random() % 64);
      for (int k = 0; k < length; ++k)
        path += random() % 2 ? special[random() % special.size()]
                             : static_cast<char>(1 + random() % 255);
      paths.push_back(path);
    }
    CheckInShell(GetParam(), paths);
    if (HasFailure()) return;
  }
}

}  // namespace
