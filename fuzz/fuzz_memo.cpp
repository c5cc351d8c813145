// Drives the memo with edits read from arbitrary bytes (pasted pieces of the input, keys,
// selections) in a single- or a double-byte code page, and checks after each that its line
// index, columns and widths are those a walk over the text from each line's start gives. A
// difference is a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rtl/CodePage.h"
#include "support/ReferenceColumn.h"
#include "vcl/StdCtrls.h"

namespace {

using testsupport::ReferenceColumn;

void Check(const vcl::TMemo& memo) {
  const std::string_view text = memo.Text();
  int line = 0, widest = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\n') continue;
    if (memo.LineStart(line) != start) __builtin_trap();
    const std::string_view lineText = memo.LineText(line);
    for (std::size_t at = 0; at <= lineText.size(); at += 1 + lineText.size() / 7)
      if (memo.DisplayColumn(line, at) != ReferenceColumn(lineText, at)) __builtin_trap();
    widest = std::max(widest, ReferenceColumn(lineText, lineText.size()));
    ++line;
    start = i + 1;
  }
  if (memo.LineCount() != line || memo.WidestLine() != widest) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  rtl::SetSystemCodePage(data[0] & 1 ? 932 : 1252);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  vcl::TMemo memo(nullptr);
  memo.WantTabs = true;
  const std::size_t half = bytes.size() / 2;
  memo.SetText(bytes.substr(0, half));
  Check(memo);
  const vcl::TVirtualKey keys[] = {vcl::VK_BACK, vcl::VK_DELETE, vcl::VK_LEFT, vcl::VK_RIGHT,
                                   vcl::VK_UP,   vcl::VK_DOWN,   vcl::VK_HOME, vcl::VK_END,
                                   vcl::VK_TAB,  vcl::VK_RETURN};
  for (std::size_t i = half; i < bytes.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x40) {
      memo.KeyDown(keys[b % std::size(keys)],
                   b & 0x20 ? vcl::TShiftState{vcl::ssShift} : vcl::TShiftState{});
    } else if (b < 0x80) {
      memo.SetSelStart(b * 7919u % (memo.Text().size() + 1));
    } else if (half > 0) {
      const std::size_t from = b * 31u % half, length = std::min<std::size_t>(b % 9, half - from);
      memo.PasteText(bytes.substr(from, length));
    }
    Check(memo);
  }
  return 0;
}
