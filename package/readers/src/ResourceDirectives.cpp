#include "readers/ResourceDirectives.h"

#include <cctype>

namespace readers {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsIdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// One argument of a directive's body: a quoted name (with '' for a quote) or a run of
// characters up to a blank. Advances `i`; false when there is none.
bool TakeArgument(std::string_view body, std::size_t& i, std::string& out) {
  while (i < body.size() && IsBlank(body[i])) ++i;
  if (i >= body.size()) return false;
  out.clear();
  if (body[i] == '\'') {
    for (++i; i < body.size(); ++i) {
      if (body[i] != '\'') {
        out += body[i];
      } else if (i + 1 < body.size() && body[i + 1] == '\'') {
        out += '\'';
        ++i;
      } else {
        ++i;
        break;
      }
    }
    return !out.empty();
  }
  while (i < body.size() && !IsBlank(body[i])) out += body[i++];
  return true;
}

// The body of a directive, between "{$" or "(*$" and its close.
void Directive(std::string_view body, int line, std::vector<ResourceDirective>& found) {
  std::size_t i = 0;
  while (i < body.size() && IsIdentChar(body[i])) ++i;
  const std::string_view name = body.substr(0, i);
  if (!SameText(name, "R") && !SameText(name, "RESOURCE")) return;
  // {$R+} and {$R-} switch range checking.
  if (i < body.size() && (body[i] == '+' || body[i] == '-')) return;
  if (i == body.size() || !IsBlank(body[i])) return;
  ResourceDirective d;
  d.line = line;
  if (!TakeArgument(body, i, d.resource)) return;
  if (!TakeArgument(body, i, d.script)) d.script.clear();
  if (found.size() < kMaxDirectives) found.push_back(std::move(d));
}

// Bytes the character at s[i] takes: two for a lead byte before a byte that can follow one (0x40
// or above: a quote, a blank or a line break never does, a brace or a backslash may).
std::size_t Step(std::string_view s, std::size_t i, IsLeadByte lead) {
  return lead && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x40 &&
                 lead(static_cast<unsigned char>(s[i]))
             ? 2
             : 1;
}

// Where `close` first stands from `from` on, at a character's start; npos when nowhere.
std::size_t FindClose(std::string_view s, std::size_t from, std::string_view close,
                      IsLeadByte lead) {
  for (std::size_t i = from; i < s.size(); i += Step(s, i, lead))
    if (s.substr(i, close.size()) == close) return i;
  return std::string_view::npos;
}

int LinesIn(std::string_view text) {
  int n = 0;
  for (const char c : text) n += c == '\n';
  return n;
}

}  // namespace

std::vector<ResourceDirective> FindResourceDirectives(std::string_view s, IsLeadByte lead) {
  std::vector<ResourceDirective> found;
  int line = 1;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (c == '\'') {
      // A string ends at its quote or at the end of its line.
      for (++i; i < s.size() && s[i] != '\n'; i += Step(s, i, lead)) {
        if (s[i] == '\'') {
          if (i + 1 < s.size() && s[i + 1] == '\'') {
            ++i;
            continue;
          }
          ++i;
          break;
        }
      }
    } else if (c == '{' || (c == '(' && i + 1 < s.size() && s[i + 1] == '*')) {
      const std::string_view close = c == '{' ? "}" : "*)";
      const std::size_t open = c == '{' ? 1 : 2;
      const std::size_t end = FindClose(s, i + open, close, lead);
      const std::size_t stop = end == std::string_view::npos ? s.size() : end;
      const std::string_view inside = s.substr(i + open, stop - i - open);
      if (!inside.empty() && inside[0] == '$') Directive(inside.substr(1), line, found);
      line += LinesIn(inside);
      i = end == std::string_view::npos ? s.size() : end + close.size();
    } else {
      i += Step(s, i, lead);
    }
  }
  return found;
}

bool ScriptHasManifest(std::string_view s) {
  std::vector<std::string> tokens;  // of the statement being read
  bool lineStart = true;
  std::size_t i = 0;
  const auto endStatement = [&] { tokens.clear(); };
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\n') {
      lineStart = true;
      endStatement();
      ++i;
      continue;
    }
    if (IsBlank(c)) {
      ++i;
      continue;
    }
    if (lineStart && c == '#') {
      // A preprocessor line, with its continuations.
      while (i < s.size() && s[i] != '\n') {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        ++i;
      }
      continue;
    }
    lineStart = false;
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const std::size_t end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? s.size() : end + 2;
      continue;
    }
    if (c == '"') {
      // A string ends the statement's head: what came before it decides.
      for (++i; i < s.size() && s[i] != '"' && s[i] != '\n'; ++i) {
      }
      if (i < s.size() && s[i] == '"') ++i;
      if (tokens.size() < 3) tokens.emplace_back("\"");
      continue;
    }
    std::size_t start = i;
    while (i < s.size() && !IsBlank(s[i]) && s[i] != '"' && s[i] != '/') ++i;
    if (i == start) ++i;
    if (tokens.size() < 2) tokens.emplace_back(s.substr(start, i - start));
    if (tokens.size() == 2) {
      const bool name = tokens[0] == "1" || tokens[0] == "CREATEPROCESS_MANIFEST_RESOURCE_ID";
      const bool type = tokens[1] == "24" || SameText(tokens[1], "RT_MANIFEST");
      if (name && type) return true;
      tokens.emplace_back();  // the head is read: nothing more counts until the next line
    }
  }
  return false;
}

}  // namespace readers
