// Helpers of the component library's tests: a front end fed from a list of events (with checks
// run in between, while the window waits), a log capture, and the module holding the test
// form's description; a memo fed straight from a key script. Uses vcl/ and rtl/.
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "rtl/Resources.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace vcltest {

// A step of a queued run: an input event, or a check of the front window at that moment.
using Step = std::variant<vcl::InputEvent, std::function<void(vcl::TCustomForm&)>>;

class QueueFrontEnd : public vcl::FrontEnd {
 public:
  explicit QueueFrontEnd(std::vector<Step> steps) : steps_(std::move(steps)) {}
  std::optional<vcl::InputEvent> NextEvent(vcl::TCustomForm& front) override;
  void Invalidate() override { ++invalidations; }
  std::size_t Remaining() const { return steps_.size() - next_; }
  int invalidations = 0;

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
};

// Installs a front end and captures the log for the life of the object.
class Session {
 public:
  explicit Session(std::vector<Step> steps);
  ~Session();
  QueueFrontEnd frontEnd;
  std::vector<std::string> log;
};

vcl::InputEvent Key(vcl::TVirtualKey key, vcl::TShiftState shift = {});
vcl::InputEvent Char(std::string ch);

// Feeds a key script's keys, characters and pastes straight to a memo, without a modal loop.
void Apply(vcl::TMemo& memo, std::string_view script);

// The module with the test form's description (registered once).
rtl::HMODULE TestModule();

}  // namespace vcltest
