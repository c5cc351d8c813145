// The terminal front end (ncurses): copies the drawn grid to the screen and reads keys, mouse
// and bracketed paste. Uses rtl/.
#pragma once

#include "vcl/Forms.h"

namespace vcl {

// Starts ncurses on construction and ends it on destruction (also when an exception passes).
class TerminalFrontEnd : public FrontEnd {
 public:
  TerminalFrontEnd();
  ~TerminalFrontEnd() override;
  std::optional<InputEvent> NextEvent(TCustomForm& front) override;
  void Invalidate() override;
  // Draws the screen now.
  void Redraw();

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace vcl
