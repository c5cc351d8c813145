// Whether TERM names a terminal the machine knows, and one that can move the cursor. Uses
// ncurses' terminal descriptions only.
#pragma once

namespace vcl {

enum class TerminalType { Unknown, NotAddressable, Addressable };
TerminalType LookUpTerminalType();

}  // namespace vcl
