// Text helpers of the runtime library: file-name parts of Windows paths and Format.
// Uses only the standard library and the code page of CodePage.h; the file-name parts are
// written beside the path algebra of WindowsPath.h and walk a path the same way.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <variant>

#include "rtl/CodePage.h"
#include "rtl/Exception.h"
#include "rtl/System.h"

namespace rtl {

// File-name parts with "\" and ":" as separators; in a double-byte code page a trail byte is
// never taken for a separator or a dot.
// ExtractFileExt: from the last "." after the last separator, dot included; else "".
// ExtractFileName: what follows the last separator.
// ExtractFilePath: everything up to and including the last separator.
AnsiString ExtractFileExt(std::string_view path);
// `path` with its extension (as ExtractFileExt finds it) replaced by `extension`, or with
// `extension` appended when it has none; an empty `extension` removes it.
AnsiString ChangeFileExt(std::string_view path, std::string_view extension);
AnsiString ExtractFileName(std::string_view path);
AnsiString ExtractFilePath(std::string_view path);
// ExtractFilePath without its trailing separator (but "C:\" stays "C:\").
AnsiString ExtractFileDir(std::string_view path);
// Position of the last separator (or of the last byte of `delimiters`), npos when none.
std::size_t LastDelimiter(std::string_view delimiters, std::string_view path);

// One argument of Format: text for %s, a whole number for %d.
using TVarRec = std::variant<AnsiString, std::int64_t>;
struct FormatArg {
  TVarRec value;
  FormatArg(std::string_view s) : value(AnsiString(s)) {}
  FormatArg(const char* s) : value(AnsiString(s)) {}
  FormatArg(const AnsiString& s) : value(s) {}
  FormatArg(int v) : value(std::int64_t{v}) {}
  FormatArg(long v) : value(std::int64_t{v}) {}
  FormatArg(long long v) : value(std::int64_t{v}) {}
  FormatArg(unsigned v) : value(std::int64_t{v}) {}
};

// Fills %s, %d (and %% for a percent sign). More specifiers than arguments, an argument of the
// wrong kind, or an unknown specifier throws EConvertError naming the format string.
AnsiString Format(std::string_view format, std::initializer_list<FormatArg> args);

}  // namespace rtl
