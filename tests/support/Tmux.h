// A tmux server of the test's own, for the suites that drive a program on a real terminal: its
// own socket and no configuration file, so nothing else on the machine is touched and nobody's
// settings change what the screen shows; the server is killed when the object goes, whatever
// happened. tmux itself is run with support/Process.h.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "support/Process.h"

namespace testsupport {

// Whether tmux is on the PATH (a test that needs it skips without it).
bool HaveTmux();

// Whether the first `text` of a styled screen (Screen(true)) is shown in reverse video, as the
// SGR sequences before it on its line leave it.
bool ShownReversed(const std::string& styled, const std::string& text);

class Tmux {
 public:
  // `name` and this process's id name the socket; `session` names the one session.
  Tmux(const std::string& name, std::string session);
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // A tmux command on this server.
  RunResult Command(std::vector<std::string> args) const;
  // Starts the session detached at this size, running `command`: one word is a shell command
  // line, more are a program and its arguments. False when tmux refused.
  bool Start(int columns, int rows, const std::vector<std::string>& command) const;
  bool Running() const;

  // The screen's text; with `styled`, its attributes too, as escape sequences.
  std::string Screen(bool styled = false) const;
  // Keys by their tmux names ("Enter", "M-s", "BTab").
  void Keys(const std::vector<std::string>& keys) const;
  // Text typed as it stands.
  void Type(const std::string& text) const;
  // Polls the screen every 50 ms, at most `limit`, until it shows `text` (or, with `shown`
  // false, no longer shows it); the last screen seen goes to `last`.
  bool WaitFor(const std::string& text, std::string& last, bool shown = true, bool styled = false,
               std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

 protected:
  const std::string& Target() const { return session_; }

 private:
  std::string socket_;
  std::string session_;
};

}  // namespace testsupport
