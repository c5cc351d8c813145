// Helpers of the component library's tests: input events, the module holding the test form's
// description, and a memo fed straight from a key script; windows are driven by the steps of
// support/Steps.h. Uses vcl/ and rtl/.
#pragma once

#include <string>

#include "rtl/Resources.h"
#include "support/Steps.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace vcltest {

using testsupport::Step;
using testsupport::StepScope;

vcl::InputEvent Key(vcl::TVirtualKey key, vcl::TShiftState shift = {});
vcl::InputEvent Char(std::string ch);

// Feeds a key script's keys, characters and pastes straight to a memo, without a modal loop.
void Apply(vcl::TMemo& memo, std::string_view script);

// The module with the test form's description (registered once).
rtl::HMODULE TestModule();

}  // namespace vcltest
