// The one way the form description's reader and binder report a fault, so every message
// names the resource and, where it has one, the line alike. Private to vcl's sources.
#pragma once

#include <string>
#include <string_view>

namespace vcl::dfm {

// Throws EFilerError "Form description <resource>, line <n>: <fault>" (no line when `line`
// is 0: a fault of the whole description).
[[noreturn]] void Fail(std::string_view resource, int line, const std::string& fault);

}  // namespace vcl::dfm
