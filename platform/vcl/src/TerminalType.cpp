// What the terminal's description says, looked at before a screen starts (ncurses does not free
// all of a screen it fails to start). Apart from Terminal.cpp, as the description's header
// defines names of its own that clash with ordinary code.
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include "TerminalType.h"

namespace vcl {

TerminalType LookUpTerminalType() {
  int found = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &found) != OK || found <= 0) return TerminalType::Unknown;
  const char* cup = tigetstr(const_cast<char*>("cup"));
  const bool addressable = cup && cup != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  return addressable ? TerminalType::Addressable : TerminalType::NotAddressable;
}

}  // namespace vcl
