// The v wrappers in the real shells, in interactive sessions under tmux:
// the start-up line, Tab, --pick and the console text on the terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/shell/shells.h"

namespace {

class WrapperTerminalTest : public ShellFixture {};

// A console text as the screen shows it: its final line end is no text.
std::string Shown(std::string text) {
  if (text.size() > 1 && text.back() == '\n') text.pop_back();
  return text;
}

INSTANTIATE_TEST_SUITE_P(Shells, WrapperTerminalTest, ::testing::ValuesIn(kShells), ShellName);

// Tab completes an abbreviation from the names the search would take there
// after the words before it, quoted for the shell.
TEST_P(WrapperTerminalTest, TabCompletesAbbreviations) {
  const Shell& shell = GetParam();
  const std::string name = shell.name;
  if (name != "bash" && name != "zsh" && name != "fish")
    GTEST_SKIP() << "v completes in bash, zsh and fish";
  if (!HaveProgram("tmux")) FAIL() << "tmux is not installed (tools/test installs it)";
  ASSERT_TRUE(MakeDirectories(root_ + "/comp/bet a's/inner x"));
  ASSERT_TRUE(MakeDirectories(root_ + "/comp/alpha"));
  auto session = StartSession(shell, Environment(), scratch_.path(), home_, root_ + "/comp", out_);
  session->Press({"-l", "v .be"});
  session->Press({"Tab"});
  ASSERT_TRUE(WaitForScreen(session.get(), "v .bet\\ a\\'s")) << session->Screen();
  session->Press({"-l", " inn"});
  session->Press({"Tab"});
  ASSERT_TRUE(WaitForScreen(session.get(), "inner\\ x")) << session->Screen();
  session->Type(Scripts().recordPwd);
  ASSERT_TRUE(WaitForContent(out_ + "/pwd", 60)) << session->Screen();
  EXPECT_EQ(ReadFile(out_ + "/pwd"), root_ + "/comp/bet a's/inner x");
}

// The names contain the word typed rather than start with it: Tab lists
// them the shell's own way (bash on the second Tab; fish prefers the one
// that starts with it) and never leaves less than the word on the line, so
// that v then runs with the word as typed.
TEST_P(WrapperTerminalTest, TabNeverShortensTheWord) {
  const Shell& shell = GetParam();
  const std::string name = shell.name;
  if (name != "bash" && name != "zsh" && name != "fish")
    GTEST_SKIP() << "v completes in bash, zsh and fish";
  if (!HaveProgram("tmux")) FAIL() << "tmux is not installed (tools/test installs it)";
  for (const char* dir : {"bit", "kit", "item x"})
    ASSERT_TRUE(MakeDirectories(root_ + "/comp/" + dir));
  auto session = StartSession(shell, Environment(), scratch_.path(), home_, root_ + "/comp", out_);
  session->Press({"-l", "v .it"});
  session->Press({"Tab"});
  if (name == "bash") session->Press({"Tab"});
  // fish takes the one name that starts with the word; the others list.
  ASSERT_TRUE(WaitForScreen(session.get(), name == "fish" ? "v .item\\ x" : "kit"))
      << session->Screen();
  // "item x" ranks first for .it; had the word become "." or less, v would
  // go elsewhere.
  session->Type(Scripts().recordPwd);
  ASSERT_TRUE(WaitForContent(out_ + "/pwd", 60)) << session->Screen();
  EXPECT_EQ(ReadFile(out_ + "/pwd"), root_ + "/comp/item x") << session->Screen();
}

// Options before the fragment are passed over: Tab completes the fragment
// after them, and prints nothing into the line being edited.
TEST_P(WrapperTerminalTest, TabCompletesAfterOptions) {
  const Shell& shell = GetParam();
  const std::string name = shell.name;
  if (name != "bash" && name != "zsh" && name != "fish")
    GTEST_SKIP() << "v completes in bash, zsh and fish";
  if (!HaveProgram("tmux")) FAIL() << "tmux is not installed (tools/test installs it)";
  ASSERT_TRUE(MakeDirectories(root_ + "/comp/bet a's"));
  ASSERT_TRUE(MakeDirectories(root_ + "/comp/alpha"));
  auto session = StartSession(shell, Environment(), scratch_.path(), home_, root_ + "/comp", out_);
  session->Press({"-l", "v --nth 1 .be"});
  session->Press({"Tab"});
  ASSERT_TRUE(WaitForScreen(session.get(), "v --nth 1 .bet\\ a\\'s")) << session->Screen();
  session->Type(Scripts().recordPwd);
  ASSERT_TRUE(WaitForContent(out_ + "/pwd", 60)) << session->Screen();
  EXPECT_EQ(ReadFile(out_ + "/pwd"), root_ + "/comp/bet a's");
  EXPECT_EQ(session->Screen().find("vtrail:"), std::string::npos) << session->Screen();
}

// --pick through the wrapper: the match chosen on the terminal decides
// where the shell lands, and cycling goes on from there; Esc leaves it
// where it is, and the screen holds nothing of the picker afterwards.
TEST_P(WrapperTerminalTest, PicksOnTheTerminal) {
  const Shell& shell = GetParam();
  if (!HaveProgram("tmux")) FAIL() << "tmux is not installed (tools/test installs it)";
  for (const char* dir : {"pick/p1", "pick/p2", "pick/xp"})
    ASSERT_TRUE(MakeDirectories(root_ + "/" + dir));
  auto session = StartSession(shell, Environment(), scratch_.path(), home_, root_ + "/pick", out_);
  const std::string record = Scripts().recordStatusAndPwd;
  session->Type("v --pick .p" + record);
  ASSERT_TRUE(WaitForScreen(session.get(), "3 matches")) << session->Screen();
  EXPECT_TRUE(WaitForScreen(session.get(), "  " + root_ + "/pick/p2")) << session->Screen();
  session->Press({"Down"});
  session->Press({"Enter"});
  ASSERT_TRUE(WaitForContent(out_ + "/pwd", 60)) << session->Screen();
  EXPECT_EQ(ReadFile(out_ + "/pwd"), "0 " + root_ + "/pick/p2");
  EXPECT_EQ(session->Screen().find("3 matches"), std::string::npos) << session->Screen();
  // Typed again without --pick, v goes on to the match after the one picked.
  std::remove((out_ + "/pwd").c_str());
  session->Type("v .p" + record);
  ASSERT_TRUE(WaitForContent(out_ + "/pwd", 60)) << session->Screen();
  EXPECT_EQ(ReadFile(out_ + "/pwd"), "0 " + root_ + "/pick/xp");
  std::remove((out_ + "/pwd").c_str());
  session->Type("cd ..");
  session->Type("v --pick .p" + record);
  ASSERT_TRUE(WaitForScreen(session.get(), "3 matches")) << session->Screen();
  session->Press({"Escape"});
  ASSERT_TRUE(WaitForContent(out_ + "/pwd", 60)) << session->Screen();
  EXPECT_EQ(ReadFile(out_ + "/pwd"), "1 " + root_ + "/pick");
}

// The interactive session: the start-up file holds the one line, the
// console text shows on the terminal, and the shell lands where it should.
TEST_P(WrapperTerminalTest, WorksInAnInteractiveSession) {
  const Shell& shell = GetParam();
  if (!HaveProgram("tmux")) FAIL() << "tmux is not installed (tools/test installs it)";
  auto session = StartSession(shell, Environment(), scratch_.path(), home_, root_, out_);

  struct Step {
    std::string command;
    const char* status;
    std::string pwd;
    std::string shown;  // text that must show on the terminal once more
  };
  const ShellScripts& scripts = Scripts();
  const auto inRoot = [&](const std::string& command) {
    return Filled(scripts.inRoot, {{"COMMAND", command}});
  };
  std::vector<Step> steps;
  for (const Hostile& h : kHostileNames) {
    if (!Holds(shell, h.name, "C.UTF-8")) continue;  // the scripted runs cover it
    steps.push_back({inRoot(std::string("v .") + h.label + " '#' '#'"), "0",
                     root_ + "/" + h.label + "/" + h.name + "/" + h.name, ""});
  }
  steps.push_back({inRoot("v .plain target") + scripts.captured, "0", root_ + "/plain/target", ""});
  steps.push_back({scripts.cdBack, "0", root_, ""});
  steps.push_back({std::string("v .zzz") + scripts.captured, "1", root_, kNotFound});
  steps.push_back({"v", "1", root_, kBannerLine3});
  if (!driveSkipReason.empty())
    std::printf("note: %s; the session leaves drive X: out\n", driveSkipReason.c_str());
  else
    steps.push_back(
        {std::string("v x: alpha beta") + scripts.captured, "0", kDriveTarget, "searching X:\n"});

  for (const Step& step : steps) {
    SCOPED_TRACE(step.command);
    const std::string line = step.command + scripts.recordStep;
    std::remove((out_ + "/done").c_str());
    std::remove((out_ + "/captured").c_str());
    const int shownBefore =
        step.shown.empty() ? 0 : CountOnScreen(session.get(), Shown(step.shown));
    session->Type(line);
    ASSERT_TRUE(WaitForFile(out_ + "/done", 60)) << session->Screen();
    EXPECT_EQ(ReadFile(out_ + "/status"), step.status);
    EXPECT_EQ(ReadFile(out_ + "/pwd"), step.pwd);
    EXPECT_EQ(ReadFile(out_ + "/captured"), "");
    if (!step.shown.empty()) {
      // The terminal shows it once more; tmux may draw it a moment after
      // the command has ended.
      const std::string shown = Shown(step.shown);
      ASSERT_TRUE(WaitForScreen(session.get(), shown, shownBefore + 1)) << session->Screen();
      const std::string screenAfter = session->Screen();
      EXPECT_EQ(CountOnScreen(session.get(), shown), shownBefore + 1) << screenAfter;
      // A text that ends its line stands alone on it: the prompt that
      // follows starts on the next line.
      if (shown != step.shown) {
        EXPECT_NE(screenAfter.find("\n" + shown + "\n"), std::string::npos) << screenAfter;
      }
    }
  }
  EXPECT_TRUE(FindNamed(scratch_.path(), "pwned").empty()) << "a directory name ran as code";
}

}  // namespace
