#include "LogSink.h"

#include "rtl/CodePage.h"

namespace app {

std::string EscapeControls(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  auto hex = [&out](unsigned v) {
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[(v >> 4) & 0xF];
    out += digits[v & 0xF];
  };
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x20 || b == 0x7F) {
      hex(b);
    } else if (b == 0xC2 && i + 1 < utf8.size() &&
               static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      // U+0080..U+009F: the C1 controls, which terminals obey as escapes.
      hex(static_cast<unsigned char>(utf8[++i]));
    } else {
      out += utf8[i];
    }
  }
  return out;
}

std::string PrintableLogLine(const std::string& ansiLine) {
  return EscapeControls(rtl::AnsiToUtf8(ansiLine));
}

void LogSink::Write(const std::string& ansiLine) {
  std::string line = PrintableLogLine(ansiLine);
  if (holding_) {
    held_.push_back(std::move(line));
    return;
  }
  std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
}

void LogSink::Release() {
  holding_ = false;
  for (const auto& line : held_) std::fprintf(out_, "%s\n", line.c_str());
  held_.clear();
  std::fflush(out_);
}

}  // namespace app
