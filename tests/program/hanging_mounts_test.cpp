// The real POSIX program on real mounts that stop answering: a FUSE file
// system served by tests/support/hanging_mount.py, in a mount namespace of
// the test's own, so that nothing else on the machine walks into it. A
// directory that does not answer within the configured wait is passed
// over and named once at the end; Ctrl-C ends the program at once
// whatever waits; a helper left waiting keeps no shell waiting.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <list>
#include <string>
#include <vector>

#include "tests/support/hanging_mount.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "tests/support/tmux_session.h"

namespace {

const std::string kBinary = VTRAIL_BINARY;
const std::string kNotFound = "Sorry, similar directory names not found.\n";

std::string Unanswered(const std::string& path, const std::string& wait) {
  return path + " did not answer within " + wait + " s and was passed over.\n";
}

class HangingMounts : public testing::Test {
 protected:
  void SetUp() override {
    const std::string why = WhyNoHangingMounts();
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(EnterPrivateMountNamespace());
  }

  // Mounts the fixture at `mountPoint` with `options`.
  void Mount(const std::string& mountPoint, const std::vector<std::string>& options) {
    mounts_.emplace_back();
    ASSERT_TRUE(mounts_.back().Start(mountPoint, options, log_)) << mounts_.back().error();
  }

  void Configure(const std::string& text) { ASSERT_TRUE(WriteFile(config_, text)); }

  ProcessResult Run(const std::vector<std::string>& arguments, const std::string& directory) {
    std::vector<std::string> argv = {kBinary};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProcessOptions options;
    options.directory = directory;
    options.environment = std::vector<std::string>{"PATH=/usr/bin:/bin", "VTRAIL_CONFIG=" + config_,
                                                   "VTRAIL_READ_AHEAD=always"};
    return RunProcess(argv, options);
  }

  ScratchDirectory scratch_{"vtrail-hang"};
  const std::string root_ = scratch_.path();
  const std::string mnt_ = root_ + "/mnt";
  const std::string config_ = root_ + "/config";
  const std::string log_ = root_ + "/held.log";
  std::list<HangingMount> mounts_;
};

// Whatever ends a call that waits (any signal, fatal ones only, nothing
// but the daemon's end), the search passes over the directory and goes
// on. A daemon that waits for fatal signals stops reading altogether, so
// that everything on it after the dead directory is passed over too.
TEST_F(HangingMounts, AListingThatNeverAnswersIsPassedOver) {
  MakeDirectories(root_ + "/zz/x/target");
  Configure("wait 1\n");
  struct Case {
    std::string wake;
    std::string found;
    std::vector<std::string> unanswered;
  };
  const Case cases[] = {
      {"none", mnt_ + "/zeta/target", {"dead"}},
      {"any", mnt_ + "/zeta/target", {"dead"}},
      {"fatal", root_ + "/zz/x/target", {"dead", "zeta"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wake);
    Mount(mnt_, {"--tree", "alpha,dead/target,zeta/target", "--dead", "dead", "--wake", c.wake});
    std::string note;
    for (const std::string& name : c.unanswered) note += Unanswered(mnt_ + "/" + name, "1");
    const ProcessResult run = Run({".#", "#", "target"}, root_);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "cd '" + c.found + "'");
    EXPECT_EQ(run.errors, note);
    mounts_.clear();
  }
}

// --list delivers every match the search found around the dead directory.
TEST_F(HangingMounts, ListingsGoOnPastTheDeadDirectory) {
  Configure("wait 1\n");
  Mount(mnt_, {"--tree", "alpha/target,dead/target,zeta/target", "--dead", "dead"});
  const ProcessResult run = Run({"--list", ".#", "target"}, mnt_);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, mnt_ + "/alpha/target\n" + mnt_ + "/zeta/target\n");
  EXPECT_EQ(run.errors, Unanswered(mnt_ + "/dead", "1"));

  // Reached through a link, the mount is as guarded as by its own path.
  MakeDirectories(root_ + "/via");
  ASSERT_EQ(symlink(mnt_.c_str(), (root_ + "/via/m").c_str()), 0);
  const ProcessResult linked = Run({"--list", ".#", "#", "target"}, root_ + "/via");
  EXPECT_EQ(linked.status, 0);
  EXPECT_EQ(linked.output, root_ + "/via/m/alpha/target\n" + root_ + "/via/m/zeta/target\n");
  EXPECT_EQ(linked.errors, Unanswered(root_ + "/via/m/dead", "1"));
}

// A slow answer within the wait is waited for, and so is any answer when
// the wait is 0.
TEST_F(HangingMounts, SlowListingsWithinTheWaitAreWaitedFor) {
  for (const char* config : {"wait 5\n", "wait 0\n"}) {
    SCOPED_TRACE(config);
    Configure(config);
    Mount(mnt_, {"--tree", "alpha,slow/target,zeta/target", "--slow", "slow:0.5"});
    const ProcessResult run = Run({".#", "target"}, mnt_);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "cd '" + mnt_ + "/slow/target'");
    EXPECT_EQ(run.errors, "");
    mounts_.clear();
  }
}

// A mount point whose very attributes never come is passed over by a
// search that meets it, from a start above it or through a link, and a
// search that needs nothing of it never waits.
TEST_F(HangingMounts, AMountPointThatNeverAnswersIsPassedOver) {
  MakeDirectories(root_ + "/aaa");
  MakeDirectories(root_ + "/zzz/target");
  MakeDirectories(root_ + "/links");
  ASSERT_EQ(symlink(mnt_.c_str(), (root_ + "/links/dead").c_str()), 0);
  ASSERT_EQ(symlink((root_ + "/zzz").c_str(), (root_ + "/links/zlive").c_str()), 0);
  MakeDirectories(root_ + "/across");
  MakeDirectories(root_ + "/live");
  ASSERT_EQ(mount("tmpfs", (root_ + "/live").c_str(), "tmpfs", 0, "mode=0755"), 0);
  MakeDirectories(root_ + "/live/target");
  ASSERT_EQ(symlink(mnt_.c_str(), (root_ + "/across/a-dead").c_str()), 0);
  ASSERT_EQ(symlink((root_ + "/live").c_str(), (root_ + "/across/b-live").c_str()), 0);
  Configure("wait 1\n");
  Mount(mnt_, {"--dead-root"});
  struct Case {
    std::vector<std::string> arguments;
    std::string directory;
    std::string found;
    std::string errors;
  };
  const Case cases[] = {
      {{".#", "target"}, root_, root_ + "/zzz/target", Unanswered(mnt_, "1")},
      {{".#", "target"},
       root_ + "/links",
       root_ + "/links/zlive/target",
       Unanswered(root_ + "/links/dead", "1")},
      {{".zz", "tar"}, root_, root_ + "/zzz/target", ""},
      // Links that lead across a mount point are asked of the helper
      // together; the one after a link that never answers still counts.
      {{".#", "target"},
       root_ + "/across",
       root_ + "/across/b-live/target",
       Unanswered(root_ + "/across/a-dead", "1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments) + " in " + c.directory);
    const ProcessResult run = Run(c.arguments, c.directory);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "cd '" + c.found + "'");
    EXPECT_EQ(run.errors, c.errors);
  }
  umount2((root_ + "/live").c_str(), MNT_DETACH);
}

// Listing ahead runs beside such a mount, and a worker never waits on it:
// the mount, and a directory with a link across a mount point, are left to
// the search. (A worker that followed the link would wait for ever, and
// the process could not end.) A link whose name the abbreviation does not
// take is not followed at all.
TEST_F(HangingMounts, ListingAheadNeverWaitsOnADeadMount) {
  for (int i = 0; i < 60; ++i) MakeDirectories(root_ + "/d" + std::to_string(10 + i) + "/sub");
  MakeDirectories(root_ + "/links/live");
  ASSERT_EQ(symlink(mnt_.c_str(), (root_ + "/links/dead").c_str()), 0);
  ASSERT_EQ(symlink(mnt_.c_str(), (root_ + "/links/dead live").c_str()), 0);
  Configure("wait 1\n");
  Mount(mnt_, {"--dead-root"});
  const ProcessResult run = Run({"--list", ".#", "live"}, root_);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, root_ + "/links/live\n");
  EXPECT_NE(run.errors.find(Unanswered(mnt_, "1")), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find(Unanswered(root_ + "/links/dead live", "1")), std::string::npos)
      << run.errors;
  EXPECT_EQ(run.errors.find(Unanswered(root_ + "/links/dead", "1")), std::string::npos)
      << run.errors;
}

// A drive whose root does not answer is passed over in the rotation.
TEST_F(HangingMounts, ADeadDriveIsPassedOver) {
  ASSERT_EQ(mount("tmpfs", "/mnt", "tmpfs", 0, "mode=0755"), 0);
  MakeDirectories("/mnt/e/ab");
  Configure("wait 1\n");
  Mount("/mnt/d", {"--dead-root"});
  const ProcessResult run = Run({"d:", "e:", "ab"}, "/");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "cd '/mnt/e/ab'");
  EXPECT_EQ(run.errors, "searching D:, E:\n" + Unanswered("/mnt/d", "1"));
}

// With no limit to the wait, only Ctrl-C ends a search at a directory that
// never answers, and in a shell it does at once: the command was
// interrupted (130), and the shell's prompt is back while the call is
// still waiting (the helper left behind holds nothing of the shell's).
TEST_F(HangingMounts, CtrlCEndsASearchThatWaits) {
  if (!HaveProgram("tmux")) GTEST_SKIP() << "needs tmux";
  Configure("wait 0\n");
  Mount(mnt_, {"--tree", "alpha,dead/target", "--dead", "dead", "--wake", "none"});
  ScratchDirectory socket("vtrail-hang-tmux");
  TmuxSession session(socket.path(),
                      {"PATH=/usr/bin:/bin", "HOME=" + socket.path(), "VTRAIL_CONFIG=" + config_});
  ASSERT_TRUE(session.Start({"sh"}, mnt_)) << session.error();
  session.Type(kBinary + " .# target");
  ASSERT_TRUE(
      WaitUntil([&] { return ReadFile(log_).find("held READDIR dead") != std::string::npos; }, 60));
  session.Press({"C-c"});
  // Read by the shell once its prompt is back.
  session.Type("echo \"status=$?\"");
  EXPECT_TRUE(WaitForScreen(&session, "status=130")) << session.Screen();
}

// The picker shows the first matches at once and answers keys while the
// search goes on: here it waits for ever on a dead directory, and the
// count says it is still searching. Enter, Esc and Ctrl-C end the program
// all the same.
TEST_F(HangingMounts, PickerAnswersWhileTheSearchWaits) {
  if (!HaveProgram("tmux")) GTEST_SKIP() << "needs tmux";
  Configure("wait 0\n");
  Mount(mnt_,
        {"--tree", "alpha/target,dead/target,zeta/target", "--dead", "dead", "--wake", "none"});
  struct Case {
    const char* key;
    std::string status;
    std::string output;
  };
  const Case cases[] = {{"Enter", "0\n", "cd '" + mnt_ + "/alpha/target'"},
                        {"Escape", "1\n", ""},
                        {"C-c", "130\n", ""}};
  std::size_t held = 0;  // the log's lines for the dead directory so far
  const auto heldCount = [&] {
    const std::string log = ReadFile(log_);
    std::size_t count = 0;
    for (std::size_t at = 0; (at = log.find("held READDIR dead", at)) != std::string::npos; ++at)
      ++count;
    return count;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ScratchDirectory socket("vtrail-hang-pick");
    const std::string out = socket.path() + "/out", done = socket.path() + "/done";
    TmuxSession session(socket.path(), {"PATH=/usr/bin:/bin", "HOME=" + socket.path(),
                                        "VTRAIL_CONFIG=" + config_, "LANG=C.UTF-8"});
    ASSERT_TRUE(
        session.Start({"sh", "-c", "\"$0\" --pick .# target >\"$1\"; echo $? >\"$2\"; sleep 60",
                       kBinary, out, done},
                      mnt_))
        << session.error();
    ASSERT_TRUE(WaitForScreen(&session, "1 match, searching\xe2\x80\xa6")) << session.Screen();
    ASSERT_TRUE(WaitUntil([&] { return heldCount() > held; }, 60));
    held = heldCount();
    EXPECT_NE(session.Screen().find("> " + mnt_ + "/alpha/target"), std::string::npos)
        << session.Screen();
    session.Press({c.key});
    ASSERT_TRUE(WaitForContent(done, 60)) << session.Screen();
    EXPECT_EQ(ReadFile(done), c.status);
    EXPECT_EQ(ReadFile(out), c.output);
  }
}

}  // namespace
