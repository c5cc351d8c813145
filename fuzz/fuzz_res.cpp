// Feeds arbitrary bytes to the .res reader. Whatever it accepts must write back as exactly the
// bytes it read, and read again as the same entries.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "res/ResFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> input(data, size);
  try {
    res::ResFile file = res::ResFile::FromBytes(input);
    for (std::size_t i = 0; i < file.size(); ++i) {
      (void)file.DataView(i);
      (void)file.entry(i).name.ToString();
    }
    const auto written = file.ToBytes();
    if (written.size() != size || !std::equal(written.begin(), written.end(), data)) std::abort();
    res::ResFile again = res::ResFile::FromBytes(written);
    if (again.size() != file.size()) std::abort();
    // A rename rewrites a header from scratch: the result must read back too.
    if (file.size() > 0) {
      const res::Entry first = file.entry(0);
      if (file.Rename(0, first.type, res::ResId::FromAscii("FUZZ"))) {
        const auto renamed = file.ToBytes();
        res::ResFile third = res::ResFile::FromBytes(renamed);
        if (third.size() != file.size() ||
            !(third.entry(0).name == res::ResId::FromAscii("FUZZ")) ||
            third.Data(0) != file.Data(0))
          std::abort();
      }
    }
  } catch (const res::FormatError&) {
  }
  return 0;
}
