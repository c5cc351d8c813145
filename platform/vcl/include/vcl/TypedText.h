// Text typed or pasted, as terminals and key scripts give it (UTF-8), in the system code page:
// a character the code page lacks becomes "?", as on Windows, and is named so the user can be
// told (TApplication::TellLostCharacters). Uses rtl/.
#pragma once

#include <string>
#include <string_view>

#include "vcl/Classes.h"

namespace vcl {

struct TypedText {
  AnsiString text;   // code-page bytes
  std::string lost;  // UTF-8: each character the code page lacks, once, in order of appearance
};

// A byte that starts no UTF-8 character becomes "?" too, but is no character to name.
TypedText FromTyped(std::string_view utf8);

}  // namespace vcl
