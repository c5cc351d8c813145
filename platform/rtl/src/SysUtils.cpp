#include "rtl/SysUtils.h"

#include <cstdio>

namespace rtl {
namespace {

// Scans forward from the start so that the second byte of a double-byte character is never
// looked at on its own. Returns the start of the last character found in `delimiters` and the
// start of the character before it.
struct Delimiter {
  std::size_t pos = std::string_view::npos;
  std::size_t previous = std::string_view::npos;
};

Delimiter FindLastDelimiter(std::string_view delimiters, std::string_view path) {
  Delimiter found;
  // Only a double-byte code page hides delimiters inside characters; in any other every byte
  // is a character, and the search may start from the end.
  if (!IsDoubleByteCodePage(GetACP())) {
    found.pos = path.find_last_of(delimiters);
    if (found.pos != std::string_view::npos && found.pos > 0) found.previous = found.pos - 1;
    return found;
  }
  std::size_t previous = std::string_view::npos;
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t len = CharLength(path, i);
    if (len == 1 && delimiters.find(path[i]) != std::string_view::npos) {
      found.pos = i;
      found.previous = previous;
    }
    previous = i;
    i += len;
  }
  return found;
}

constexpr std::string_view kSeparators = "\\:";

}  // namespace

std::size_t LastDelimiter(std::string_view delimiters, std::string_view path) {
  return FindLastDelimiter(delimiters, path).pos;
}

AnsiString ExtractFileExt(std::string_view path) {
  const std::size_t i = LastDelimiter(".\\:", path);
  if (i == std::string_view::npos || path[i] != '.') return {};
  return AnsiString(path.substr(i));
}

AnsiString ChangeFileExt(std::string_view path, std::string_view extension) {
  const std::size_t i = LastDelimiter(".\\:", path);
  const std::size_t end = i != std::string_view::npos && path[i] == '.' ? i : path.size();
  return AnsiString(path.substr(0, end)) + AnsiString(extension);
}

AnsiString ExtractFileName(std::string_view path) {
  const std::size_t i = LastDelimiter(kSeparators, path);
  return AnsiString(i == std::string_view::npos ? path : path.substr(i + 1));
}

AnsiString ExtractFilePath(std::string_view path) {
  const std::size_t i = LastDelimiter(kSeparators, path);
  return AnsiString(i == std::string_view::npos ? std::string_view{} : path.substr(0, i + 1));
}

AnsiString ExtractFileDir(std::string_view path) {
  const Delimiter d = FindLastDelimiter(kSeparators, path);
  if (d.pos == std::string_view::npos) return {};
  std::size_t end = d.pos + 1;
  // A backslash goes unless it is the root of the path ("\", "C:\", "\\").
  if (path[d.pos] == '\\' && d.previous != std::string_view::npos &&
      !(CharLength(path, d.previous) == 1 &&
        kSeparators.find(path[d.previous]) != std::string_view::npos))
    end = d.pos;
  return AnsiString(path.substr(0, end));
}

AnsiString Format(std::string_view format, std::initializer_list<FormatArg> args) {
  const auto fail = [&](const std::string& why) -> EConvertError {
    return EConvertError("Format '" + std::string(format) +
                         "' invalid or incompatible with argument: " + why);
  };
  AnsiString out;
  out.reserve(format.size());
  auto next = args.begin();
  for (std::size_t i = 0; i < format.size();) {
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
      const unsigned char c = static_cast<unsigned char>(kind);
      char shown[8];
      if (c >= 0x20 && c < 0x7F)
        std::snprintf(shown, sizeof shown, "%%%c", kind);
      else
        std::snprintf(shown, sizeof shown, "%%\\x%02X", c);
      throw fail("unknown specifier " + std::string(shown) + " (only %s, %d and %% are supported)");
    }
    const std::size_t index = static_cast<std::size_t>(next - args.begin());
    if (next == args.end())
      throw fail("specifier %" + std::string(1, kind) + " has no argument (" +
                 std::to_string(args.size()) + " given)");
    const TVarRec& value = next->value;
    ++next;
    if (kind == 's') {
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
