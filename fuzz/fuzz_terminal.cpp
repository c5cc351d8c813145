// Feeds arbitrary bytes to the terminal's input decoder, whole and in two pieces: both must give
// the same events, the decoder never holds more than the bytes given, and after the pause that
// ends a sequence nothing is left waiting.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/TerminalInput.h"

namespace {

std::vector<vcl::TerminalEvent> Decode(std::string_view bytes, std::size_t split) {
  vcl::TerminalInputDecoder d;
  std::vector<vcl::TerminalEvent> events;
  for (std::string_view piece : {bytes.substr(0, split), bytes.substr(split)}) {
    d.Feed(piece);
    while (auto e = d.Next()) events.push_back(*e);
  }
  for (int k = 0; d.Waiting(); ++k) {
    if (k > 4) std::abort();  // a pause always settles what waits
    if (auto e = d.Flush()) events.push_back(*e);
    while (auto e = d.Next()) events.push_back(*e);
  }
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<vcl::TerminalEvent> whole = Decode(bytes, size);
  if (whole.size() > size + 1) std::abort();
  if (size > 0 && Decode(bytes, size / 2) != whole) std::abort();
  return 0;
}
