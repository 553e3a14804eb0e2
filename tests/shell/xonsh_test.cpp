// v for xonsh (shell/v.xsh) in real xonsh: every byte of a name lands
// exactly, nothing vtrail prints runs, a miss fails and stays, the cycling,
// the printing options, VTRAIL, an alias named cd, and an interactive
// session in a real terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "tests/support/tmux_session.h"

namespace {

const std::string kProgram = VTRAIL_PROGRAM;
const std::string kWrapper = std::string(VTRAIL_SOURCE_DIR) + "/shell/v.xsh";
const char kNotFound[] = "Sorry, similar directory names not found.\n\r";

// Landing reports: v's status and the current directory's bytes, for each
// label in the file $LABELS (NUL after each), NUL after each.
const char kLandEach[] =
    "import os, sys\n"
    "source $WRAPPER\n"
    "for label in open($LABELS, 'rb').read().decode().split('\\0')[:-1]:\n"
    "    cd $ROOT\n"
    "    status = ![v @(label) '#'].returncode\n"
    "    _ = sys.stdout.buffer.write(str(status).encode() + b' ' + os.fsencode(os.getcwd()) + "
    "b'\\0')\n";

class XonshTest : public testing::Test {
 protected:
  XonshTest() : scratch_("vtrail-xonsh") {}

  void SetUp() override {
    if (!HaveProgram("xonsh")) FAIL() << "xonsh is not installed (tools/test installs it)";
    root_ = scratch_.path() + "/tree";
    home_ = scratch_.path() + "/home";
    ASSERT_TRUE(MakeDirectories(root_) && MakeDirectories(home_));
  }

  std::vector<std::string> Environment() const {
    const char* path = std::getenv("PATH");
    return {"PATH=" + std::string(path ? path : "/usr/bin:/bin"),
            "HOME=" + home_,
            "LANG=C.UTF-8",
            "VTRAIL=" + kProgram,
            "WRAPPER=" + kWrapper,
            "ROOT=" + root_};
  }

  // Runs the script; the labels go to it in the file $LABELS.
  ProcessResult Xonsh(const std::string& script, const std::vector<std::string>& labels = {},
                      std::vector<std::string> environment = {}) {
    if (environment.empty()) environment = Environment();
    std::string list;
    for (const std::string& label : labels) list += label + '\0';
    const std::string file = scratch_.path() + "/labels";
    EXPECT_TRUE(WriteFile(file, list));
    environment.push_back("LABELS=" + file);
    const std::vector<std::string> argv = {"xonsh", "--no-rc", "-c", script};
    ProcessOptions options;
    options.environment = environment;
    options.directory = scratch_.path();
    return RunProcess(argv, options);
  }

  ScratchDirectory scratch_;
  std::string root_, home_;
};

TEST_F(XonshTest, ReachesEveryNameExactly) {
  // Names that try to become code, or that no text encoding holds, and
  // random ones weighted towards bytes that mean something to a shell.
  std::vector<std::string> names = {"it's",
                                    "'",
                                    "say \"hi\"",
                                    "$(touch pwned)",
                                    "`touch pwned`",
                                    "@(touch pwned)",
                                    "a;touch pwned",
                                    "a\ntouch pwned",
                                    "nl\n",
                                    "a\tb",
                                    "trailing ",
                                    " ",
                                    "back\\slash",
                                    "-x",
                                    "*?[a-z]",
                                    "\x1b[31mred",
                                    "\xff\xfe\x80"
                                    "bytes",
                                    "caf\xc3",
                                    "$HOME",
                                    "~root",
                                    "{a,b}",
                                    "!!"};
  const char* seedText = std::getenv("VTRAIL_TEST_SEED");
  const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10))
                                 : std::random_device{}();
  SCOPED_TRACE("VTRAIL_TEST_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  const std::string special = "'\"\\$`;&|<>(){}[]*?!#~%^=@\n\t -.\x1b\x7f";
  for (int i = 0; i < 30; ++i) {
    std::string name;
    for (int k = 0, length = 1 + static_cast<int>(random() % 20); k < length; ++k) {
      const char c =
          random() % 2 ? special[random() % special.size()] : static_cast<char>(1 + random() % 255);
      name += c == '/' ? '_' : c;
    }
    if (name == "." || name == "..") name += "x";
    names.push_back(name);
  }
  std::vector<std::string> labels;
  std::string expected;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string label = "n" + std::to_string(100 + i);
    ASSERT_TRUE(MakeDirectories(root_ + "/" + label + "/" + names[i]));
    labels.push_back("." + label);
    expected += "0 " + root_ + "/" + label + "/" + names[i] + '\0';
  }
  const ProcessResult run = Xonsh(kLandEach, labels);
  EXPECT_EQ(run.output, expected);
  EXPECT_EQ(run.errors, "");
  EXPECT_TRUE(FindNamed(scratch_.path(), "pwned").empty()) << "a directory name ran as code";
}

TEST_F(XonshTest, MissFailsAndStays) {
  const ProcessResult run = Xonsh(kLandEach, {".zz"});
  EXPECT_EQ(run.output, "1 " + root_ + '\0');
  EXPECT_EQ(run.errors, kNotFound);
}

// Typed again where it led: the next match, then round to the first; the
// printing options print, and the directory stays.
TEST_F(XonshTest, CyclesAndPassesPrintingOptionsThrough) {
  for (const char* dir : {"cyc/c1", "cyc/c2", "cyc/xc"})
    ASSERT_TRUE(MakeDirectories(root_ + "/" + dir));
  const ProcessResult run = Xonsh(
      "import os\n"
      "source $WRAPPER\n"
      "cd $ROOT/cyc\n"
      "for step in range(4):\n"
      "    v .c\n"
      "    print($PWD)\n"
      "cd $ROOT/cyc\n"
      "print($(v --list .c), end='')\n"
      "print($(v --list .c | wc -l).strip())\n"
      "print($PWD)\n"
      "print('__vtrail_cycle' in globals())\n");
  const std::string cyc = root_ + "/cyc/";
  EXPECT_EQ(run.output, cyc + "c1\n" + cyc + "c2\n" + cyc + "xc\n" + cyc + "c1\n" + cyc + "c1\n" +
                            cyc + "c2\n" + cyc + "xc\n3\n" + root_ + "/cyc\nTrue\n");
  EXPECT_EQ(run.errors, "");
}

// The program VTRAIL names is run; an alias named cd does not change where
// v lands.
TEST_F(XonshTest, RunsVtrailAndTheBuiltinCd) {
  ASSERT_TRUE(MakeDirectories(root_ + "/plain/target"));
  const std::string fake = scratch_.path() + "/fake";
  ASSERT_TRUE(WriteFile(fake,
                        "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$ROOT/../args\"\nprintf \"cd "
                        "'%s'\" \"$ROOT/plain/target\"\n"));
  ASSERT_EQ(chmod(fake.c_str(), 0755), 0);
  std::vector<std::string> environment = Environment();
  environment.push_back("FAKE=" + fake);
  const ProcessResult run = Xonsh(
      "source $WRAPPER\n"
      "aliases['cd'] = lambda args: print('hijacked')\n"
      "$VTRAIL = $FAKE\n"
      "v 'a b' '*'\n"
      "print($PWD)\n",
      {}, environment);
  EXPECT_EQ(run.output, root_ + "/plain/target\n");
  EXPECT_EQ(ReadFile(scratch_.path() + "/args"), "--cycle\n\na b\n*\n");
}

// The start-up line in ~/.xonshrc, in an interactive session on a real
// terminal.
TEST_F(XonshTest, WorksInAnInteractiveSession) {
  if (!HaveProgram("tmux")) FAIL() << "tmux is not installed (tools/test installs it)";
  ASSERT_TRUE(MakeDirectories(root_ + "/abcdef/ghijklm"));
  const std::string out = scratch_.path() + "/pwd";
  ASSERT_TRUE(WriteFile(home_ + "/.xonshrc", "source '" + kWrapper + "'\n"));
  TmuxSession session(scratch_.path(), Environment());
  ASSERT_TRUE(session.Start({"xonsh", "-i"}, root_)) << session.error();
  session.Type("v .ab gh; print($PWD, file=open('" + out + "', 'w'))");
  ASSERT_TRUE(WaitForFile(out, 30)) << session.Screen();
  usleep(200000);
  EXPECT_EQ(ReadFile(out), root_ + "/abcdef/ghijklm\n");
}

}  // namespace
