#include "support/Tmux.h"

#include <unistd.h>

#include <sstream>
#include <thread>

namespace testsupport {

namespace {

// tmux's full path ("" when it is not on the PATH): the process runner takes no PATH search.
const std::string& TmuxPath() {
  static const std::string path = [] {
    std::string found = RunProgram("/bin/sh", {"-c", "command -v tmux"}).out;
    while (!found.empty() && (found.back() == '\n' || found.back() == '\r')) found.pop_back();
    return found.empty() || found[0] != '/' ? std::string() : found;
  }();
  return path;
}

}  // namespace

bool HaveTmux() {
  return !TmuxPath().empty();
}

Tmux::Tmux(const std::string& name, std::string session)
    : socket_(name + "-" + std::to_string(getpid())), session_(std::move(session)) {}

Tmux::~Tmux() {
  Command({"kill-server"});
}

RunResult Tmux::Command(std::vector<std::string> args) const {
  if (!HaveTmux()) return {};
  args.insert(args.begin(), {"-L", socket_, "-f", "/dev/null"});
  return RunProgram(TmuxPath(), args);
}

bool Tmux::Start(int columns, int rows, const std::vector<std::string>& command) const {
  std::vector<std::string> args{
      "new-session",       "-d", "-s", session_, "-x", std::to_string(columns), "-y",
      std::to_string(rows)};
  args.insert(args.end(), command.begin(), command.end());
  return Command(args).status == 0;
}

bool Tmux::Running() const {
  return Command({"has-session", "-t", session_}).status == 0;
}

std::string Tmux::Screen(bool styled) const {
  if (styled) return Command({"capture-pane", "-e", "-p", "-t", session_}).out;
  return Command({"capture-pane", "-p", "-t", session_}).out;
}

void Tmux::Keys(const std::vector<std::string>& keys) const {
  std::vector<std::string> args{"send-keys", "-t", session_};
  args.insert(args.end(), keys.begin(), keys.end());
  Command(args);
}

void Tmux::Type(const std::string& text) const {
  Command({"send-keys", "-t", session_, "-l", text});
}

bool Tmux::WaitFor(const std::string& text, std::string& last, bool shown, bool styled,
                   std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    last = Screen(styled);
    if ((last.find(text) != std::string::npos) == shown) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool ShownReversed(const std::string& styled, const std::string& text) {
  const std::size_t at = styled.find(text);
  if (at == std::string::npos) return false;
  const std::size_t lineStart = styled.rfind('\n', at);
  bool reverse = false;
  for (std::size_t i = lineStart == std::string::npos ? 0 : lineStart; i < at; ++i) {
    if (styled.compare(i, 2, "\x1b[") != 0) continue;
    const std::size_t end = styled.find('m', i);
    if (end == std::string::npos || end > at) break;
    std::istringstream params(styled.substr(i + 2, end - i - 2));
    std::string param;
    bool any = false;
    while (std::getline(params, param, ';')) {
      any = true;
      if (param == "38" || param == "48") {
        // An extended colour: 5;index or 2;r;g;b, none of it an attribute.
        std::string form;
        std::getline(params, form, ';');
        for (int k = form == "2" ? 3 : 1; k > 0 && std::getline(params, param, ';'); --k) {
        }
        continue;
      }
      if (param.empty() || param == "0" || param == "27") reverse = false;
      if (param == "7") reverse = true;
    }
    if (!any) reverse = false;
    i = end;
  }
  return reverse;
}

}  // namespace testsupport
