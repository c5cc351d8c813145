// MSBuild conditions and property expansion: a condition is parsed once into a small tree and
// then evaluated against the properties of the moment. Text is UTF-8 as in the project file;
// names and values compare with ASCII letters folded (rtl::SameText). Uses rtl/.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace projects::msbuild {

// A condition that does not parse, or whose evaluation meets a value it cannot use (a number
// expected, a boolean expected, an unknown function). `what()` says why and, where it helps,
// at which character of the condition (counted from 1).
class ConditionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The budget of a scope used up: what one project's values expand to in all is too much.
class ExpansionBudgetExceeded : public ConditionError {
 public:
  using ConditionError::ConditionError;
};

// What an evaluation may look at.
struct ConditionScope {
  // The value of a property, nullptr when it is not set (then it expands to "").
  std::function<const std::string*(std::string_view name)> property;
  // Exists('path'): the path as expanded (relative paths are the callee's to resolve).
  std::function<bool(std::string_view path)> exists;
  // Bytes every expansion of one evaluation may still produce, nullptr for no such bound:
  // each expansion takes its length from it.
  std::size_t* budget = nullptr;
};

// A value that expands to more than this is refused: a project whose properties double each
// other would otherwise take all memory in a few lines. Real values are a few kilobytes.
inline constexpr std::size_t kMaxExpandedLength = 1u << 20;
// What the expansions of one project's evaluation (its imports included) may produce in all.
inline constexpr std::size_t kMaxExpandedTotal = 256u << 20;

// $(Name) replaced by the property's value, "" for a property that is not set (and for a
// $(Registry:...) value). Text that is no property reference ("$", "$(", "$(1x)", a property
// function) stays as written. Throws ConditionError ("expands to more than ...") for a result
// longer than kMaxExpandedLength, ExpansionBudgetExceeded past the scope's budget.
std::string ExpandProperties(std::string_view text, const ConditionScope& scope);

// %XX escapes (as in "%3B" for ";") turned back into their characters.
std::string Unescape(std::string_view text);

class Condition {
 public:
  // Throws ConditionError for text that is no condition. An empty text always holds; one of
  // blanks only is refused, as MSBuild refuses it.
  static Condition Parse(std::string_view text);
  bool Evaluate(const ConditionScope& scope) const;

  struct Node;

 private:
  std::shared_ptr<const Node> root_;  // nullptr for an empty condition
};

}  // namespace projects::msbuild
