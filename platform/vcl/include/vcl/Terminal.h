// The terminal front end (ncurses): copies the drawn grid to the screen and reads keys, mouse
// and bracketed paste. It lives in a library of its own, libvcl-terminal.so, which links
// ncurses; programs start it through StartTerminalFrontEnd, which loads that library only
// then. Uses rtl/.
#pragma once

#include <memory>

#include "vcl/Forms.h"

namespace vcl {

// Starts ncurses on construction and ends it on destruction (also when an exception passes);
// SIGINT and SIGTERM give the terminal back before the process dies of them. Only one may
// exist at a time, and standard input and output must be a terminal (rtl::Exception
// otherwise). The grid is the terminal's size; while that is too small for the front window,
// the screen says so and keys are dropped (Ctrl+C still quits).
class TerminalFrontEnd : public FrontEnd {
 public:
  TerminalFrontEnd();
  ~TerminalFrontEnd() override;
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;
  // Draws when the screen may be stale, then waits for the next input for the front window.
  std::optional<InputEvent> NextEvent(TCustomForm& front) override;
  void Invalidate() override;
  // Draws the screen now.
  void Redraw();

 private:
  struct Impl;
  Impl* impl_;
};

// A new TerminalFrontEnd, from libvcl-terminal.so beside libvcl.so, loaded on the first call
// and kept to the end of the process. Throws rtl::Exception when the library cannot be loaded,
// and whatever the front end's constructor throws.
std::unique_ptr<FrontEnd> StartTerminalFrontEnd();

}  // namespace vcl
