// The main source's first keyword and the directives that rename its target, read with the
// Pascal scanner: directives inside strings or line comments do not count. Conditional
// compilation is followed as this IDE's compiler sees it, since packages built for several
// compiler versions pick their {$LIBSUFFIX} under {$IFDEF VERnnn}. Nothing here recurses on
// the input except the {$IF} expression, whose nesting is bounded.
#include "projects/MainSource.h"

#include <charconv>
#include <cstdlib>
#include <set>
#include <vector>

#include "projects/PascalScanner.h"
#include "rtl/CodePage.h"
#include "rtl/Text.h"

namespace projects {

using rtl::TrimSpace;

namespace {

// "FILE:LINE:COLUMN" of byte offsets, the column counted in characters of the code page. The
// scan asks in the order of the text, so each place is counted on from the one before and a
// file of many faults costs its length once.
class Locator {
 public:
  Locator(const AnsiString& fileName, std::string_view text) : fileName_(fileName), text_(text) {}
  Place At(std::size_t offset) {
    if (offset < pos_) {
      pos_ = 0;
      line_ = column_ = 1;
    }
    for (; pos_ < offset && pos_ < text_.size(); pos_ += rtl::CharLength(text_, pos_)) {
      if (text_[pos_] == '\n') {
        ++line_;
        column_ = 1;
      } else {
        ++column_;
      }
    }
    return {fileName_, line_, column_};
  }

 private:
  const AnsiString& fileName_;
  std::string_view text_;
  std::size_t pos_ = 0, line_ = 1, column_ = 1;
};

// Directives ignored with a warning, at most this many named one by one.
constexpr std::size_t kMaxWarnings = 20;

// Thrown by the {$IF} reader at the offset (within the expression) where it gave up.
struct TooDeep {
  std::size_t offset;
};

// The argument of a directive: a quoted string, or the first word.
AnsiString Argument(std::string_view rest) {
  rest = TrimSpace(rest);
  if (!rest.empty() && rest.front() == '\'') {
    const std::size_t end = rest.find('\'', 1);
    return AnsiString(rest.substr(1, end == std::string_view::npos ? rest.size() - 1 : end - 1));
  }
  std::size_t end = 0;
  while (end < rest.size() && !rtl::IsAsciiSpace(rest[end])) ++end;
  return AnsiString(rest.substr(0, end));
}

// What this IDE's compiler (version 18.5, for 32-bit Windows) defines before the first line.
constexpr const char* kPredefined[] = {"VER180", "VER185", "MSWINDOWS",
                                       "WIN32",  "CPU386", "CONDITIONALEXPRESSIONS"};
constexpr double kCompilerVersion = 18.5;
constexpr double kRtlVersion = 18.0;

// The {$IF} expressions the compiler takes: Defined(X), CompilerVersion and RTLVersion
// compared with numbers, not, and, or, parentheses. Anything else (a constant of the program,
// Declared(X)) is not known here and counts as false, so its branch is passed over.
class IfExpression {
 public:
  IfExpression(std::string_view text, const std::set<AnsiString>& defined)
      : text_(text), defined_(defined) {}
  // Parentheses and "not" nest; real expressions go a few levels deep, so a bound keeps a hostile
  // one from exhausting the stack. Throws TooDeep past it.
  static constexpr int kMaxDepth = 64;

  bool Holds() {
    const std::optional<double> value = Or();
    Skip();
    return value && pos_ == text_.size() && *value != 0;
  }

 private:
  void Skip() {
    while (pos_ < text_.size() && rtl::IsAsciiSpace(text_[pos_])) ++pos_;
  }
  AnsiString Word() {
    Skip();
    const std::size_t from = pos_;
    while (pos_ < text_.size() && IsIdentChar(text_[pos_])) ++pos_;
    return rtl::UpperCase(text_.substr(from, pos_ - from));
  }
  bool Eat(std::string_view token) {
    Skip();
    if (text_.compare(pos_, token.size(), token) != 0) return false;
    pos_ += token.size();
    return true;
  }
  bool EatWord(std::string_view word) {
    const std::size_t at = pos_;
    if (Word() == word) return true;
    pos_ = at;
    return false;
  }
  std::optional<double> Or() {
    std::optional<double> left = And();
    while (EatWord("OR")) {
      const std::optional<double> right = And();
      left = left && right ? std::optional<double>(*left != 0 || *right != 0) : std::nullopt;
    }
    return left;
  }
  std::optional<double> And() {
    std::optional<double> left = Comparison();
    while (EatWord("AND")) {
      const std::optional<double> right = Comparison();
      left = left && right ? std::optional<double>(*left != 0 && *right != 0) : std::nullopt;
    }
    return left;
  }
  std::optional<double> Comparison() {
    const std::optional<double> left = Unary();
    for (const char* op : {"<=", ">=", "<>", "=", "<", ">"}) {
      if (!Eat(op)) continue;
      const std::optional<double> right = Unary();
      if (!left || !right) return std::nullopt;
      const std::string_view o = op;
      if (o == "<=") return *left <= *right;
      if (o == ">=") return *left >= *right;
      if (o == "<>") return *left != *right;
      if (o == "=") return *left == *right;
      if (o == "<") return *left < *right;
      return *left > *right;
    }
    return left;
  }
  void Enter(std::size_t at) {
    if (++depth_ > kMaxDepth) throw TooDeep{at};
  }
  std::optional<double> Unary() {
    Skip();
    const std::size_t at = pos_;
    if (EatWord("NOT")) {
      Enter(at);
      const std::optional<double> value = Unary();
      --depth_;
      return value ? std::optional<double>(*value == 0) : std::nullopt;
    }
    if (Eat("(")) {
      Enter(at);
      const std::optional<double> value = Or();
      --depth_;
      return Eat(")") ? value : std::nullopt;
    }
    Skip();
    if (pos_ < text_.size() && rtl::IsAsciiDigit(text_[pos_])) {
      const std::size_t from = pos_;
      while (pos_ < text_.size() && (rtl::IsAsciiDigit(text_[pos_]) || text_[pos_] == '.')) ++pos_;
      // from_chars, not strtod: the decimal point is '.' whatever the C library's locale says.
      double value = 0;
      std::from_chars(text_.data() + from, text_.data() + pos_, value);
      return value;
    }
    const AnsiString word = Word();
    if (word == "DEFINED") {
      if (!Eat("(")) return std::nullopt;
      const AnsiString name = Word();
      if (name.empty() || !Eat(")")) return std::nullopt;
      return defined_.count(name) ? 1.0 : 0.0;
    }
    if (word == "COMPILERVERSION") return kCompilerVersion;
    if (word == "RTLVERSION") return kRtlVersion;
    return std::nullopt;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  const std::set<AnsiString>& defined_;
};

// The state of {$IFDEF}/{$IF} ... {$ELSE} ... {$ENDIF} nesting and of the defined symbols.
class Conditionals {
 public:
  Conditionals() : defined_(std::begin(kPredefined), std::end(kPredefined)) {}
  bool Active() const { return frames_.empty() || frames_.back().active; }

  // Follows a conditional directive; false when `name` is none.
  bool Follow(const AnsiString& name, std::string_view rest) {
    if (name == "IFDEF" || name == "IFNDEF") {
      const bool defined = defined_.count(rtl::UpperCase(Argument(rest))) != 0;
      Push(name == "IFDEF" ? defined : !defined);
    } else if (name == "IF") {
      Push(IfExpression(rest, defined_).Holds());
    } else if (name == "IFOPT") {
      Push(false);  // the state of a switch is not followed here
    } else if (name == "ELSE" || name == "ELSEIF") {
      if (frames_.empty()) return true;
      Frame& f = frames_.back();
      const bool holds = name == "ELSE" || IfExpression(rest, defined_).Holds();
      f.active = f.outerActive && !f.taken && holds;
      f.taken = f.taken || holds;
    } else if (name == "ENDIF" || name == "IFEND") {
      if (!frames_.empty()) frames_.pop_back();
    } else if (name == "DEFINE" || name == "UNDEF") {
      if (!Active()) return true;
      const AnsiString symbol = rtl::UpperCase(Argument(rest));
      if (name == "DEFINE") {
        defined_.insert(symbol);
      } else {
        defined_.erase(symbol);
      }
    } else {
      return false;
    }
    return true;
  }

 private:
  struct Frame {
    bool outerActive;
    bool taken;  // a branch of this level has held
    bool active;
  };
  void Push(bool holds) {
    const bool outer = Active();
    frames_.push_back({outer, holds, outer && holds});
  }

  std::set<AnsiString> defined_;
  std::vector<Frame> frames_;
};

// A value that becomes part of the target's file name: one holding a folder separator, a drive
// or ".." would name a file elsewhere, which the compiler does not make.
bool IsNamePart(std::string_view value) {
  if (value.find("..") != std::string_view::npos) return false;
  for (std::size_t i = 0; i < value.size(); i += rtl::CharLength(value, i)) {
    const char c = value[i];
    if (rtl::CharLength(value, i) == 1 && (c == '\\' || c == '/' || c == ':')) return false;
  }
  return true;
}

// One directive's body (after "{$"), which starts at `at` in the whole text; the directive
// itself starts at `open`.
void Directive(std::string_view body, std::size_t open, std::size_t at, Locator& where,
               MainSourceInfo& info, Conditionals& conditionals, std::size_t& ignored) {
  std::size_t n = 0;
  while (n < body.size() && IsIdentChar(body[n])) ++n;
  if (n == 0) return;
  const AnsiString name = rtl::UpperCase(body.substr(0, n));
  const std::string_view rest = body.substr(n);
  // A switch such as {$E+} is not a directive with an argument.
  if (!rest.empty() && !rtl::IsAsciiSpace(rest.front())) return;
  try {
    if (conditionals.Follow(name, rest) || !conditionals.Active()) return;
  } catch (const TooDeep& e) {
    throw Error(where.At(at + n + e.offset), "{$" + name + "} expression nested more than " +
                                                 std::to_string(IfExpression::kMaxDepth) + " deep");
  }
  const bool extension = name == "E" || name == "EXTENSION";
  if (!extension && name != "LIBSUFFIX" && name != "LIBPREFIX") return;
  const AnsiString value = Argument(rest);
  if (!IsNamePart(value)) {
    if (++ignored <= kMaxWarnings)
      info.warnings.push_back(where.At(open).ToString() + ": {$" + name + " " + value +
                              "} ignored: the target's name may hold no folder, drive or \"..\"");
    return;
  }
  if (extension) {
    AnsiString ext = value;
    while (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
    if (!ext.empty()) {
      info.extension = "." + ext;
    } else if (!TrimSpace(rest).empty() && TrimSpace(rest).front() == '\'') {
      info.extension = "";  // {$E ''}: a target without extension, said in so many words
    }
  } else if (name == "LIBSUFFIX") {
    info.libSuffix = value;
  } else {
    info.libPrefix = value;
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

std::optional<MainSourceInfo> ParseMainSource(std::string_view text, const AnsiString& fileName) {
  std::size_t bom = 0;
  if (text.starts_with("\xEF\xBB\xBF")) {
    text.remove_prefix(3);
    bom = 3;
  }
  MainSourceInfo info;
  Conditionals conditionals;
  Locator where(fileName, text);
  std::size_t ignored = 0;
  bool haveKeyword = false;
  bool haveName = false;
  PascalScanner scanner(text);
  for (PascalToken token = scanner.Next(); token.kind != PascalToken::End; token = scanner.Next()) {
    if (token.kind == PascalToken::Comment) {
      if (!token.text.empty() && token.text.front() == '$')
        Directive(token.text.substr(1), token.offset, token.body + 1, where, info, conditionals,
                  ignored);
    } else if (token.kind == PascalToken::Identifier) {
      if (!conditionals.Active()) {
        // code the compiler does not see
      } else if (!haveKeyword) {
        const AnsiString word = rtl::UpperCase(token.text);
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
        info.nameOffset = bom + token.offset;
        info.nameLength = token.text.size();
        haveName = true;
      }
    }
  }
  if (ignored > kMaxWarnings)
    info.warnings.push_back(fileName + ": " + std::to_string(ignored - kMaxWarnings) +
                            " more such directives ignored");
  if (!haveKeyword) return std::nullopt;
  return info;
}

}  // namespace projects
