#include "TestSupport.h"

#include <span>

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

}  // namespace vcltest
