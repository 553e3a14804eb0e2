#include "tests/shell/tmux_session.h"

#include <time.h>

#include <utility>

#include "tests/shell/child_process.h"

namespace {

const char kSocketName[] = "vtrail-test";
const char kTarget[] = "vtrail-test:0.0";

}  // namespace

TmuxSession::TmuxSession(std::string socketDirectory, std::vector<std::string> environment)
    : socketDirectory_(std::move(socketDirectory)), environment_(std::move(environment)) {
  environment_.push_back("TMUX_TMPDIR=" + socketDirectory_);
}

TmuxSession::~TmuxSession() {
  if (started_) Tmux({"kill-server"});
}

bool TmuxSession::Tmux(const std::vector<std::string>& arguments, std::string* out) {
  std::vector<std::string> argv = {"tmux", "-L", kSocketName, "-f", "/dev/null"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ChildOptions options;
  options.environment = environment_;
  options.timeoutSeconds = 20;
  const ChildRun run = RunChild(argv, options);
  if (out) *out = run.out;
  if (run.status != 0) error_ = "tmux " + arguments[0] + ": " + run.err;
  return run.status == 0;
}

bool TmuxSession::Start(const std::vector<std::string>& command) {
  // The shell starts in the socket directory, which the caller removes.
  std::vector<std::string> arguments = {"new-session",    "-d", "-s",  "vtrail-test", "-c",
                                        socketDirectory_, "-x", "240", "-y",          "50"};
  arguments.insert(arguments.end(), command.begin(), command.end());
  started_ = Tmux(arguments);
  return started_;
}

void TmuxSession::Type(const std::string& text) {
  Tmux({"send-keys", "-t", kTarget, "-l", "--", text});
  Tmux({"send-keys", "-t", kTarget, "Enter"});
}

std::string TmuxSession::Screen() {
  std::string screen;
  Tmux({"capture-pane", "-p", "-J", "-S", "-", "-t", kTarget}, &screen);
  return screen;
}

bool WaitForFile(const std::string& path, int timeoutSeconds) {
  const timespec pause = {0, 20 * 1000 * 1000};
  for (int waited = 0; waited < timeoutSeconds * 50; ++waited) {
    if (FileExists(path)) return true;
    nanosleep(&pause, nullptr);
  }
  return FileExists(path);
}
