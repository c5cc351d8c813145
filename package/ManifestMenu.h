// The editor's popup menu: the edit control's usual items, a separator, then the add-in's own
// (the manifest in force, the template again). The menu is a component of the dialog, freed with
// it; OnPopup enables each item for the state the editor and the project are in. Uses vcl/ and
// the manifest-in-force helpers.
#pragma once

#include "rtl/System.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

// The items by name, for whoever adds to the menu or tests it.
inline constexpr const char* kManifestMenuName = "pmManifest";
inline constexpr const char* kOpenInForceItemName = "miOpenInForce";
inline constexpr const char* kNewFromTemplateItemName = "miNewFromTemplate";

// Builds the menu, owned by `form`, and names it in the editor's PopupMenu. `templateText` is
// what "New from the template" loads.
vcl::TPopupMenu* BuildManifestMenu(vcl::TForm& form, vcl::TMemo& editor,
                                   const rtl::AnsiString& templateText);

// The menu's item of that name (a direct item, or one of a submenu), or nullptr.
vcl::TMenuItem* FindMenuItem(const vcl::TPopupMenu& menu, const rtl::AnsiString& name);
