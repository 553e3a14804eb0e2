// A program in a real terminal: a tmux session on a server of its own,
// typed into and read back like a user's screen.
#ifndef VTRAIL_TESTS_SUPPORT_TMUX_SESSION_H_
#define VTRAIL_TESTS_SUPPORT_TMUX_SESSION_H_

#include <string>
#include <vector>

class TmuxSession {
 public:
  // The server's socket lives in socketDirectory; the program started by
  // Start gets exactly the given environment (plus tmux's TERM and TMUX).
  TmuxSession(std::string socketDirectory, std::vector<std::string> environment, int width = 240,
              int height = 50);
  ~TmuxSession();  // ends the server and the program in it
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Starts the command in a detached session, in `directory` (the socket
  // directory when empty); false (with the reason in error()) when tmux
  // refuses.
  bool Start(const std::vector<std::string>& command, const std::string& directory = "");
  // Types the text and presses Enter.
  void Type(const std::string& text);
  // Presses keys by tmux's names for them (Tab, Escape, C-c, ...).
  void Press(const std::vector<std::string>& keys);
  // Everything the terminal shows and has scrolled away, wrapped lines
  // joined.
  std::string Screen();
  // What the terminal shows now, with the escape sequences of its colours
  // and attributes.
  std::string ScreenWithAttributes();
  // Gives the terminal another size, as a user dragging its window would.
  void Resize(int width, int height);
  const std::string& error() const { return error_; }

 private:
  bool Tmux(const std::vector<std::string>& arguments, std::string* out = nullptr);

  std::string socketDirectory_;
  std::vector<std::string> environment_;
  int width_;
  int height_;
  bool started_ = false;
  std::string error_;
};

// How often the screen shows the text.
int CountOnScreen(TmuxSession* session, const std::string& text);

// Waits until the screen shows the text `times` times; false after a
// minute.
bool WaitForScreen(TmuxSession* session, const std::string& text, int times = 1);

// The runner's own environment, as NAME=value texts.
std::vector<std::string> CurrentEnvironment();

#endif  // VTRAIL_TESTS_SUPPORT_TMUX_SESSION_H_
