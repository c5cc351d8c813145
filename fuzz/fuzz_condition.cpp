// Feeds arbitrary bytes to the project-file condition parser and evaluates what parses, with a
// few properties set and every path existing. Faults must be ConditionError, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "projects/MsBuildCondition.h"
#include "rtl/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const std::string config = "Debug", base = "true", number = "0x1F";
  projects::msbuild::ConditionScope scope;
  scope.property = [](std::string_view name) -> const std::string* {
    if (rtl::SameText(name, "Config")) return &config;
    if (rtl::SameText(name, "Base")) return &base;
    if (rtl::SameText(name, "N")) return &number;
    return nullptr;
  };
  scope.exists = [](std::string_view path) { return !path.empty(); };
  try {
    (void)projects::msbuild::Condition::Parse(text).Evaluate(scope);
  } catch (const projects::msbuild::ConditionError&) {
  }
  (void)projects::msbuild::ExpandProperties(text, scope);
  (void)projects::msbuild::Unescape(text);
  return 0;
}
