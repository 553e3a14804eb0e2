// A FUSE mount that stops answering on purpose (hanging_mount.py), for the
// suites that test searches meeting dead and slow mounts. Only in a mount
// namespace of the test's own: nothing else on the machine may walk in.
#ifndef VTRAIL_TESTS_SUPPORT_HANGING_MOUNT_H_
#define VTRAIL_TESTS_SUPPORT_HANGING_MOUNT_H_

#include <sys/types.h>

#include <string>
#include <vector>

// Why this machine cannot make such mounts (not root, no /dev/fuse, no
// python3); empty when it can.
std::string WhyNoHangingMounts();

// Moves the calling process, and what it starts from now on, into a mount
// namespace of its own, whose mounts nothing outside sees.
bool EnterPrivateMountNamespace();

class HangingMount {
 public:
  HangingMount() = default;
  // Ends the daemon, which fails every call still waiting on it; only then
  // is the mount taken away, lazily, without a look at it.
  ~HangingMount();
  HangingMount(const HangingMount&) = delete;
  HangingMount& operator=(const HangingMount&) = delete;

  // Mounts the fixture at `mountPoint` (made when missing) with the
  // fixture's `options`; a line for each call it holds unanswered goes to
  // `log`. False, with the reason in error(), when it cannot.
  bool Start(const std::string& mountPoint, const std::vector<std::string>& options,
             const std::string& log);
  void End();
  const std::string& error() const { return error_; }

 private:
  pid_t daemon_ = -1;
  std::string mountPoint_;
  std::string error_;
};

#endif  // VTRAIL_TESTS_SUPPORT_HANGING_MOUNT_H_
