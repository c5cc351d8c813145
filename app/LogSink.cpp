#include "LogSink.h"

#include "rtl/CodePage.h"
#include "rtl/Text.h"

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
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t start = i;
    const char32_t c = rtl::DecodeUtf8(utf8, i);
    // The C0 controls, DEL and the C1 controls (U+0080..U+009F), which terminals obey as escapes.
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F))
      hex(static_cast<unsigned>(c));
    else
      out.append(utf8, start, i - start);  // a byte that starts no character is kept as it is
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
