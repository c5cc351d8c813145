/*
 * Expands %s, %d and %% in a format, taking arguments strictly in order. A missing argument, a
 * wrong type or an unknown specifier throws EConvertError, while surplus arguments are ignored.
 * For example, "%d%%" with 5 gives "5%".
 */
#include "rtl/SysUtils.h"

#include <cstdio>

namespace rtl {

// The file-name parts declared in SysUtils.h are written with the path algebra, in
// WindowsPath.cpp, so that one walk of the code page's characters serves both.

AnsiString Format(std::string_view format, std::initializer_list<FormatArg> args) {
  const auto fail = [&](const std::string& why) -> EConvertError {
    return EConvertError("Format '" + std::string(format) +
                         "' invalid or incompatible with argument: " + why);
  };
  AnsiString out;
  out.reserve(format.size());
  auto next = args.begin();
  for (std::size_t i = 0; i < format.size();) {
    // Stepping by whole characters keeps a trail byte from being tested as "%".
    const std::size_t len = CharLength(format, i);
    if (len != 1 || format[i] != '%') {
      out.append(format.substr(i, len));
      i += len;
      continue;
    }
    if (i + 1 >= format.size()) throw fail("'%' at the end of the format has no specifier");
    const char kind = format[i + 1];
    i += 2;
    if (kind == '%') {
      out += '%';
      continue;
    }
    if (kind != 's' && kind != 'd') {
      // Unsigned, so a byte from 0x80 up prints as two hex digits instead of a sign-extended
      // value.
      const unsigned char c = static_cast<unsigned char>(kind);
      char shown[8];
      if (c >= 0x20 && c < 0x7F)
        std::snprintf(shown, sizeof shown, "%%%c", kind);
      else
        std::snprintf(shown, sizeof shown, "%%\\x%02X", c);
      throw fail("unknown specifier " + std::string(shown) + " (only %s, %d and %% are supported)");
    }
    // Zero-based position for the error messages, taken before next moves on.
    const std::size_t index = static_cast<std::size_t>(next - args.begin());
    // Must come before next is dereferenced below.
    if (next == args.end())
      throw fail("specifier %" + std::string(1, kind) + " has no argument (" +
                 std::to_string(args.size()) + " given)");
    const TVarRec& value = next->value;
    ++next;
    if (kind == 's') {
      // Nothing is converted: a number given to %s is an error, as is text given to %d.
      const auto* text = std::get_if<AnsiString>(&value);
      if (!text) throw fail("argument " + std::to_string(index) + " for %s is not text");
      out += *text;
    } else {
      const auto* number = std::get_if<std::int64_t>(&value);
      if (!number)
        throw fail("argument " + std::to_string(index) + " for %d is not a whole number");
      out += std::to_string(*number);
    }
  }
  return out;
}

}  // namespace rtl
