/*
 * Supplies the fault suites with a drive holding a fresh demo copy, two scanners for leftovers and
 * raw control characters, and the resource bytes a save should produce. The base classes are
 * constructed first, so the drive exists before the demo is copied or opened.
 */
#include "Road.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "res/ResFile.h"
#include "rtl/Text.h"
#include "win/Windows.h"

namespace faults {

std::vector<std::string> TemporaryFiles(const fs::path& root) {
  std::vector<std::string> found;
  std::error_code ec;
  // The error-code overloads end the walk instead of throwing, so a missing root gives an empty
  // list.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.find(".tmp") != std::string::npos || name.find('~') != std::string::npos)
      found.push_back(fs::relative(it->path(), root).string());
  }
  return found;
}

std::string RawControl(const std::string& utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    // DecodeUtf8 moves i past the character, so its starting byte is kept for the message.
    const std::size_t at = i;
    const char32_t c = rtl::DecodeUtf8(utf8, i);
    // Tab and carriage return count too: "a\tb" gives "character U+9 at byte 1".
    if ((c < 0x20 && c != '\n') || c == 0x7F || (c >= 0x80 && c <= 0x9F))
      return "character U+" + std::to_string(static_cast<unsigned>(c)) + " at byte " +
             std::to_string(at);
  }
  return "";
}

// ---- Folders ------------------------------------------------------------------------------

Sandbox::Sandbox(const fs::path& base) : DriveC(base) {
  testsupport::CopyTree(DemoSource(), Demo());
}

// ---- The road -----------------------------------------------------------------------------

Road::Road(bool openDemo) {
  if (openDemo) Open("C:\\Work\\Demo\\Demo.dproj");
}

// ---- Expected content ---------------------------------------------------------------------

std::string RenamedDemoRes() {
  // Read from the source demo, not the sandbox, so a save under test can't alter the expectation.
  const std::string original = ReadBytes(DemoSource() / "Demo.res");
  const std::vector<std::uint8_t> bytes(original.begin(), original.end());
  res::ResFile file = res::ResFile::FromBytes(bytes);
  const auto index = file.Find(res::ResId::Ordinal(24), res::ResId::Ordinal(1));
  if (!index) throw std::logic_error("the demo's resources hold no manifest");
  file.Rename(*index, res::ResId::Ordinal(24), res::ResId::FromAscii("2"));
  const auto out = file.ToBytes();
  return {out.begin(), out.end()};
}

}  // namespace faults
