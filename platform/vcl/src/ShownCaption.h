// A caption as the painter shows it: its code-page characters without the accelerator marks,
// and which of them is underlined. Shared by the windows' and the menus' painters; private to
// vcl's sources.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vcl {

struct ShownCaption {
  std::vector<std::string> chars;  // code-page characters
  int underline = -1;              // the accelerator's index in chars, -1 when none
};

// "&&" stands for "&"; the first other "&" marks the character after it.
ShownCaption StripAccelerator(std::string_view caption);
// The caption as it stands, every "&" shown (a label with ShowAccelChar off).
ShownCaption PlainCaption(std::string_view caption);

}  // namespace vcl
