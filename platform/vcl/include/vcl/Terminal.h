// The terminal front end (ncurses): copies the drawn grid to the screen and reads keys, mouse
// and bracketed paste, decoded by TerminalInputDecoder from the bytes the terminal sends (not
// through the terminal's description). It lives in a library of its own, libvcl-terminal.so,
// which links ncurses; programs start it through StartTerminalFrontEnd, which loads that
// library only then. Uses rtl/.
#pragma once

#include <utility>

#include <filesystem>
#include <memory>

#include "vcl/Forms.h"
#include "vcl/Grid.h"

namespace vcl {

// Starts ncurses on construction and ends it on destruction (also when an exception passes).
// While it lives, SIGINT, SIGTERM and SIGHUP end the modal windows: the next wait for input
// throws EInterrupted, so the program ends through its normal path (a second signal before
// that gives the terminal back and dies of it). Only one may exist at a time, standard input
// and output must be a terminal, and TERM must name a known terminal that can move the cursor
// (rtl::Exception otherwise). The grid is the terminal's size; while that is too small for the
// front window, the screen says so and keys are dropped (Ctrl+C quits). Ctrl+L and a resize
// paint the whole screen again. Text copied to the Clipboard is handed to the terminal's
// clipboard too (OSC 52). A press on the close box closes the window on its release over the
// close box of that same window.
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

// The terminal's colour number for a cell colour on a terminal of `colors` colours (-1: the
// terminal's default). In libvcl-terminal.so.
short TerminalColor(CellColor color, int colors, bool background);
// The colour numbers of a cell's text and background, the text never in the colour of its
// background where the cell colours differ: eight colours have one grey, so grey text (a
// disabled item) on white (a menu) takes cyan there. In libvcl-terminal.so.
std::pair<short, short> TerminalColors(CellColor fg, CellColor bg, int colors);

// The name of the terminal front end's library.
inline constexpr const char* kTerminalLibrary = "libvcl-terminal.so";

// A new TerminalFrontEnd, from `file` (kTerminalLibrary where the program keeps its libraries),
// loaded on the first call and kept to the end of the process. Throws rtl::Exception when the
// library cannot be loaded, and whatever the front end's constructor throws.
std::unique_ptr<FrontEnd> StartTerminalFrontEnd(const std::filesystem::path& file);

}  // namespace vcl
