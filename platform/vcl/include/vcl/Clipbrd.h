// The clipboard, held in the process: cut, copy and paste of the edit controls go through it.
// A front end that can reach the system's clipboard (the terminal, through its escape sequence)
// follows it through OnChange. Uses rtl/.
#pragma once

#include <functional>

#include "vcl/Classes.h"

namespace vcl {

class TClipboard {
 public:
  // Code-page text.
  const AnsiString& AsText() const { return text_; }
  void SetAsText(const AnsiString& text);
  bool HasText() const { return !text_.empty(); }
  void Clear() { text_.clear(); }
  // Called with the new text after each SetAsText.
  std::function<void(const AnsiString& text)> OnChange;

 private:
  AnsiString text_;
};

// The one clipboard of the process.
TClipboard* Clipboard();

}  // namespace vcl
