// Colours, cursors and fonts. Uses rtl/.
#pragma once

#include <cstdint>

#include "vcl/Classes.h"

namespace vcl {

// 0x00BBGGRR for plain colours; system colours have the top byte 0xFF and the index below.
using TColor = std::int32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
inline constexpr TColor clWindow = static_cast<TColor>(0xFF000005u);
inline constexpr TColor clWindowText = static_cast<TColor>(0xFF000008u);
inline constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000Fu);
inline constexpr TColor clBtnText = static_cast<TColor>(0xFF000012u);
inline constexpr TColor clHighlight = static_cast<TColor>(0xFF00000Du);
inline constexpr TColor clHighlightText = static_cast<TColor>(0xFF00000Eu);
inline constexpr TColor clHotLight = static_cast<TColor>(0xFF00001Au);
// What a system colour looks like (0x00BBGGRR), for drawing.
TColor ColorToRGB(TColor color);

using TCursor = std::int16_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crHandPoint = -21;

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = rtl::Set<TFontStyle>;
using TFontCharset = std::uint8_t;
inline constexpr TFontCharset DEFAULT_CHARSET = 1;
inline constexpr TFontCharset ANSI_CHARSET = 0;

class TFont : public TObject {
 public:
  AnsiString ClassName() const override { return "TFont"; }
  AnsiString Name = "Tahoma";
  // As the platform stores it: a negative Height is the character height in pixels
  // (Font.Height = -11 in a form description is 11 pixels).
  int Height = -11;
  TColor Color = clWindowText;
  TFontStyles Style;
  TFontCharset Charset = DEFAULT_CHARSET;
  int CharHeight() const { return Height < 0 ? -Height : Height; }
  // Points at `ppi` pixels per inch.
  int Size(int ppi = 96) const;
};

}  // namespace vcl
