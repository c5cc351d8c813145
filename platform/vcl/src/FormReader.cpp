#include "vcl/FormReader.h"

#include <charconv>

#include "FormFault.h"
#include "rtl/CodePage.h"
#include "rtl/Text.h"

namespace vcl {

namespace {

using dfm::Fail;

constexpr int kMaxDepth = 64;

bool IsIdentStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentChar(char c) {
  return IsIdentStart(c) || (c >= '0' && c <= '9');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

struct Token {
  enum class Kind { End, Ident, Integer, String, Symbol };
  Kind kind = Kind::End;
  std::string text;  // identifier, digits, symbol, or the string's bytes
  int line = 1;
};

class Parser {
 public:
  Parser(std::string_view text, std::string_view resource) : src_(text), resource_(resource) {
    Advance();
  }

  DfmObject ParseRoot() {
    if (!IsKeyword("object"))
      Fail(resource_, tok_.line, "expected 'object', found " + Describe(tok_));
    DfmObject root = ParseObject(0);
    if (tok_.kind != Token::Kind::End)
      Fail(resource_, tok_.line, "unexpected text after the final 'end': " + Describe(tok_));
    return root;
  }

 private:
  static std::string Describe(const Token& t) {
    switch (t.kind) {
      case Token::Kind::End:
        return "the end of the description";
      case Token::Kind::String:
        return "a string";
      default:
        return "'" + t.text + "'";
    }
  }

  bool IsKeyword(std::string_view word) const {
    return tok_.kind == Token::Kind::Ident && rtl::SameText(tok_.text, word);
  }
  bool IsSymbol(char c) const {
    return tok_.kind == Token::Kind::Symbol && tok_.text.size() == 1 && tok_.text[0] == c;
  }

  void SkipBlanks() {
    while (pos_ < src_.size()) {
      const char c = src_[pos_];
      if (c == '\n') {
        ++line_;
      } else if (c == '\r') {
        if (pos_ + 1 >= src_.size() || src_[pos_ + 1] != '\n') ++line_;
      } else if (c != ' ' && c != '\t' && c != '\f' && c != '\v') {
        break;
      }
      ++pos_;
    }
  }

  void Advance() {
    SkipBlanks();
    tok_ = Token{};
    tok_.line = line_;
    if (pos_ >= src_.size()) return;
    const char c = src_[pos_];
    if (IsIdentStart(c)) {
      const std::size_t start = pos_;
      while (pos_ < src_.size() &&
             (IsIdentChar(src_[pos_]) ||
              (src_[pos_] == '.' && pos_ + 1 < src_.size() && IsIdentStart(src_[pos_ + 1]))))
        ++pos_;
      tok_.kind = Token::Kind::Ident;
      tok_.text.assign(src_.substr(start, pos_ - start));
    } else if (IsDigit(c)) {
      const std::size_t start = pos_;
      while (pos_ < src_.size() && (IsIdentChar(src_[pos_]) || src_[pos_] == '.')) ++pos_;
      tok_.kind = Token::Kind::Integer;
      tok_.text.assign(src_.substr(start, pos_ - start));
      for (char d : tok_.text)
        if (!IsDigit(d)) Fail(resource_, line_, "invalid number '" + tok_.text + "'");
    } else if (c == '\'' || c == '#') {
      tok_.kind = Token::Kind::String;
      tok_.text = LexString();
    } else if (std::string_view(":=[](),+-").find(c) != std::string_view::npos) {
      tok_.kind = Token::Kind::Symbol;
      tok_.text.assign(1, c);
      ++pos_;
    } else {
      const unsigned char u = static_cast<unsigned char>(c);
      if (u >= 0x21 && u < 0x7F)
        Fail(resource_, line_, std::string("unexpected character '") + c + "'");
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", u);
      Fail(resource_, line_, std::string("unexpected byte ") + hex);
    }
  }

  // Quoted pieces and #nn codes written next to each other make one string. Codes below 256
  // are bytes of the code page; larger ones are UTF-16 code units, converted as a run so
  // surrogate pairs stay whole.
  std::string LexString() {
    std::string out;
    std::u16string wide;
    auto flushWide = [&] {
      if (!wide.empty()) out += rtl::Utf16ToAnsi(wide);
      wide.clear();
    };
    while (pos_ < src_.size()) {
      const char c = src_[pos_];
      if (c == '\'') {
        flushWide();
        ++pos_;
        while (true) {
          if (pos_ >= src_.size() || src_[pos_] == '\n' || src_[pos_] == '\r')
            Fail(resource_, line_, "unterminated string");
          if (src_[pos_] == '\'') {
            if (pos_ + 1 < src_.size() && src_[pos_ + 1] == '\'') {
              out += '\'';
              pos_ += 2;
              continue;
            }
            ++pos_;
            break;
          }
          out += src_[pos_++];
        }
      } else if (c == '#') {
        ++pos_;
        const std::size_t start = pos_;
        while (pos_ < src_.size() && IsDigit(src_[pos_])) ++pos_;
        const std::string_view digits = src_.substr(start, pos_ - start);
        if (digits.empty()) Fail(resource_, line_, "expected digits after '#'");
        unsigned long code = 0;
        const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
        if (ec != std::errc() || ptr != digits.data() + digits.size() || code > 0xFFFF)
          Fail(resource_, line_, "invalid character code #" + std::string(digits));
        if (code < 256) {
          flushWide();
          out += static_cast<char>(code);
        } else {
          wide += static_cast<char16_t>(code);
        }
      } else {
        break;
      }
    }
    flushWide();
    return out;
  }

  DfmObject ParseObject(int depth) {
    if (depth > kMaxDepth) Fail(resource_, tok_.line, "objects nested too deeply");
    DfmObject obj;
    obj.line = tok_.line;
    Advance();  // 'object'
    if (tok_.kind != Token::Kind::Ident || IsKeyword("end") || IsKeyword("object"))
      Fail(resource_, tok_.line,
           "expected the name and class of the object, found " + Describe(tok_));
    std::string first = tok_.text;
    Advance();
    if (IsSymbol(':')) {
      Advance();
      if (tok_.kind != Token::Kind::Ident)
        Fail(resource_, tok_.line, "expected the class of " + first + ", found " + Describe(tok_));
      obj.name = std::move(first);
      obj.className = tok_.text;
      Advance();
    } else {
      obj.className = std::move(first);
    }
    const std::string& label = obj.name.empty() ? obj.className : obj.name;
    while (true) {
      if (tok_.kind == Token::Kind::End)
        Fail(resource_, tok_.line, "the description ends before the 'end' of " + label);
      if (IsKeyword("end")) {
        Advance();
        return obj;
      }
      if (IsKeyword("object")) {
        obj.children.push_back(ParseObject(depth + 1));
        continue;
      }
      if (tok_.kind != Token::Kind::Ident)
        Fail(resource_, tok_.line,
             "expected a property, 'object' or 'end', found " + Describe(tok_));
      DfmProperty prop;
      prop.name = tok_.text;
      prop.line = tok_.line;
      Advance();
      if (!IsSymbol('='))
        Fail(resource_, tok_.line, "expected '=' after " + prop.name + ", found " + Describe(tok_));
      Advance();
      prop.value = ParseValue(prop.name);
      obj.properties.push_back(std::move(prop));
    }
  }

  // A string with its '+' joins, an integer with its sign, or an identifier.
  bool ParseScalar(DfmValue& v) {
    if (tok_.kind == Token::Kind::String) {
      v.kind = DfmValue::Kind::String;
      v.text = tok_.text;
      Advance();
      while (IsSymbol('+')) {
        Advance();
        if (tok_.kind != Token::Kind::String)
          Fail(resource_, tok_.line, "expected a string after '+', found " + Describe(tok_));
        v.text += tok_.text;
        Advance();
      }
      return true;
    }
    bool negative = false;
    if (IsSymbol('-') || IsSymbol('+')) {
      negative = IsSymbol('-');
      const int line = tok_.line;
      Advance();
      if (tok_.kind != Token::Kind::Integer)
        Fail(resource_, line, "expected a number after the sign, found " + Describe(tok_));
    }
    if (tok_.kind == Token::Kind::Integer) {
      std::int64_t n = 0;
      const std::string& d = tok_.text;
      const auto [ptr, ec] = std::from_chars(d.data(), d.data() + d.size(), n);
      const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
      if (ec != std::errc() || ptr != d.data() + d.size() || n > limit)
        Fail(resource_, tok_.line,
             "integer " + std::string(negative ? "-" : "") + d + " is out of range");
      v.kind = DfmValue::Kind::Integer;
      v.integer = negative ? -n : n;
      Advance();
      return true;
    }
    if (tok_.kind == Token::Kind::Ident && !IsKeyword("object") && !IsKeyword("end")) {
      v.kind = DfmValue::Kind::Identifier;
      v.text = tok_.text;
      Advance();
      return true;
    }
    return false;
  }

  DfmValue ParseValue(const std::string& property) {
    DfmValue v;
    if (IsSymbol('[')) {
      v.kind = DfmValue::Kind::Set;
      Advance();
      while (!IsSymbol(']')) {
        if (tok_.kind != Token::Kind::Ident)
          Fail(resource_, tok_.line, "expected a name or ']' in the set, found " + Describe(tok_));
        v.names.push_back(tok_.text);
        Advance();
        if (IsSymbol(',')) {
          Advance();
          if (tok_.kind != Token::Kind::Ident)
            Fail(resource_, tok_.line,
                 "expected a name after ',' in the set, found " + Describe(tok_));
        } else if (!IsSymbol(']')) {
          Fail(resource_, tok_.line, "expected ',' or ']' in the set, found " + Describe(tok_));
        }
      }
      Advance();
      return v;
    }
    if (IsSymbol('(')) {
      v.kind = DfmValue::Kind::List;
      Advance();
      while (!IsSymbol(')')) {
        DfmValue element;
        if (!ParseScalar(element))
          Fail(resource_, tok_.line,
               "expected a value or ')' in the list, found " + Describe(tok_));
        v.elements.push_back(std::move(element));
      }
      Advance();
      return v;
    }
    if (!ParseScalar(v))
      Fail(resource_, tok_.line, "expected the value of " + property + ", found " + Describe(tok_));
    return v;
  }

  std::string_view src_;
  std::string_view resource_;
  std::size_t pos_ = 0;
  int line_ = 1;
  Token tok_;
};

}  // namespace

std::string DfmValue::Describe() const {
  switch (kind) {
    case Kind::Integer:
      return std::to_string(integer);
    case Kind::Identifier:
      return text;
    case Kind::String: {
      std::string out = "'";
      for (char c : text) {
        if (c == '\'')
          out += "''";
        else if (static_cast<unsigned char>(c) < 0x20)
          out += "'#" + std::to_string(int(c)) + "'";
        else
          out += c;
      }
      return out + "'";
    }
    case Kind::Set: {
      std::string out = "[";
      for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + names[i];
      return out + "]";
    }
    case Kind::List: {
      std::string out = "(";
      for (const DfmValue& e : elements) out += " " + e.Describe();
      return out + " )";
    }
  }
  return {};
}

void dfm::Fail(std::string_view resource, int line, const std::string& fault) {
  throw EFilerError("Form description " + std::string(resource) +
                    (line > 0 ? ", line " + std::to_string(line) : std::string()) + ": " + fault);
}

DfmObject ParseFormDescription(std::string_view text, std::string_view resourceName) {
  return Parser(text, resourceName).ParseRoot();
}

}  // namespace vcl
