#include "TestSupport.h"

#include <span>

#include "vcl/KeyScript.h"

extern const unsigned char vcl_test_res[];
extern const unsigned long vcl_test_res_size;

namespace vcltest {

std::optional<vcl::InputEvent> QueueFrontEnd::NextEvent(vcl::TCustomForm& front) {
  while (next_ < steps_.size()) {
    Step& step = steps_[next_++];
    if (auto* event = std::get_if<vcl::InputEvent>(&step)) return *event;
    std::get<std::function<void(vcl::TCustomForm&)>>(step)(front);
  }
  return std::nullopt;
}

Session::Session(std::vector<Step> steps) : frontEnd(std::move(steps)) {
  vcl::Application->SetFrontEnd(&frontEnd);
  vcl::Application->OnLog = [this](const std::string& line) { log.push_back(line); };
}

Session::~Session() {
  vcl::Application->SetFrontEnd(nullptr);
  vcl::Application->OnLog = nullptr;
}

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
