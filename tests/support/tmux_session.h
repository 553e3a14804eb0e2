// An interactive shell in a real terminal: a tmux session on a server of
// its own, typed into and read back like a user's screen.
#ifndef VTRAIL_TESTS_SHELL_TMUX_SESSION_H_
#define VTRAIL_TESTS_SHELL_TMUX_SESSION_H_

#include <string>
#include <vector>

class TmuxSession {
 public:
  // The server's socket lives in socketDirectory; the shell started by
  // Start gets exactly the given environment (plus tmux's TERM and TMUX).
  TmuxSession(std::string socketDirectory, std::vector<std::string> environment);
  ~TmuxSession();  // ends the server and the shell in it
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Starts the command in a detached session; false (with the reason in
  // error()) when tmux refuses.
  bool Start(const std::vector<std::string>& command);
  // Types the text and presses Enter.
  void Type(const std::string& text);
  // Everything the terminal shows and has scrolled away, wrapped lines
  // joined.
  std::string Screen();
  const std::string& error() const { return error_; }

 private:
  bool Tmux(const std::vector<std::string>& arguments, std::string* out = nullptr);

  std::string socketDirectory_;
  std::vector<std::string> environment_;
  bool started_ = false;
  std::string error_;
};

// Waits until the file exists; false after the timeout.
bool WaitForFile(const std::string& path, int timeoutSeconds);

#endif  // VTRAIL_TESTS_SHELL_TMUX_SESSION_H_
