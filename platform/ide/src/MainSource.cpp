// The main source's first keyword and the directives that rename its target. A small scanner:
// directives inside strings or line comments do not count, and comments are ended a
// character at a time so a double-byte character's trail byte never closes one.
#include <cctype>

#include "ide/ProjectFile.h"
#include "rtl/CodePage.h"
#include "rtl/Text.h"

namespace ide {

using rtl::TrimSpace;

namespace {

bool IdentStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Position just past `close`, scanning whole characters; npos when it never comes.
std::size_t FindClose(std::string_view text, std::size_t from, std::string_view close) {
  for (std::size_t i = from; i < text.size(); i += rtl::CharLength(text, i)) {
    if (text.compare(i, close.size(), close) == 0) return i;
  }
  return std::string_view::npos;
}

// The argument of a directive: a quoted string, or the first word.
AnsiString Argument(std::string_view rest) {
  rest = TrimSpace(rest);
  if (!rest.empty() && rest.front() == '\'') {
    const std::size_t end = rest.find('\'', 1);
    return AnsiString(rest.substr(1, end == std::string_view::npos ? rest.size() - 1 : end - 1));
  }
  std::size_t end = 0;
  while (end < rest.size() && !std::isspace(static_cast<unsigned char>(rest[end]))) ++end;
  return AnsiString(rest.substr(0, end));
}

void Directive(std::string_view body, MainSourceInfo& info) {
  std::size_t n = 0;
  while (n < body.size() && IdentChar(body[n])) ++n;
  if (n == 0) return;
  const AnsiString name = rtl::UpperCase(body.substr(0, n));
  const std::string_view rest = body.substr(n);
  // A switch such as {$E+} is not a directive with an argument.
  if (!rest.empty() && !std::isspace(static_cast<unsigned char>(rest.front()))) return;
  if (name == "E" || name == "EXTENSION") {
    AnsiString ext = Argument(rest);
    while (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
    if (!ext.empty()) {
      info.extension = "." + ext;
    } else if (!TrimSpace(rest).empty() && TrimSpace(rest).front() == '\'') {
      info.extension = "";  // {$E ''}: a target without extension, said in so many words
    }
  } else if (name == "LIBSUFFIX") {
    info.libSuffix = Argument(rest);
  } else if (name == "LIBPREFIX") {
    info.libPrefix = Argument(rest);
  }
}

}  // namespace

AnsiString MainSourceInfo::TargetExtension() const {
  switch (kind) {
    case ProjectKind::Program:
      return extension.value_or(".exe");
    case ProjectKind::Library:
      return extension.value_or(".dll");
    case ProjectKind::Package:
      return ".bpl";
  }
  return ".exe";
}

std::optional<MainSourceInfo> ParseMainSource(std::string_view text) {
  std::size_t bom = 0;
  if (text.starts_with("\xEF\xBB\xBF")) {
    text.remove_prefix(3);
    bom = 3;
  }
  MainSourceInfo info;
  bool haveKeyword = false;
  bool haveName = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (text.compare(i, 2, "//") == 0) {
      const std::size_t eol = text.find('\n', i);
      i = eol == std::string_view::npos ? text.size() : eol + 1;
    } else if (c == '{' || text.compare(i, 2, "(*") == 0) {
      const std::string_view close = c == '{' ? "}" : "*)";
      const std::size_t start = i + (c == '{' ? 1 : 2);
      const std::size_t end = FindClose(text, start, close);
      const std::string_view body =
          text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
      if (!body.empty() && body.front() == '$') Directive(body.substr(1), info);
      i = end == std::string_view::npos ? text.size() : end + close.size();
    } else if (c == '\'') {
      const std::size_t end = text.find('\'', i + 1);
      i = end == std::string_view::npos ? text.size() : end + 1;
    } else if (IdentStart(c)) {
      std::size_t n = i;
      while (n < text.size() && IdentChar(text[n])) ++n;
      if (!haveKeyword) {
        const AnsiString word = rtl::UpperCase(text.substr(i, n - i));
        if (word == "PROGRAM") {
          info.kind = ProjectKind::Program;
        } else if (word == "LIBRARY") {
          info.kind = ProjectKind::Library;
        } else if (word == "PACKAGE") {
          info.kind = ProjectKind::Package;
        } else {
          return std::nullopt;
        }
        haveKeyword = true;
      } else if (!haveName) {
        info.nameOffset = bom + i;
        info.nameLength = n - i;
        haveName = true;
      }
      i = n;
    } else {
      i += rtl::CharLength(text, i);
    }
  }
  if (!haveKeyword) return std::nullopt;
  return info;
}

}  // namespace ide
