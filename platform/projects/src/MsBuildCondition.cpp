// The condition language of MSBuild project files: a scanner, a recursive-descent parser to a
// small tree, and its evaluation (numbers, booleans and case-insensitive strings).
#include "projects/MsBuildCondition.h"

#include "rtl/Text.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <vector>

namespace projects::msbuild {

namespace {

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsNameStart(char c) {
  return IsAsciiLetter(c) || c == '_';
}
bool IsNameChar(char c) {
  return IsNameStart(c) || IsDigit(c) || c == '-';
}

std::string At(std::size_t pos) {
  return " at character " + std::to_string(pos + 1);
}

}  // namespace

std::string ExpandProperties(std::string_view text, const ConditionScope& scope) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '(') {
      const std::size_t close = text.find(')', i + 2);
      if (close != std::string_view::npos) {
        std::string_view name = text.substr(i + 2, close - i - 2);
        while (!name.empty() && IsSpace(name.front())) name.remove_prefix(1);
        while (!name.empty() && IsSpace(name.back())) name.remove_suffix(1);
        bool valid = !name.empty() && IsNameStart(name.front());
        for (char c : name) valid = valid && IsNameChar(c);
        // A registry value: this machine has no registry, so it reads as a value not set.
        const bool registry = rtl::SameText(name.substr(0, 9), "Registry:");
        if (registry) {
          i = close + 1;
          continue;
        }
        if (valid) {
          if (const std::string* value = scope.property ? scope.property(name) : nullptr) {
            if (value->size() > kMaxExpandedLength - std::min(out.size(), kMaxExpandedLength))
              throw ConditionError("expands to more than " + std::to_string(kMaxExpandedLength) +
                                   " bytes (at $(" + std::string(name) + "))");
            out += *value;
          }
          i = close + 1;
          continue;
        }
      }
    }
    // Plain text up to the next "$" goes over in one piece.
    const std::size_t next = std::min(text.find('$', i + 1), text.size());
    out.append(text.substr(i, next - i));
    i = next;
  }
  if (out.size() > kMaxExpandedLength)
    throw ConditionError("expands to more than " + std::to_string(kMaxExpandedLength) + " bytes");
  if (scope.budget) {
    if (out.size() > *scope.budget)
      throw ExpansionBudgetExceeded("the project's values expand to more than " +
                                    std::to_string(kMaxExpandedTotal) + " bytes in all");
    *scope.budget -= out.size();
  }
  return out;
}

std::string Unescape(std::string_view text) {
  auto hex = [](char c) -> int {
    if (IsDigit(c)) return c - '0';
    c = rtl::AsciiLower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  // Most values (the environment's above all) hold no escape at all.
  if (text.find('%') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
      continue;
    }
    out += text[i];
  }
  return out;
}

// ---- Scanner ------------------------------------------------------------------------------

namespace {

enum class Tok { End, LParen, RParen, Comma, Not, Eq, Ne, Lt, Le, Gt, Ge, And, Or, Quoted, Word };

struct Token {
  Tok kind = Tok::End;
  std::string_view text;  // the string's content for Quoted, the word itself for Word
  std::size_t pos = 0;
};

const char* Spelling(Tok kind) {
  switch (kind) {
    case Tok::End:
      return "the end";
    case Tok::LParen:
      return "'('";
    case Tok::RParen:
      return "')'";
    case Tok::Comma:
      return "','";
    case Tok::Not:
      return "'!'";
    case Tok::Eq:
      return "'=='";
    case Tok::Ne:
      return "'!='";
    case Tok::Lt:
      return "'<'";
    case Tok::Le:
      return "'<='";
    case Tok::Gt:
      return "'>'";
    case Tok::Ge:
      return "'>='";
    case Tok::And:
      return "'and'";
    case Tok::Or:
      return "'or'";
    case Tok::Quoted:
      return "a quoted string";
    case Tok::Word:
      return "a value";
  }
  return "?";
}

std::vector<Token> Scan(std::string_view s) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  auto push = [&](Tok kind, std::size_t start, std::size_t end) {
    tokens.push_back({kind, s.substr(start, end - start), start});
    i = end;
  };
  while (true) {
    while (i < s.size() && IsSpace(s[i])) ++i;
    if (i >= s.size()) break;
    const char c = s[i];
    const char next = i + 1 < s.size() ? s[i + 1] : '\0';
    switch (c) {
      case '(':
        push(Tok::LParen, i, i + 1);
        continue;
      case ')':
        push(Tok::RParen, i, i + 1);
        continue;
      case ',':
        push(Tok::Comma, i, i + 1);
        continue;
      case '!':
        next == '=' ? push(Tok::Ne, i, i + 2) : push(Tok::Not, i, i + 1);
        continue;
      case '<':
        next == '=' ? push(Tok::Le, i, i + 2) : push(Tok::Lt, i, i + 1);
        continue;
      case '>':
        next == '=' ? push(Tok::Ge, i, i + 2) : push(Tok::Gt, i, i + 1);
        continue;
      case '=':
        if (next != '=') throw ConditionError("'=' where '==' was expected" + At(i));
        push(Tok::Eq, i, i + 2);
        continue;
      case '\'': {
        const std::size_t close = s.find('\'', i + 1);
        if (close == std::string_view::npos)
          throw ConditionError("quoted string not closed" + At(i));
        tokens.push_back({Tok::Quoted, s.substr(i + 1, close - i - 1), i});
        i = close + 1;
        continue;
      }
      default:
        break;
    }
    if ((c == '$' || c == '@' || c == '%') && next == '(') {
      // A property, item list or metadata reference, nested parentheses included.
      std::size_t depth = 0, j = i + 1;
      for (; j < s.size(); ++j) {
        if (s[j] == '(') ++depth;
        if (s[j] == ')' && --depth == 0) break;
      }
      if (j >= s.size()) throw ConditionError(std::string(1, c) + "( not closed" + At(i));
      push(Tok::Word, i, j + 1);
      continue;
    }
    if (IsDigit(c) || ((c == '-' || c == '+' || c == '.') && (IsDigit(next) || next == '.'))) {
      std::size_t j = i + 1;
      while (j < s.size() && (IsAsciiLetter(s[j]) || IsDigit(s[j]) || s[j] == '.')) ++j;
      push(Tok::Word, i, j);
      continue;
    }
    if (IsNameStart(c)) {
      std::size_t j = i + 1;
      while (j < s.size() && (IsNameChar(s[j]) || s[j] == '.')) ++j;
      const std::string_view word = s.substr(i, j - i);
      if (rtl::SameText(word, "and")) {
        push(Tok::And, i, j);
      } else if (rtl::SameText(word, "or")) {
        push(Tok::Or, i, j);
      } else {
        push(Tok::Word, i, j);
      }
      continue;
    }
    throw ConditionError("unexpected character '" + std::string(1, c) + "'" + At(i));
  }
  tokens.push_back({Tok::End, {}, s.size()});
  return tokens;
}

}  // namespace

// ---- Tree and parser ------------------------------------------------------------------------

struct Condition::Node {
  enum Kind { Or, And, Not, Compare, Value, Function } kind;
  Tok op = Tok::End;    // for Compare
  std::string text;     // for Value: the operand as written; for Function: its name
  bool quoted = false;  // for Value
  std::size_t pos = 0;  // where it starts in the condition
  std::vector<std::shared_ptr<const Node>> children;  // operands, or a function's arguments
};

namespace {

using Node = Condition::Node;
using NodePtr = std::shared_ptr<const Node>;

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  NodePtr Whole() {
    NodePtr root = Or();
    if (Peek().kind != Tok::End) Fail("expected 'and', 'or' or the end");
    return root;
  }

 private:
  const Token& Peek() const { return tokens_[next_]; }
  const Token& Take() { return tokens_[next_++]; }
  [[noreturn]] void Fail(const std::string& expected) const {
    const Token& t = Peek();
    std::string found = Spelling(t.kind);
    if (t.kind == Tok::Word) found = "'" + std::string(t.text) + "'";
    throw ConditionError(expected + ", found " + found + At(t.pos));
  }

  // A run of operands joined by one operator is one node, so a long run costs no depth.
  NodePtr Binary(Node::Kind kind, Tok op, NodePtr (Parser::*operand)()) {
    NodePtr first = (this->*operand)();
    if (Peek().kind != op) return first;
    auto node = std::make_shared<Node>(Node{kind, op, "", false, Peek().pos, {first}});
    while (Peek().kind == op) {
      Take();
      node->children.push_back((this->*operand)());
    }
    return node;
  }
  NodePtr Or() { return Binary(Node::Or, Tok::Or, &Parser::And); }
  NodePtr And() { return Binary(Node::And, Tok::And, &Parser::Unary); }

  // Parentheses and "!" nest; real conditions go a few levels deep, so a bound keeps a
  // hostile one from exhausting the stack.
  static constexpr int kMaxDepth = 64;
  void Enter(std::size_t pos) {
    if (++depth_ > kMaxDepth)
      throw ConditionError("nested more than " + std::to_string(kMaxDepth) + " deep" + At(pos));
  }

  NodePtr Unary() {
    if (Peek().kind == Tok::Not) {
      const std::size_t pos = Take().pos;
      Enter(pos);
      NodePtr operand = Unary();
      --depth_;
      return std::make_shared<Node>(Node{Node::Not, Tok::Not, "", false, pos, {operand}});
    }
    NodePtr left = Factor();
    const Tok op = Peek().kind;
    if (op == Tok::Eq || op == Tok::Ne || op == Tok::Lt || op == Tok::Le || op == Tok::Gt ||
        op == Tok::Ge) {
      const std::size_t pos = Take().pos;
      NodePtr right = Factor();
      return std::make_shared<Node>(Node{Node::Compare, op, "", false, pos, {left, right}});
    }
    return left;
  }

  NodePtr Factor() {
    const Token& t = Peek();
    if (t.kind == Tok::LParen) {
      Enter(Take().pos);
      NodePtr inner = Or();
      --depth_;
      if (Peek().kind != Tok::RParen) Fail("expected ')'");
      Take();
      return inner;
    }
    if (t.kind == Tok::Quoted) {
      Take();
      return std::make_shared<Node>(
          Node{Node::Value, Tok::End, std::string(t.text), true, t.pos, {}});
    }
    if (t.kind == Tok::Word) {
      Take();
      if (Peek().kind == Tok::LParen && IsNameStart(t.text.front())) return Call(t);
      return std::make_shared<Node>(
          Node{Node::Value, Tok::End, std::string(t.text), false, t.pos, {}});
    }
    Fail("expected a value");
  }

  NodePtr Call(const Token& name) {
    const bool exists = rtl::SameText(name.text, "Exists");
    const bool slash = rtl::SameText(name.text, "HasTrailingSlash");
    if (!exists && !slash)
      throw ConditionError("unknown function '" + std::string(name.text) + "'" + At(name.pos));
    Take();  // (
    auto node = std::make_shared<Node>(Node{
        Node::Function, Tok::End, exists ? "Exists" : "HasTrailingSlash", false, name.pos, {}});
    while (Peek().kind != Tok::RParen) {
      if (!node->children.empty()) {
        if (Peek().kind != Tok::Comma) Fail("expected ',' or ')'");
        Take();
      }
      const Token& arg = Peek();
      if (arg.kind != Tok::Quoted && arg.kind != Tok::Word) Fail("expected an argument");
      Take();
      node->children.push_back(std::make_shared<Node>(Node{
          Node::Value, Tok::End, std::string(arg.text), arg.kind == Tok::Quoted, arg.pos, {}}));
    }
    Take();  // )
    if (node->children.size() != 1) {
      throw ConditionError(node->text + " takes one argument, given " +
                           std::to_string(node->children.size()) + At(name.pos));
    }
    return node;
  }

  std::vector<Token> tokens_;
  std::size_t next_ = 0;
  int depth_ = 0;
};

// ---- Evaluation ---------------------------------------------------------------------------

std::optional<double> AsNumber(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  if (s.empty()) return std::nullopt;
  bool negative = false;
  std::string_view digits = s;
  if (digits.front() == '+' || digits.front() == '-') {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.size() > 2 && digits[0] == '0' && rtl::AsciiLower(digits[1]) == 'x') {
    double value = 0;
    for (char c : digits.substr(2)) {
      const char l = rtl::AsciiLower(c);
      if (!IsDigit(l) && !(l >= 'a' && l <= 'f')) return std::nullopt;
      value = value * 16 + (IsDigit(l) ? l - '0' : l - 'a' + 10);
    }
    return negative ? -value : value;
  }
  bool seenDigit = false, seenDot = false;
  for (char c : digits) {
    if (IsDigit(c)) {
      seenDigit = true;
    } else if (c == '.' && !seenDot) {
      seenDot = true;
    } else {
      return std::nullopt;
    }
  }
  if (!seenDigit) return std::nullopt;
  // from_chars, not strtod: the decimal point is '.' whatever the C library's locale says.
  double value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return negative ? -value : value;
}

std::optional<bool> AsBool(std::string_view s) {
  if (s.size() < 2 || s.size() > 6) return std::nullopt;  // none of the words below
  for (const char* yes : {"true", "on", "yes", "!false", "!off", "!no"})
    if (rtl::SameText(s, yes)) return true;
  for (const char* no : {"false", "off", "no", "!true", "!on", "!yes"})
    if (rtl::SameText(s, no)) return false;
  return std::nullopt;
}

struct Evaluator {
  const ConditionScope& scope;

  std::string Text(const Node& value) const {
    std::string text = ExpandProperties(value.text, scope);
    if (text.find('%') == std::string::npos) return text;  // nothing to unescape, no copy
    return Unescape(text);
  }

  // How a value stands in the condition, for messages.
  std::string Written(const Node& node) const {
    if (node.kind != Node::Value) return "the test";
    return node.quoted ? "'" + node.text + "'" : node.text;
  }

  bool Bool(const Node& node) const {
    switch (node.kind) {
      case Node::Or:
        for (const NodePtr& operand : node.children)
          if (Bool(*operand)) return true;
        return false;
      case Node::And:
        for (const NodePtr& operand : node.children)
          if (!Bool(*operand)) return false;
        return true;
      case Node::Not:
        return !Bool(*node.children[0]);
      case Node::Compare:
        return Compare(node);
      case Node::Function:
        return Call(node);
      case Node::Value: {
        const std::string text = Text(node);
        if (std::optional<bool> b = AsBool(text)) return *b;
        throw ConditionError(Written(node) + " is \"" + text + "\", not a boolean (true or false)" +
                             At(node.pos));
      }
    }
    return false;
  }

  bool Call(const Node& node) const {
    std::string arg = Text(*node.children[0]);
    while (!arg.empty() && IsSpace(arg.front())) arg.erase(arg.begin());
    while (!arg.empty() && IsSpace(arg.back())) arg.pop_back();
    if (node.text == "HasTrailingSlash")
      return !arg.empty() && (arg.back() == '\\' || arg.back() == '/');
    return !arg.empty() && scope.exists && scope.exists(arg);
  }

  // One side of a comparison, in each form it may be compared in.
  struct Side {
    std::string text;
    std::optional<bool> boolean;
    std::optional<double> number;
  };
  Side Operand(const Node& node) const {
    if (node.kind != Node::Value) {  // a function, a comparison or a group: a boolean
      const bool b = Bool(node);
      return {b ? "true" : "false", b, std::nullopt};
    }
    std::string text = Text(node);
    const std::optional<bool> boolean = AsBool(text);
    const std::optional<double> number = AsNumber(text);
    return {std::move(text), boolean, number};
  }

  bool Compare(const Node& node) const {
    const Side l = Operand(*node.children[0]);
    const Side r = Operand(*node.children[1]);
    if (node.op == Tok::Eq || node.op == Tok::Ne) {
      bool same;
      if (l.number && r.number) {
        same = *l.number == *r.number;
      } else if (l.boolean && r.boolean) {
        same = *l.boolean == *r.boolean;
      } else {
        same = rtl::SameText(l.text, r.text);
      }
      return node.op == Tok::Eq ? same : !same;
    }
    for (const auto& [side, operand] :
         {std::pair{&l, node.children[0].get()}, std::pair{&r, node.children[1].get()}}) {
      if (!side->number) {
        throw ConditionError(std::string(Spelling(node.op)) + " compares numbers, but " +
                             Written(*operand) + " is \"" + side->text + "\"" + At(operand->pos));
      }
    }
    switch (node.op) {
      case Tok::Lt:
        return *l.number < *r.number;
      case Tok::Le:
        return *l.number <= *r.number;
      case Tok::Gt:
        return *l.number > *r.number;
      default:
        return *l.number >= *r.number;
    }
  }
};

}  // namespace

Condition Condition::Parse(std::string_view text) {
  Condition condition;
  if (text.empty()) return condition;
  condition.root_ = Parser(Scan(text)).Whole();
  return condition;
}

bool Condition::Evaluate(const ConditionScope& scope) const {
  if (!root_) return true;
  return Evaluator{scope}.Bool(*root_);
}

}  // namespace projects::msbuild
