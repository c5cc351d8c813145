// Prints the IDE's messages log on stderr, one line as each is logged, converted from the code
// page to UTF-8 with control characters made visible. While the terminal front end owns the
// screen, lines are held and printed when it ends. Uses rtl/.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace app {

// UTF-8 text as it may reach a terminal: every C0 or C1 control character and DEL shown as \xNN.
std::string EscapeControls(const std::string& utf8);
// A code-page log line made printable.
std::string PrintableLogLine(const std::string& ansiLine);

class LogSink {
 public:
  explicit LogSink(std::FILE* out) : out_(out) {}
  ~LogSink() { Release(); }
  void Write(const std::string& ansiLine);
  // Holds lines until Release (while the screen belongs to the terminal front end).
  void Hold() { holding_ = true; }
  void Release();

 private:
  std::FILE* out_;
  bool holding_ = false;
  std::vector<std::string> held_;
};

}  // namespace app
