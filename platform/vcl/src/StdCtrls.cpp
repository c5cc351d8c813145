#include "vcl/StdCtrls.h"

#include <algorithm>

#include "rtl/CodePage.h"

namespace vcl {

namespace {
void WrapParagraph(std::string_view text, int columns, std::vector<AnsiString>& out) {
  const std::size_t width = static_cast<std::size_t>(std::max(columns, 1));
  while (text.size() > width) {
    // The last blank that keeps the line within the width; else a hard break at a
    // character boundary.
    std::size_t cut = std::string_view::npos;
    for (std::size_t i = 0; i <= width && i < text.size(); i += rtl::CharLength(text, i))
      if (text[i] == ' ') cut = i;
    // The blanks before the break go with it.
    while (cut != std::string_view::npos && cut > 0 && text[cut - 1] == ' ') --cut;
    std::size_t next;
    if (cut == std::string_view::npos || cut == 0) {
      std::size_t i = 0;
      while (i < text.size() && i + rtl::CharLength(text, i) <= width)
        i += rtl::CharLength(text, i);
      if (i == 0) i = rtl::CharLength(text, 0);
      cut = next = i;
    } else {
      next = cut;
      while (next < text.size() && text[next] == ' ') ++next;
    }
    out.emplace_back(text.substr(0, cut));
    text.remove_prefix(next);
    if (text.empty()) return;
  }
  out.emplace_back(text);
}
}  // namespace

TLabel::TLabel(TComponent* owner) : TControl(owner) {}

void TLabel::SetCaption(const AnsiString& caption) {
  caption_ = caption;
  if (AutoSize) AdjustSize();
}

std::vector<AnsiString> TLabel::WrappedLines(int columns) const {
  std::vector<AnsiString> out;
  std::string_view rest = caption_;
  while (true) {
    const std::size_t lf = rest.find('\n');
    std::string_view para = rest.substr(0, lf);
    if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
    if (WordWrap && columns > 0)
      WrapParagraph(para, columns, out);
    else
      out.emplace_back(para);
    if (lf == std::string_view::npos) break;
    rest.remove_prefix(lf + 1);
  }
  return out;
}

void TLabel::AdjustSize() {
  const int cw = CharWidth();
  if (WordWrap && Width > 0) {
    Height = static_cast<int>(WrappedLines(Width / std::max(cw, 1)).size()) * Font.CharHeight();
    return;
  }
  std::size_t widest = 0;
  const std::vector<AnsiString> lines = WrappedLines(0);
  for (const AnsiString& line : lines) widest = std::max(widest, line.size());
  Width = static_cast<int>(widest) * cw;
  Height = static_cast<int>(lines.size()) * Font.CharHeight();
}

void TLabel::MouseDown(int, int, bool, TShiftState) {
  if (Enabled) Click();
}

TButton::TButton(TComponent* owner) : TWinControl(owner) {
  TabStop = true;
  Width = 75;
  Height = 25;
}

void TButton::MouseDown(int, int, bool, TShiftState) {}

void TButton::MouseUp(int x, int y) {
  if (x >= 0 && y >= 0 && x < Width && y < Height) Click();
}

bool TButton::KeyDown(TVirtualKey key, TShiftState shift) {
  if ((key == VK_RETURN || key == VK_SPACE) && !shift.Contains(ssAlt) && !shift.Contains(ssCtrl)) {
    Click();
    return true;
  }
  return false;
}

bool TButton::KeyPress(std::string_view ch) {
  if (ch == " " || ch == "\r") {
    Click();
    return true;
  }
  return false;
}

TListBox::TListBox(TComponent* owner) : TWinControl(owner) {
  TabStop = true;
  Color = clWindow;
}

bool TListBox::KeyDown(TVirtualKey key, TShiftState shift) {
  if (shift.Contains(ssAlt)) return false;
  const int count = Items.Count();
  const int page = std::max(VisibleItems, 1);
  int index = ItemIndex;
  switch (key) {
    case VK_UP:
      index = index < 0 ? 0 : index - 1;
      break;
    case VK_DOWN:
      index = index + 1;
      break;
    case VK_HOME:
      index = 0;
      break;
    case VK_END:
      index = count - 1;
      break;
    case VK_PRIOR:
      index = index - page;
      break;
    case VK_NEXT:
      index = index < 0 ? page - 1 : index + page;
      break;
    case VK_RETURN:
      if (ItemIndex >= 0 && OnDblClick) OnDblClick(this);
      return true;
    default:
      return false;
  }
  if (count == 0) return true;
  ItemIndex = std::clamp(index, 0, count - 1);
  if (ItemIndex < TopIndex) TopIndex = ItemIndex;
  if (ItemIndex >= TopIndex + page) TopIndex = ItemIndex - page + 1;
  return true;
}

int TListBox::RowAt(int y) const {
  const int rows = std::max(VisibleItems, 1);
  if (Height <= 0) return 0;
  return y >= 0 ? y * rows / Height : -1;
}

ScrollThumb TListBox::Thumb(int track) const {
  return ThumbOf(track, Items.Count(), std::max(VisibleItems, 1), TopIndex);
}

void TListBox::ScrollBy(int lines) {
  const int count = Items.Count(), page = std::max(VisibleItems, 1);
  TopIndex = std::clamp(TopIndex + lines, 0, std::max(count - page, 0));
  if (ItemIndex >= 0 && count > 0)
    ItemIndex = std::clamp(ItemIndex, TopIndex, std::min(TopIndex + page, count) - 1);
}

void TListBox::MouseDown(int x, int y, bool doubleClick, TShiftState) {
  draggingThumb_ = false;
  const int rows = std::max(VisibleItems, 1);
  const int row = RowAt(y);
  const bool onBar = ScrollBarShown && VisibleColumns > 0 && Width > 0 &&
                     x * VisibleColumns / Width >= VisibleColumns - 1;
  if (onBar) {
    if (row < 0 || row >= rows) return;
    const int track = rows >= 3 ? rows - 2 : rows;
    const int at = rows >= 3 ? row - 1 : row;
    if (rows >= 3 && row == 0) return ScrollBy(-1);
    if (rows >= 3 && row == rows - 1) return ScrollBy(1);
    const ScrollThumb thumb = Thumb(track);
    if (!thumb.Enabled()) return;
    if (at < thumb.start) return ScrollBy(-rows);
    if (at >= thumb.start + thumb.length) return ScrollBy(rows);
    draggingThumb_ = true;
    dragGrab_ = at - thumb.start;
    return;
  }
  const int index = TopIndex + row;
  if (y < 0 || index < 0 || index >= Items.Count()) return;
  ItemIndex = index;
  Click();
  if (doubleClick && OnDblClick) OnDblClick(this);
}

void TListBox::MouseMove(int, int y) {
  if (!draggingThumb_) return;
  const int rows = std::max(VisibleItems, 1);
  const int track = rows >= 3 ? rows - 2 : rows;
  const int at = RowAt(y) - (rows >= 3 ? 1 : 0);
  ScrollBy(DraggedThumbOffset(track, Items.Count(), rows, TopIndex, at, dragGrab_) - TopIndex);
}

void TListBox::MouseUp(int x, int y) {
  MouseMove(x, y);
  draggingThumb_ = false;
}

bool TListBox::MouseWheel(int lines) {
  const int before = TopIndex;
  ScrollBy(lines * 3);
  return TopIndex != before;
}

}  // namespace vcl
