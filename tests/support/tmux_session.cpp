#include "tests/support/tmux_session.h"

#include <unistd.h>

#include <utility>

#include "tests/support/process.h"
#include "tests/support/scratch.h"

extern char** environ;

namespace {

const char kSocketName[] = "vtrail-test";
const char kTarget[] = "vtrail-test:0.0";

}  // namespace

TmuxSession::TmuxSession(std::string socketDirectory, std::vector<std::string> environment,
                         int width, int height)
    : socketDirectory_(std::move(socketDirectory)),
      environment_(std::move(environment)),
      width_(width),
      height_(height) {
  environment_.push_back("TMUX_TMPDIR=" + socketDirectory_);
}

TmuxSession::~TmuxSession() {
  if (started_) Tmux({"kill-server"});
}

bool TmuxSession::Tmux(const std::vector<std::string>& arguments, std::string* out) {
  std::vector<std::string> argv = {"tmux", "-L", kSocketName, "-f", "/dev/null"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ProcessOptions options;
  options.environment = environment_;
  options.timeoutSeconds = 20;
  const ProcessResult run = RunProcess(argv, options);
  if (out) *out = run.output;
  if (run.status != 0) error_ = "tmux " + arguments[0] + ": " + run.errors;
  return run.status == 0;
}

bool TmuxSession::Start(const std::vector<std::string>& command, const std::string& directory) {
  std::vector<std::string> arguments = {
      "new-session", "-d",
      "-s",          "vtrail-test",
      "-c",          directory.empty() ? socketDirectory_ : directory,
      "-x",          std::to_string(width_),
      "-y",          std::to_string(height_)};
  arguments.insert(arguments.end(), command.begin(), command.end());
  started_ = Tmux(arguments);
  return started_;
}

void TmuxSession::Type(const std::string& text) {
  Tmux({"send-keys", "-t", kTarget, "-l", "--", text});
  Tmux({"send-keys", "-t", kTarget, "Enter"});
}

void TmuxSession::Press(const std::vector<std::string>& keys) {
  std::vector<std::string> arguments = {"send-keys", "-t", kTarget};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  Tmux(arguments);
}

std::string TmuxSession::Screen() {
  std::string screen;
  Tmux({"capture-pane", "-p", "-J", "-S", "-", "-t", kTarget}, &screen);
  return screen;
}

std::string TmuxSession::ScreenWithAttributes() {
  std::string screen;
  Tmux({"capture-pane", "-p", "-e", "-t", kTarget}, &screen);
  return screen;
}

void TmuxSession::Resize(int width, int height) {
  Tmux({"resize-window", "-t", kTarget, "-x", std::to_string(width), "-y", std::to_string(height)});
}

std::vector<std::string> CurrentEnvironment() {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) environment.push_back(*entry);
  return environment;
}

int CountOnScreen(TmuxSession* session, const std::string& text) {
  const std::string screen = session->Screen();
  int count = 0;
  for (std::size_t at = 0; (at = screen.find(text, at)) != std::string::npos; at += text.size())
    ++count;
  return count;
}

bool WaitForScreen(TmuxSession* session, const std::string& text, int times) {
  return WaitUntil([&] { return CountOnScreen(session, text) >= times; }, 60);
}
