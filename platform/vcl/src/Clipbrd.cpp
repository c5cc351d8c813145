/*
 * One text clipboard per process, created on first use; setting it notifies OnChange.
 */
#include "vcl/Clipbrd.h"

namespace vcl {

void TClipboard::SetAsText(const AnsiString& text) {
  text_ = text;
  if (OnChange) OnChange(text_);
}

TClipboard* Clipboard() {
  static TClipboard clipboard;
  return &clipboard;
}

}  // namespace vcl
