/*
 * Starts and stops the FUSE fixture daemon behind a hanging mount, and checks whether this machine
 * can host one at all. Start runs the Python fixture, which must answer with a line beginning "pid
 * ". End kills that daemon before it detaches the mount. The destructor calls End, so a mount
 * still running goes away with its object.
 */
#include "tests/support/hanging_mount.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <csignal>

#include "tests/support/process.h"
#include "tests/support/scratch.h"

namespace {

const std::string kFixture = std::string(VTRAIL_TESTS_DIR) + "/support/hanging_mount.py";

}  // namespace

std::string WhyNoHangingMounts() {
  if (geteuid() != 0) return "FUSE mounts of the tests' own need root";
  if (access("/dev/fuse", R_OK | W_OK) != 0) return "FUSE mounts need /dev/fuse";
  if (!HaveProgram("python3")) return "the FUSE fixture needs python3";
  return "";
}

bool EnterPrivateMountNamespace() {
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

HangingMount::~HangingMount() { End(); }

bool HangingMount::Start(const std::string& mountPoint, const std::vector<std::string>& options,
                         const std::string& log) {
  // Calling Start on a running mount ends the earlier one first.
  End();
  if (!MakeDirectories(mountPoint)) {
    error_ = "cannot make " + mountPoint;
    return false;
  }
  std::vector<std::string> argv = {"python3", kFixture, mountPoint, "--log", log};
  argv.insert(argv.end(), options.begin(), options.end());
  const ProcessResult started = RunProcess(argv);
  if (started.status != 0 || started.output.rfind("pid ", 0) != 0) {
    error_ = started.output + started.errors;
    return false;
  }
  // The text after "pid " is the daemon's pid. stol stops at the first non-digit, so a trailing
  // newline does no harm.
  daemon_ = static_cast<pid_t>(std::stol(started.output.substr(4)));
  mountPoint_ = mountPoint;
  return true;
}

void HangingMount::End() {
  if (daemon_ < 0) return;
  kill(daemon_, SIGKILL);
  umount2(mountPoint_.c_str(), MNT_DETACH);
  daemon_ = -1;
}
