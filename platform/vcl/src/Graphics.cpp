#include "vcl/Graphics.h"

namespace vcl {

TColor ColorToRGB(TColor color) {
  if ((static_cast<std::uint32_t>(color) & 0xFF000000u) != 0xFF000000u) return color;
  // The classic system scheme.
  switch (static_cast<std::uint32_t>(color) & 0xFFu) {
    case 0x05:
      return 0xFFFFFF;  // window
    case 0x08:
      return 0x000000;  // window text
    case 0x0D:
      return 0x6A240A;  // highlight
    case 0x0E:
      return 0xFFFFFF;  // highlight text
    case 0x0F:
      return 0xC8D0D4;  // button face
    case 0x12:
      return 0x000000;  // button text
    case 0x1A:
      return 0xCC6600;  // hot light
    default:
      return 0x808080;
  }
}

int TFont::Size(int ppi) const {
  // Points from pixels, rounded as the platform's MulDiv rounds.
  const int h = CharHeight();
  return (h * 72 + ppi / 2) / ppi;
}

}  // namespace vcl
