// The settings' items of the editor's popup menu, after the add-in's own: the execution level,
// DPI awareness and supported Windows as submenus, long paths, the UTF-8 code page and the
// common controls as items checked or not. Each choice is one edit of the editor's text that one
// Undo takes back; its advice goes to the IDE's messages. Uses ManifestSettings, vcl/ and host/.
#pragma once

#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

// The items by name, for tests.
inline constexpr const char* kSettingsItemNames[] = {"miExecutionLevel",   "miDpiAwareness",
                                                     "miSupportedWindows", "miLongPaths",
                                                     "miUtf8CodePage",     "miCommonControls6"};

// Appends the items to the menu (owned by the menu's owner) and, before the menu opens, checks
// them from the editor's text, or disables them when the text cannot be edited by them (not
// well-formed, or no manifest), saying why in the IDE's messages.
void AddSettingsItems(vcl::TPopupMenu& menu, vcl::TMemo& editor);
