#include "ManifestMenu.h"

#include <exception>
#include <functional>

#include "ManifestInForce.h"
#include "ManifestSettingsMenu.h"
#include "vcl/Clipbrd.h"

namespace {

vcl::TMenuItem* AddItem(vcl::TPopupMenu& menu, const char* name, const char* caption,
                        std::function<void()> click) {
  auto* item = new vcl::TMenuItem(menu.Owner());
  item->SetName(name);
  item->SetCaption(caption);
  if (click) item->OnClick = [click = std::move(click)](vcl::TObject*) { click(); };
  menu.Items()->Add(item);
  return item;
}

// What an edit control's own menu holds, as its keys do it.
void AddEditItems(vcl::TPopupMenu& menu, vcl::TMemo& editor) {
  AddItem(menu, "miUndo", "&Undo", [&editor] { editor.Undo(); });
  AddItem(menu, "miLine1", "-", nullptr);
  AddItem(menu, "miCut", "Cu&t", [&editor] { editor.CutToClipboard(); });
  AddItem(menu, "miCopy", "&Copy", [&editor] { editor.CopyToClipboard(); });
  AddItem(menu, "miPaste", "&Paste", [&editor] { editor.PasteFromClipboard(); });
  AddItem(menu, "miDelete", "&Delete", [&editor] { editor.ClearSelection(); });
  AddItem(menu, "miLine2", "-", nullptr);
  AddItem(menu, "miSelectAll", "Select &All", [&editor] { editor.SelectAll(); });
}

void AddManifestItems(vcl::TPopupMenu& menu, vcl::TMemo& editor,
                      const rtl::AnsiString& templateText) {
  AddItem(menu, kOpenInForceItemName, "&Open the manifest in force",
          [&editor] { LoadManifestInForce(editor); });
  AddItem(menu, kNewFromTemplateItemName, "&New from the template",
          [&editor, templateText] { LoadTemplate(editor, templateText); });
}

bool ManifestInForceExists() {
  // A project that cannot be asked has none to open; opening it would say why.
  try {
    return FindManifestInForce(false).source != TManifestInForce::None;
  } catch (const std::exception&) {
    return false;
  }
}

void EnableItems(vcl::TPopupMenu& menu, const vcl::TMemo& editor) {
  const bool selected = editor.SelLength() > 0;
  const bool editable = !editor.ReadOnly;
  const auto enable = [&menu](const char* name, bool enabled) {
    if (vcl::TMenuItem* item = FindMenuItem(menu, name)) item->Enabled = enabled;
  };
  enable("miUndo", editable && editor.CanUndo());
  enable("miCut", editable && selected);
  enable("miCopy", selected);
  enable("miPaste", editable && vcl::Clipboard()->HasText());
  enable("miDelete", editable && selected);
  enable("miSelectAll", !editor.Text().empty());
  enable(kOpenInForceItemName, editable && ManifestInForceExists());
  enable(kNewFromTemplateItemName, editable);
}

}  // namespace

vcl::TPopupMenu* BuildManifestMenu(vcl::TForm& form, vcl::TMemo& editor,
                                   const rtl::AnsiString& templateText) {
  auto* menu = new vcl::TPopupMenu(&form);
  menu->SetName(kManifestMenuName);
  AddEditItems(*menu, editor);
  AddItem(*menu, "miLine3", "-", nullptr);
  AddManifestItems(*menu, editor, templateText);
  menu->OnPopup = [menu, &editor](vcl::TObject*) { EnableItems(*menu, editor); };
  // Then the settings, which enable and check themselves as the menu opens.
  AddSettingsItems(*menu, editor);
  editor.PopupMenu = menu;
  return menu;
}

vcl::TMenuItem* FindMenuItem(const vcl::TPopupMenu& menu, const rtl::AnsiString& name) {
  std::function<vcl::TMenuItem*(vcl::TMenuItem*)> find = [&](vcl::TMenuItem* parent) {
    for (int i = 0; i < parent->Count(); ++i) {
      vcl::TMenuItem* item = parent->Items(i);
      if (item->Name() == name) return item;
      if (vcl::TMenuItem* inner = find(item)) return inner;
    }
    return static_cast<vcl::TMenuItem*>(nullptr);
  };
  return find(menu.Items());
}
