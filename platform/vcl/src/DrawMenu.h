// Drawing the front window's open popup menu over the windows drawn. Uses rtl/ and vcl's
// menus, forms and grid.
#pragma once

#include "vcl/Draw.h"
#include "vcl/Forms.h"

namespace vcl {

// Draws the menu open on `front` (nothing when none is), its submenus beside it, and records
// their boxes in `layout`, whose front window `front` is.
void DrawOpenMenu(Grid& grid, const TCustomForm& front, ScreenLayout& layout);

}  // namespace vcl
