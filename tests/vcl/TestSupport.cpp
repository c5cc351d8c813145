/*
 * Builds input events, registers the embedded test resource on first use, and plays a parsed key
 * script into a memo by calling its handlers directly, in script order.
 */
#include "TestSupport.h"

#include <span>

#include "vcl/KeyScript.h"

extern const unsigned char vcl_test_res[];
extern const unsigned long vcl_test_res_size;

namespace vcltest {

vcl::InputEvent Key(vcl::TVirtualKey key, vcl::TShiftState shift) {
  return vcl::KeyInput{key, shift};
}
vcl::InputEvent Char(std::string ch) {
  return vcl::CharInput{std::move(ch)};
}

rtl::HMODULE TestModule() {
  static const rtl::HMODULE module = rtl::RegisterModule(
      "vcl-tests", std::span<const std::uint8_t>(vcl_test_res, vcl_test_res_size));
  return module;
}

void Apply(vcl::TMemo& memo, std::string_view script) {
  for (const vcl::ScriptStep& step : vcl::ParseKeyScript(script).steps) {
    // Only input events may stand in the script: std::get throws std::bad_variant_access on a step
    // of another kind.
    const vcl::InputEvent& e = std::get<vcl::InputEvent>(step);
    if (auto* k = std::get_if<vcl::KeyInput>(&e))
      memo.KeyDown(k->key, k->shift);
    else if (auto* c = std::get_if<vcl::CharInput>(&e))
      memo.KeyPress(c->ch);
    else if (auto* p = std::get_if<vcl::PasteInput>(&e))
      memo.PasteText(p->text);
  }
}

}  // namespace vcltest
