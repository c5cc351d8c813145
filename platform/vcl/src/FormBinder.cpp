#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "FormFault.h"
#include "rtl/Resources.h"
#include "rtl/Text.h"
#include "vcl/FormReader.h"
#include "vcl/Menus.h"

namespace vcl {

namespace {

using dfm::Fail;

using rtl::SameText;
using rtl::UpperCase;

template <class T>
struct Named {
  const char* name;
  T value;
};

constexpr Named<TColor> kColors[] = {
    {"clBlack", clBlack},         {"clMaroon", 0x000080},
    {"clGreen", 0x008000},        {"clOlive", 0x008080},
    {"clNavy", 0x800000},         {"clPurple", 0x800080},
    {"clTeal", 0x808000},         {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},       {"clRed", clRed},
    {"clLime", 0x00FF00},         {"clYellow", 0x00FFFF},
    {"clBlue", clBlue},           {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},         {"clWhite", clWhite},
    {"clNone", clNone},           {"clDefault", clDefault},
    {"clWindow", clWindow},       {"clWindowText", clWindowText},
    {"clBtnFace", clBtnFace},     {"clBtnText", clBtnText},
    {"clHighlight", clHighlight}, {"clHighlightText", clHighlightText},
    {"clHotLight", clHotLight},
};
constexpr Named<TCursor> kCursors[] = {{"crDefault", crDefault},
                                       {"crArrow", crArrow},
                                       {"crIBeam", crIBeam},
                                       {"crHandPoint", crHandPoint}};
constexpr Named<int> kCharsets[] = {{"ANSI_CHARSET", 0},          {"DEFAULT_CHARSET", 1},
                                    {"SYMBOL_CHARSET", 2},        {"SHIFTJIS_CHARSET", 128},
                                    {"HANGEUL_CHARSET", 129},     {"GB2312_CHARSET", 134},
                                    {"CHINESEBIG5_CHARSET", 136}, {"OEM_CHARSET", 255}};
constexpr Named<TFontStyle> kFontStyles[] = {{"fsBold", fsBold},
                                             {"fsItalic", fsItalic},
                                             {"fsUnderline", fsUnderline},
                                             {"fsStrikeOut", fsStrikeOut}};
constexpr Named<TFormBorderStyle> kBorderStyles[] = {
    {"bsNone", bsNone},     {"bsSingle", bsSingle},         {"bsSizeable", bsSizeable},
    {"bsDialog", bsDialog}, {"bsToolWindow", bsToolWindow}, {"bsSizeToolWin", bsSizeToolWin}};
constexpr Named<TBorderIcon> kBorderIcons[] = {{"biSystemMenu", biSystemMenu},
                                               {"biMinimize", biMinimize},
                                               {"biMaximize", biMaximize},
                                               {"biHelp", biHelp}};
constexpr Named<TPosition> kPositions[] = {{"poDesigned", poDesigned},
                                           {"poDefault", poDefault},
                                           {"poScreenCenter", poScreenCenter},
                                           {"poDesktopCenter", poDesktopCenter},
                                           {"poMainFormCenter", poMainFormCenter}};
constexpr Named<TScrollStyle> kScrollStyles[] = {{"ssNone", ssNone},
                                                 {"ssHorizontal", ssHorizontal},
                                                 {"ssVertical", ssVertical},
                                                 {"ssBoth", ssBoth}};
constexpr Named<TModalResult> kModalResults[] = {
    {"mrNone", mrNone},   {"mrOk", mrOk},         {"mrCancel", mrCancel}, {"mrAbort", mrAbort},
    {"mrRetry", mrRetry}, {"mrIgnore", mrIgnore}, {"mrYes", mrYes},       {"mrNo", mrNo}};

// Properties designers write that change nothing here.
constexpr const char* kIgnored[] = {"OldCreateOrder", "TextHeight",   "ExplicitWidth",
                                    "ExplicitHeight", "ExplicitLeft", "ExplicitTop",
                                    "DesignSize"};

class Binder {
 public:
  Binder(TCustomForm& form, std::string_view resource, const FormBindings& bindings)
      : form_(form), resource_(resource), bindings_(bindings) {}

  void Run(const DfmObject& root, std::string_view className) {
    if (!SameText(root.className, className))
      Fail(resource_, root.line,
           "the root object is of class " + root.className + ", not " + std::string(className));
    if (!root.name.empty()) Rename(form_, root.name, root.line);
    ApplyProperties(form_, root, root.className);
    for (const DfmObject& child : root.children) Create(child, form_);
    Resolve();
    ResolveMenus();
    for (const auto& field : bindings_.fields)
      if (!bound_.count(UpperCase(field.name)))
        Fail(resource_, 0,
             "the form class has a field " + field.name +
                 ", but the description has no control of that name");
    InheritFonts(form_);
    if (form_.Scaled && Screen->PixelsPerInch != form_.PixelsPerInch) {
      form_.ChangeScale(Screen->PixelsPerInch, form_.PixelsPerInch);
      form_.PixelsPerInch = Screen->PixelsPerInch;
    }
    for (TLabel* label : labels_)
      if (label->AutoSize) label->AdjustSize();
  }

 private:
  void Rename(TComponent& c, const std::string& name, int line) {
    if (&c != &form_ && form_.FindComponent(name))
      Fail(resource_, line, "duplicate name '" + name + "'");
    c.SetName(name);
  }

  // A popup menu is a component of the form, wherever the description writes it; its items
  // are the objects inside it.
  void CreateMenu(const DfmObject& obj) {
    auto* menu = new TPopupMenu(&form_);
    if (!obj.name.empty()) Rename(*menu, obj.name, obj.line);
    BindField(*menu, obj);
    for (const DfmProperty& p : obj.properties) {
      if (SameText(p.name, "OnPopup"))
        menu->OnPopup = Handler<TNotifyEvent>(p, obj.className);
      else if (SameText(p.name, "AutoPopup"))
        menu->AutoPopup = Bool(p, obj.className);
      else
        Fail(resource_, p.line, "unknown property '" + p.name + "' of " + obj.className);
    }
    CreateItems(obj, *menu->Items());
  }

  void CreateItems(const DfmObject& obj, TMenuItem& parent) {
    for (const DfmObject& child : obj.children) {
      if (!SameText(child.className, "TMenuItem"))
        Fail(resource_, child.line,
             obj.className + " can hold only menu items, not " + child.className);
      auto* item = new TMenuItem(&form_);
      parent.Add(item);
      if (!child.name.empty()) Rename(*item, child.name, child.line);
      BindField(*item, child);
      const std::string& cls = child.className;
      for (const DfmProperty& p : child.properties) {
        const std::string& n = p.name;
        if (SameText(n, "Caption"))
          item->SetCaption(String(p, cls));
        else if (SameText(n, "Enabled"))
          item->Enabled = Bool(p, cls);
        else if (SameText(n, "Checked"))
          item->Checked = Bool(p, cls);
        else if (SameText(n, "Visible"))
          item->Visible = Bool(p, cls);
        else if (SameText(n, "OnClick"))
          item->OnClick = Handler<TNotifyEvent>(p, cls);
        else
          Fail(resource_, p.line, "unknown property '" + p.name + "' of " + cls);
      }
      CreateItems(child, *item);
    }
  }

  void Create(const DfmObject& obj, TWinControl& parent) {
    TControl* control = nullptr;
    const std::string& cls = obj.className;
    if (SameText(cls, "TPopupMenu")) return CreateMenu(obj);
    if (SameText(cls, "TMenuItem")) Fail(resource_, obj.line, "a menu item must be inside a menu");
    if (SameText(cls, "TLabel")) {
      auto* label = new TLabel(&form_);
      labels_.push_back(label);
      control = label;
    } else if (SameText(cls, "TMemo")) {
      control = new TMemo(&form_);
    } else if (SameText(cls, "TButton")) {
      control = new TButton(&form_);
    } else if (SameText(cls, "TListBox")) {
      auto* list = new TListBox(&form_);
      lists_.push_back(list);
      control = list;
    } else {
      Fail(resource_, obj.line, "unknown class '" + cls + "'");
    }
    if (!obj.name.empty()) Rename(*control, obj.name, obj.line);
    control->SetParent(&parent);
    BindField(*control, obj);
    ApplyProperties(*control, obj, control->ClassName());
    if (!obj.children.empty()) {
      auto* container = dynamic_cast<TWinControl*>(control);
      if (!container || dynamic_cast<TMemo*>(control) || dynamic_cast<TButton*>(control) ||
          dynamic_cast<TListBox*>(control))
        Fail(resource_, obj.children.front().line,
             control->ClassName() + " cannot contain other controls");
      for (const DfmObject& child : obj.children) Create(child, *container);
    }
  }

  void BindField(TComponent& c, const DfmObject& obj) {
    if (obj.name.empty()) return;
    for (const auto& field : bindings_.fields) {
      if (!SameText(field.name, obj.name)) continue;
      try {
        field.bind(&c);
      } catch (const EFilerError& e) {
        Fail(resource_, obj.line, e.what());
      }
      bound_.insert(UpperCase(field.name));
    }
  }

  // ---- values -------------------------------------------------------------------------------

  [[noreturn]] void BadValue(const DfmProperty& p, const std::string& cls) const {
    Fail(resource_, p.line,
         "invalid value " + p.value.Describe() + " for property '" + p.name + "' of " + cls);
  }

  int Int(const DfmProperty& p, const std::string& cls) const {
    if (p.value.kind != DfmValue::Kind::Integer) BadValue(p, cls);
    return static_cast<int>(p.value.integer);
  }

  bool Bool(const DfmProperty& p, const std::string& cls) const {
    if (p.value.kind == DfmValue::Kind::Identifier) {
      if (SameText(p.value.text, "True")) return true;
      if (SameText(p.value.text, "False")) return false;
    }
    BadValue(p, cls);
  }

  AnsiString String(const DfmProperty& p, const std::string& cls) const {
    if (p.value.kind != DfmValue::Kind::String) BadValue(p, cls);
    return p.value.text;
  }

  template <class T, std::size_t N>
  T Enum(const DfmProperty& p, const std::string& cls, const Named<T> (&table)[N],
         bool integersToo = false) const {
    if (integersToo && p.value.kind == DfmValue::Kind::Integer)
      return static_cast<T>(p.value.integer);
    if (p.value.kind == DfmValue::Kind::Identifier)
      for (const auto& entry : table)
        if (SameText(entry.name, p.value.text)) return entry.value;
    BadValue(p, cls);
  }

  template <class T, std::size_t N>
  rtl::Set<T> SetOf(const DfmProperty& p, const std::string& cls,
                    const Named<T> (&table)[N]) const {
    if (p.value.kind != DfmValue::Kind::Set) BadValue(p, cls);
    rtl::Set<T> out;
    for (const std::string& name : p.value.names) {
      const auto* it = std::find_if(std::begin(table), std::end(table),
                                    [&](const auto& e) { return SameText(e.name, name); });
      if (it == std::end(table))
        Fail(resource_, p.line,
             "invalid value " + name + " in property '" + p.name + "' of " + cls);
      out.Include(it->value);
    }
    return out;
  }

  std::vector<AnsiString> Strings(const DfmProperty& p, const std::string& cls) const {
    if (p.value.kind != DfmValue::Kind::List) BadValue(p, cls);
    std::vector<AnsiString> out;
    for (const DfmValue& e : p.value.elements) {
      if (e.kind != DfmValue::Kind::String) BadValue(p, cls);
      out.push_back(e.text);
    }
    return out;
  }

  template <class Event>
  Event Handler(const DfmProperty& p, const std::string& cls) const {
    if (p.value.kind != DfmValue::Kind::Identifier) BadValue(p, cls);
    for (const auto& h : bindings_.handlers) {
      if (!SameText(h.name, p.value.text)) continue;
      if (const Event* e = std::get_if<Event>(&h.event)) return *e;
      Fail(resource_, p.line,
           "handler '" + p.value.text + "' does not fit property '" + p.name + "' of " + cls);
    }
    Fail(resource_, p.line,
         "unknown handler '" + p.value.text + "' for property '" + p.name + "' of " + cls);
  }

  // ---- properties ---------------------------------------------------------------------------

  bool FontProperty(TControl& c, const DfmProperty& p, const std::string& cls) {
    const std::string& n = p.name;
    if (SameText(n, "Font.Name"))
      c.Font.Name = String(p, cls);
    else if (SameText(n, "Font.Height"))
      c.Font.Height = Int(p, cls);
    else if (SameText(n, "Font.Size"))
      c.Font.Height = -MulDiv(Int(p, cls), form_.PixelsPerInch, 72);
    else if (SameText(n, "Font.Color"))
      c.Font.Color = Enum(p, cls, kColors, true);
    else if (SameText(n, "Font.Style"))
      c.Font.Style = SetOf(p, cls, kFontStyles);
    else if (SameText(n, "Font.Charset")) {
      const int v = Enum(p, cls, kCharsets, true);
      if (v < 0 || v > 255) BadValue(p, cls);
      c.Font.Charset = static_cast<TFontCharset>(v);
    } else {
      return false;
    }
    c.ParentFont = false;
    return true;
  }

  bool ControlProperty(TControl& c, const DfmProperty& p, const std::string& cls) {
    const std::string& n = p.name;
    if (SameText(n, "Left"))
      c.Left = Int(p, cls);
    else if (SameText(n, "Top"))
      c.Top = Int(p, cls);
    else if (SameText(n, "Width"))
      c.Width = Int(p, cls);
    else if (SameText(n, "Height"))
      c.Height = Int(p, cls);
    else if (SameText(n, "Visible"))
      c.Visible = Bool(p, cls);
    else if (SameText(n, "Enabled"))
      c.Enabled = Bool(p, cls);
    else if (SameText(n, "Cursor"))
      c.Cursor = Enum(p, cls, kCursors, true);
    else if (SameText(n, "Color"))
      c.Color = Enum(p, cls, kColors, true);
    else if (SameText(n, "ParentFont"))
      c.ParentFont = Bool(p, cls);
    else if (SameText(n, "OnClick"))
      c.OnClick = Handler<TNotifyEvent>(p, cls);
    else if (SameText(n, "PopupMenu")) {
      // Menus may come after the controls that name them: resolved once all is read.
      if (p.value.kind != DfmValue::Kind::Identifier) BadValue(p, cls);
      menuReferences_.push_back({p, cls, &c});
    } else
      return FontProperty(c, p, cls);
    return true;
  }

  bool WinControlProperty(TWinControl& c, const DfmProperty& p, const std::string& cls) {
    if (SameText(p.name, "TabOrder")) {
      const int order = Int(p, cls);
      if (order < 0) BadValue(p, cls);
      tabOrders_.push_back({&c, order});
    } else if (SameText(p.name, "TabStop")) {
      c.TabStop = Bool(p, cls);
    } else {
      return ControlProperty(c, p, cls);
    }
    return true;
  }

  bool FormProperty(TCustomForm& f, const DfmProperty& p, const std::string& cls) {
    const std::string& n = p.name;
    if (SameText(n, "Caption"))
      f.SetCaption(String(p, cls));
    else if (SameText(n, "ClientWidth")) {
      f.SetClientWidth(Int(p, cls));
      clientWidthSet_ = true;
    } else if (SameText(n, "ClientHeight")) {
      f.SetClientHeight(Int(p, cls));
      clientHeightSet_ = true;
    }
    // The outer size stands in for the client size only where the client size is not given.
    else if (SameText(n, "Width")) {
      const int w = Int(p, cls);
      if (!clientWidthSet_) f.SetClientWidth(w);
    } else if (SameText(n, "Height")) {
      const int h = Int(p, cls);
      if (!clientHeightSet_) f.SetClientHeight(h);
    } else if (SameText(n, "BorderStyle"))
      f.BorderStyle = Enum(p, cls, kBorderStyles);
    else if (SameText(n, "BorderIcons"))
      f.BorderIcons = SetOf(p, cls, kBorderIcons);
    else if (SameText(n, "Position"))
      f.Position = Enum(p, cls, kPositions);
    else if (SameText(n, "Scaled"))
      f.Scaled = Bool(p, cls);
    else if (SameText(n, "PixelsPerInch")) {
      f.PixelsPerInch = Int(p, cls);
      if (f.PixelsPerInch <= 0) BadValue(p, cls);
    } else if (SameText(n, "OnClose"))
      f.OnClose = Handler<TCloseEvent>(p, cls);
    else if (SameText(n, "OnCreate"))
      f.OnCreate = Handler<TNotifyEvent>(p, cls);
    else if (SameText(n, "OnShow"))
      f.OnShow = Handler<TNotifyEvent>(p, cls);
    else if (SameText(n, "ActiveControl")) {
      if (p.value.kind != DfmValue::Kind::Identifier) BadValue(p, cls);
      references_.push_back({p, cls, [&f](TControl* c) {
                               auto* w = dynamic_cast<TWinControl*>(c);
                               if (!w) return false;
                               f.SetActiveControl(w);
                               return true;
                             }});
    } else if (SameText(n, "TabOrder") || SameText(n, "TabStop") || SameText(n, "ParentFont")) {
      return false;
    } else {
      return ControlProperty(f, p, cls);
    }
    return true;
  }

  bool LabelProperty(TLabel& l, const DfmProperty& p, const std::string& cls) {
    const std::string& n = p.name;
    if (SameText(n, "Caption")) {
      const bool autoSize = l.AutoSize;
      l.AutoSize = false;  // sized once the whole description is read
      l.SetCaption(String(p, cls));
      l.AutoSize = autoSize;
    } else if (SameText(n, "AutoSize"))
      l.AutoSize = Bool(p, cls);
    else if (SameText(n, "WordWrap"))
      l.WordWrap = Bool(p, cls);
    else if (SameText(n, "Transparent"))
      l.Transparent = Bool(p, cls);
    else if (SameText(n, "FocusControl")) {
      if (p.value.kind != DfmValue::Kind::Identifier) BadValue(p, cls);
      references_.push_back({p, cls, [&l](TControl* c) {
                               auto* w = dynamic_cast<TWinControl*>(c);
                               if (!w) return false;
                               l.FocusControl = w;
                               return true;
                             }});
    } else
      return ControlProperty(l, p, cls);
    return true;
  }

  bool MemoProperty(TMemo& m, const DfmProperty& p, const std::string& cls) {
    const std::string& n = p.name;
    if (SameText(n, "Lines.Strings")) {
      AnsiString text;
      for (const AnsiString& line : Strings(p, cls)) text += line + "\r\n";
      m.SetText(text);
    } else if (SameText(n, "ScrollBars"))
      m.ScrollBars = Enum(p, cls, kScrollStyles);
    else if (SameText(n, "WordWrap"))
      m.WordWrap = Bool(p, cls);
    else if (SameText(n, "WantReturns"))
      m.WantReturns = Bool(p, cls);
    else if (SameText(n, "WantTabs"))
      m.WantTabs = Bool(p, cls);
    else if (SameText(n, "ReadOnly"))
      m.ReadOnly = Bool(p, cls);
    else if (SameText(n, "MaxLength")) {
      m.MaxLength = Int(p, cls);
      if (m.MaxLength < 0) BadValue(p, cls);
    } else if (SameText(n, "OnChange"))
      m.OnChange = Handler<TNotifyEvent>(p, cls);
    else
      return WinControlProperty(m, p, cls);
    return true;
  }

  bool ButtonProperty(TButton& b, const DfmProperty& p, const std::string& cls) {
    const std::string& n = p.name;
    if (SameText(n, "Caption"))
      b.SetCaption(String(p, cls));
    else if (SameText(n, "Cancel"))
      b.Cancel = Bool(p, cls);
    else if (SameText(n, "Default"))
      b.Default = Bool(p, cls);
    else if (SameText(n, "ModalResult"))
      b.ModalResult = Enum(p, cls, kModalResults, true);
    else
      return WinControlProperty(b, p, cls);
    return true;
  }

  bool ListBoxProperty(TListBox& l, const DfmProperty& p, const std::string& cls) {
    const std::string& n = p.name;
    if (SameText(n, "Items.Strings"))
      l.Items.Assign(Strings(p, cls));
    else if (SameText(n, "ItemIndex"))
      l.ItemIndex = Int(p, cls);
    else if (SameText(n, "OnDblClick"))
      l.OnDblClick = Handler<TNotifyEvent>(p, cls);
    else
      return WinControlProperty(l, p, cls);
    return true;
  }

  void ApplyProperties(TControl& c, const DfmObject& obj, const std::string& cls) {
    for (const DfmProperty& p : obj.properties) {
      if (std::any_of(std::begin(kIgnored), std::end(kIgnored),
                      [&](const char* n) { return SameText(n, p.name); }))
        continue;
      bool known;
      if (auto* f = dynamic_cast<TCustomForm*>(&c))
        known = FormProperty(*f, p, cls);
      else if (auto* l = dynamic_cast<TLabel*>(&c))
        known = LabelProperty(*l, p, cls);
      else if (auto* m = dynamic_cast<TMemo*>(&c))
        known = MemoProperty(*m, p, cls);
      else if (auto* b = dynamic_cast<TButton*>(&c))
        known = ButtonProperty(*b, p, cls);
      else if (auto* lb = dynamic_cast<TListBox*>(&c))
        known = ListBoxProperty(*lb, p, cls);
      else
        known = false;
      if (!known) Fail(resource_, p.line, "unknown property '" + p.name + "' of " + cls);
    }
  }

  // ---- after reading --------------------------------------------------------------------------

  void Resolve() {
    // Tab orders as written, applied from the lowest so each lands where it was asked for.
    std::stable_sort(tabOrders_.begin(), tabOrders_.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& [control, order] : tabOrders_) control->SetTabOrder(order);
    // A selection past the items selects nothing, as the platform's list does.
    for (TListBox* list : lists_)
      if (list->ItemIndex < -1 || list->ItemIndex >= list->Items.Count()) list->ItemIndex = -1;
    for (const Reference& r : references_) {
      TControl* target = form_.FindControl(r.property.value.text);
      if (!target)
        Fail(resource_, r.property.line,
             "unknown control '" + r.property.value.text + "' for property '" + r.property.name +
                 "' of " + r.cls);
      bool ok = false;
      try {
        ok = r.apply(target);
      } catch (const rtl::Exception&) {
        ok = false;
      }
      if (!ok) BadValue(r.property, r.cls);
    }
  }

  void ResolveMenus() {
    for (const MenuReference& r : menuReferences_) {
      auto* menu = dynamic_cast<TPopupMenu*>(form_.FindComponent(r.property.value.text));
      if (!menu)
        Fail(resource_, r.property.line,
             "unknown popup menu '" + r.property.value.text + "' for property '" + r.property.name +
                 "' of " + r.cls);
      r.control->PopupMenu = menu;
    }
  }

  static void InheritFonts(TWinControl& parent) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
      TControl* c = parent.Controls(i);
      if (c->ParentFont) c->Font = parent.Font;
      if (auto* w = dynamic_cast<TWinControl*>(c)) InheritFonts(*w);
    }
  }

  struct Reference {
    DfmProperty property;
    std::string cls;
    std::function<bool(TControl*)> apply;
  };
  struct MenuReference {
    DfmProperty property;
    std::string cls;
    TControl* control;
  };

  TCustomForm& form_;
  std::string_view resource_;
  const FormBindings& bindings_;
  std::set<std::string> bound_;
  std::vector<TLabel*> labels_;
  std::vector<std::pair<TWinControl*, int>> tabOrders_;
  std::vector<Reference> references_;
  std::vector<MenuReference> menuReferences_;
  std::vector<TListBox*> lists_;
  bool clientWidthSet_ = false, clientHeightSet_ = false;
};

}  // namespace

void ApplyFormDescription(TCustomForm& form, const DfmObject& root, std::string_view resourceName,
                          std::string_view className, const FormBindings& bindings) {
  Binder(form, resourceName, bindings).Run(root, className);
}

void TCustomForm::InitFromResource(rtl::HMODULE module, std::string_view className,
                                   const FormBindings& bindings) {
  const std::string resource = UpperCase(className);
  const rtl::HRSRC found = rtl::FindResource(module, res::ResId::FromAscii(resource),
                                             res::ResId::Ordinal(rtl::RT_RCDATA));
  if (!found)
    throw EFilerError("Form description " + resource + " is not among the resources of " +
                      (module ? rtl::GetModuleName(module) : std::string("the program")));
  const std::span<const std::uint8_t> bytes = rtl::LoadResource(module, found);
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Resource compilers may pad the data with NULs.
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  const DfmObject root = ParseFormDescription(text, resource);
  ApplyFormDescription(*this, root, resource, className, bindings);
  if (OnCreate) OnCreate(this);
}

}  // namespace vcl
