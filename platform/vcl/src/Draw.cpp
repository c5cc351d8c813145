// Drawing the modal windows into the cell grid. A window's pixel layout is mapped onto cells
// the size of a character of the window's font, as the controls measure text (half the
// character height wide, one character height tall); the font is scaled with the screen's
// pixel density, so the cells are too. When the window would not fit, the cells grow, wider
// and taller each as little as that direction needs, up to twice that size.
#include "vcl/Draw.h"

#include "DrawMenu.h"
#include "ShownCaption.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "rtl/CodePage.h"
#include "rtl/Text.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace vcl {

ShownCaption StripAccelerator(std::string_view caption) {
  ShownCaption out;
  for (std::size_t i = 0; i < caption.size();) {
    if (caption[i] == '&' && i + 1 < caption.size()) {
      if (caption[i + 1] == '&') {
        out.chars.emplace_back("&");
        i += 2;
        continue;
      }
      if (out.underline < 0) out.underline = static_cast<int>(out.chars.size());
      ++i;
      continue;
    }
    const std::size_t n = std::max<std::size_t>(rtl::CharLength(caption, i), 1);
    out.chars.emplace_back(caption.substr(i, n));
    i += n;
  }
  return out;
}

ShownCaption PlainCaption(std::string_view caption) {
  ShownCaption out;
  for (std::size_t i = 0; i < caption.size();) {
    const std::size_t n = std::max<std::size_t>(rtl::CharLength(caption, i), 1);
    out.chars.emplace_back(caption.substr(i, n));
    i += n;
  }
  return out;
}

namespace {

// Cells may grow to this many times a character's size before text is too cramped to read.
// Tried in steps of a sixteenth.
constexpr int kShrinkSteps = 16;
constexpr int kMaxShrink = 2;
// Pixel edges that fall on a cell edge stay there despite rounding in the cell size.
constexpr double kEpsilon = 1e-9;

CellRect Intersect(const CellRect& a, const CellRect& b) {
  const int x = std::max(a.x, b.x), y = std::max(a.y, b.y);
  const int r = std::min(a.Right(), b.Right()), bt = std::min(a.Bottom(), b.Bottom());
  return {x, y, std::max(r - x, 0), std::max(bt - y, 0)};
}

using WindowLayout = ScreenLayout::Window;

CellColor ToCellColor(TColor color) {
  struct Entry {
    CellColor cell;
    int r, g, b;
  };
  static constexpr Entry palette[] = {
      {CellColor::Black, 0, 0, 0},       {CellColor::White, 255, 255, 255},
      {CellColor::Gray, 128, 128, 128},  {CellColor::LightGray, 200, 200, 200},
      {CellColor::DarkGray, 64, 64, 64}, {CellColor::Blue, 0, 96, 224},
      {CellColor::DarkBlue, 0, 0, 128},  {CellColor::Red, 224, 0, 0},
      {CellColor::Green, 0, 160, 0},     {CellColor::Yellow, 224, 224, 0},
      {CellColor::Cyan, 0, 200, 200},
  };
  if (color == clNone || color == clDefault) return CellColor::Default;
  const auto rgb = static_cast<std::uint32_t>(ColorToRGB(color));
  const int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  CellColor best = CellColor::Default;
  long bestDistance = -1;
  for (const Entry& e : palette) {
    const long d = static_cast<long>(r - e.r) * (r - e.r) + static_cast<long>(g - e.g) * (g - e.g) +
                   static_cast<long>(b - e.b) * (b - e.b);
    if (bestDistance < 0 || d < bestDistance) bestDistance = d, best = e.cell;
  }
  return best;
}

// One code-page character as the terminal shows it.
struct ShownChar {
  char32_t ch;
  int width;  // columns on screen
};

ShownChar DecodeAnsiChar(std::string_view bytes) {
  if (bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) < 0x80) {
    const DisplayChar d = ToDisplay(static_cast<unsigned char>(bytes[0]));
    return {d.ch, d.width};
  }
  const std::string utf8 = rtl::AnsiToUtf8(bytes);
  std::size_t i = 0;
  const char32_t ch = utf8.empty() ? U'\uFFFD' : rtl::DecodeUtf8(utf8, i);
  const DisplayChar d = ToDisplay(ch);
  return {d.ch, d.width};
}

// Draws a code-page character into exactly `columns` cells (the editor's count: one per byte),
// so what is shown lines up with the caret whatever width the terminal gives the character.
void PutAnsiChar(Grid& grid, int x, int y, std::string_view bytes, int columns, const Cell& style,
                 int minX, int maxX) {
  ShownChar shown = DecodeAnsiChar(bytes);
  if (shown.width == 0 || shown.width > columns) shown = {U'\uFFFD', 1};
  Cell blank = style;
  blank.ch = U' ';
  if (x >= minX && x + shown.width <= maxX) {
    grid.PutChar(x, y, shown.ch, style, maxX);
  } else {
    for (int k = 0; k < shown.width; ++k)
      if (x + k >= minX && x + k < maxX) grid.PutChar(x + k, y, U' ', blank, maxX);
  }
  for (int k = shown.width; k < columns; ++k)
    if (x + k >= minX && x + k < maxX) grid.PutChar(x + k, y, U' ', blank, maxX);
}

// Writes a run of code-page characters; returns the column after it.
int PutAccel(Grid& grid, int x, int y, const ShownCaption& text, const Cell& style, int maxX) {
  for (std::size_t k = 0; k < text.chars.size(); ++k) {
    Cell s = style;
    if (static_cast<int>(k) == text.underline) s.underline = true;
    const int columns = static_cast<int>(text.chars[k].size());
    PutAnsiChar(grid, x, y, text.chars[k], columns, s, x, maxX);
    x += columns;
  }
  return x;
}

int Columns(const ShownCaption& text) {
  int n = 0;
  for (const std::string& c : text.chars) n += static_cast<int>(c.size());
  return n;
}

class WindowPainter {
 public:
  WindowPainter(Grid& grid, WindowLayout& layout, CaretPosition& caret, bool active)
      : grid_(grid), layout_(layout), caret_(caret), active_(active) {}

  void Paint(const TCustomForm& form, bool framed) {
    if (framed) PaintFrame(form);
    Arrange(form);
    Cell face;
    face.bg = ToCellColor(form.Color);
    face.fg = ToCellColor(form.Font.Color);
    grid_.Fill(layout_.client.x, layout_.client.y, layout_.client.w, layout_.client.h, face);
    PaintChildren(form, layout_.client, face);
  }

 private:
  // The cells a control covers: its pixel edges rounded to the nearest cell edges, at least
  // one cell.
  CellRect CellsOf(const TControl& c) const {
    if (auto it = moved_.find(&c); it != moved_.end()) return it->second;
    return PixelCells(c);
  }

  CellRect PixelCells(const TControl& c) const {
    const int left = c.ClientOriginX(), top = c.ClientOriginY();
    const auto edge = [](double pixels, double cell) {
      return static_cast<int>(std::floor(pixels / cell + 0.5 + kEpsilon));
    };
    const int x0 = edge(left, layout_.cellW), y0 = edge(top, layout_.cellH);
    const int x1 = edge(left + c.Width, layout_.cellW), y1 = edge(top + c.Height, layout_.cellH);
    return {layout_.client.x + x0, layout_.client.y + y0, std::max(x1 - x0, 1),
            std::max(y1 - y0, 1)};
  }

  // Where cells cannot show a control as its pixels place it: a wrapped label of a fixed size
  // whose text needs more rows than it covers takes them from the top of the controls right
  // below it, and a button too narrow for its bracketed caption widens into free cells.
  void Arrange(const TWinControl& parent) {
    std::vector<std::pair<const TControl*, CellRect>> cells;
    for (int i = 0; i < parent.ControlCount(); ++i)
      if (const TControl* c = parent.Controls(i); c->Visible) cells.push_back({c, PixelCells(*c)});
    const CellRect client = layout_.client;
    for (auto& [control, rect] : cells) {
      auto* label = dynamic_cast<const TLabel*>(control);
      if (!label || !label->WordWrap || label->AutoSize) continue;
      const int needed = static_cast<int>(label->WrappedLines(rect.w).size());
      const int firstRow =
          std::clamp(RowOf(label->ClientOriginY() + label->Font.CharHeight() / 2.0), rect.y,
                     rect.Bottom() - 1);
      const int extra = firstRow + needed - rect.Bottom();
      if (extra <= 0) continue;
      // The rows come from below, as far as the controls there can give them and keep a row.
      int grow = std::min(extra, client.Bottom() - rect.Bottom());
      for (auto& [other, o] : cells) {
        if (other == control || o.Right() <= rect.x || o.x >= rect.Right() || o.y < rect.Bottom())
          continue;
        if (o.y < rect.Bottom() + grow)
          grow = std::min(grow, std::max(o.Bottom() - 1 - rect.Bottom(), 0));
      }
      if (grow <= 0) continue;
      for (auto& [other, o] : cells) {
        if (other == control || o.Right() <= rect.x || o.x >= rect.Right() || o.y < rect.Bottom() ||
            o.y >= rect.Bottom() + grow)
          continue;
        const int cut = rect.Bottom() + grow - o.y;
        o.y += cut;
        o.h -= cut;
        moved_[other] = o;
      }
      rect.h += grow;
      moved_[control] = rect;
    }
    // Named variables rather than a structured binding: the lambda below captures them.
    for (auto& cell : cells) {
      const auto* control = cell.first;
      auto& rect = cell.second;
      auto* button = dynamic_cast<const TButton*>(control);
      if (!button) continue;
      const int wanted = Columns(StripAccelerator(button->Caption())) + 2;
      if (rect.w >= wanted) continue;
      // Widen into cells no other control covers on its row, to the right first.
      const auto free = [&](int x) {
        if (x < client.x || x >= client.Right()) return false;
        for (const auto& [other, o] : cells)
          if (other != control && o.Contains(x, rect.y)) return false;
        return true;
      };
      while (rect.w < wanted && free(rect.Right())) ++rect.w;
      while (rect.w < wanted && free(rect.x - 1)) --rect.x, ++rect.w;
      moved_[control] = rect;
    }
  }

  // The grid row of a client pixel row.
  int RowOf(double pixelY) const {
    return layout_.client.y + static_cast<int>(std::floor(pixelY / layout_.cellH + kEpsilon));
  }

  void PaintFrame(const TCustomForm& form) {
    const CellRect& c = layout_.client;
    const int x = c.x - 1, y = c.y - 1, w = c.w + 2, h = c.h + 2;
    Cell border;
    border.fg = active_ ? CellColor::White : CellColor::Gray;
    border.bg = active_ ? CellColor::DarkBlue : CellColor::DarkGray;
    Cell title = border;
    title.bold = active_;
    for (int k = 1; k < w - 1; ++k) {
      grid_.PutChar(x + k, y, U'─', border);
      grid_.PutChar(x + k, y + h - 1, U'─', border);
    }
    for (int k = 1; k < h - 1; ++k) {
      grid_.PutChar(x, y + k, U'│', border);
      grid_.PutChar(x + w - 1, y + k, U'│', border);
    }
    grid_.PutChar(x, y, U'┌', border);
    grid_.PutChar(x + w - 1, y, U'┐', border);
    grid_.PutChar(x, y + h - 1, U'└', border);
    grid_.PutChar(x + w - 1, y + h - 1, U'┘', border);

    int captionEnd = x + w - 1;
    layout_.closeBox = {};
    if (form.BorderIcons.Contains(biSystemMenu) && w >= 6) {
      layout_.closeBox = {x + w - 4, y, 3, 1};
      grid_.Put(x + w - 4, y, "[X]", title);
      captionEnd = x + w - 5;
    }
    const std::string caption = " " + rtl::AnsiToUtf8(form.Caption()) + " ";
    grid_.Put(x + 2, y, caption, title, captionEnd);
  }

  void PaintChildren(const TWinControl& parent, const CellRect& clip, const Cell& face) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
      const TControl* control = parent.Controls(i);
      if (!control->Visible) continue;
      PaintControl(*control, clip, face);
    }
  }

  void PaintControl(const TControl& control, const CellRect& clip, const Cell& face) {
    const CellRect cells = CellsOf(control);
    if (auto* box = dynamic_cast<const TMessageForm*>(control.Owner());
        box && &control == box->Icon) {
      PaintIcon(*box, Intersect(cells, clip), face);
    } else if (auto* memo = dynamic_cast<const TMemo*>(&control)) {
      PaintMemo(const_cast<TMemo&>(*memo), cells, clip);
    } else if (auto* button = dynamic_cast<const TButton*>(&control)) {
      PaintButton(*button, Intersect(cells, clip), face);
    } else if (auto* list = dynamic_cast<const TListBox*>(&control)) {
      PaintListBox(const_cast<TListBox&>(*list), Intersect(cells, clip));
    } else if (auto* label = dynamic_cast<const TLabel*>(&control)) {
      PaintLabel(*label, cells, clip, face);
    } else if (auto* win = dynamic_cast<const TWinControl*>(&control)) {
      Cell inner = face;
      inner.bg = ToCellColor(win->Color);
      const CellRect area = Intersect(cells, clip);
      grid_.Fill(area.x, area.y, area.w, area.h, inner);
      AddRegion(area, control);
      PaintChildren(*win, area, inner);
    }
  }

  void AddRegion(const CellRect& cells, const TControl& control) {
    if (cells.w > 0 && cells.h > 0)
      layout_.regions.push_back({cells, control.ClientOriginX(), control.ClientOriginY(),
                                 std::max(control.Width, 1), std::max(control.Height, 1)});
  }

  Cell TextStyle(const TControl& control, const Cell& face) const {
    Cell s = face;
    s.fg = control.Enabled ? ToCellColor(control.Font.Color) : CellColor::Gray;
    s.underline = control.Font.Style.Contains(fsUnderline);
    s.bold = control.Font.Style.Contains(fsBold);
    return s;
  }

  // A wrapped text cut at its foot keeps its last line, which says what the text is for (a
  // box's question), and a row of "..." where lines were left out.
  static void KeepTheLastLine(const TLabel& label, std::vector<AnsiString>& lines, int rows) {
    if (label.AutoSize || !label.WordWrap || rows < 3) return;
    std::size_t last = lines.size();
    while (last > 0 && lines[last - 1].find_first_not_of(' ') == std::string::npos) --last;
    if (last <= static_cast<std::size_t>(rows)) return;
    const AnsiString closing = lines[last - 1];
    lines.resize(static_cast<std::size_t>(rows - 2));
    lines.push_back("...");
    lines.push_back(closing);
  }

  void PaintLabel(const TLabel& label, const CellRect& cells, const CellRect& clip,
                  const Cell& face) {
    Cell style = TextStyle(label, face);
    if (!label.Transparent) style.bg = label.Color == clNone ? face.bg : ToCellColor(label.Color);
    // A label sized to its caption shows all of it as the label measured it (the cells only
    // say where it starts); a label of a fixed size wraps at its width and is cut at its foot.
    const int wrapAt = !label.WordWrap  ? 0
                       : label.AutoSize ? std::max(label.Width / std::max(label.CharWidth(), 1), 1)
                                        : cells.w;
    std::vector<AnsiString> lines = label.WrappedLines(wrapAt);
    const auto shown = [&](const AnsiString& line) {
      return label.ShowAccelChar ? StripAccelerator(line) : PlainCaption(line);
    };
    // Text sits on the row that holds the middle of its first line, so a label beside a
    // button shares the button's row.
    // (A label sized to its caption may go down a row for that; a fixed one stays in its cells.)
    int firstRow = RowOf(label.ClientOriginY() + label.Font.CharHeight() / 2.0);
    if (!label.AutoSize) firstRow = std::clamp(firstRow, cells.y, cells.Bottom() - 1);
    CellRect area = cells;
    if (label.AutoSize) {
      area.y = firstRow;
      int widest = 1;
      for (const AnsiString& line : lines) widest = std::max(widest, Columns(shown(line)));
      area.w = label.WordWrap ? std::max(wrapAt, cells.w) : widest;
      area.h = std::max(static_cast<int>(lines.size()), 1);
    }
    area = Intersect(area, clip);
    KeepTheLastLine(label, lines, area.Bottom() - firstRow);
    if (!label.Transparent) grid_.Fill(area.x, area.y, area.w, area.h, style);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const int y = firstRow + static_cast<int>(k);
      if (y < area.y || y >= area.Bottom()) continue;
      PutClipped(cells.x, y, shown(lines[k]), style, area);
    }
    AddRegion(area, label);
  }

  void PutClipped(int x, int y, const ShownCaption& text, const Cell& style, const CellRect& area) {
    for (std::size_t k = 0; k < text.chars.size(); ++k) {
      Cell s = style;
      if (static_cast<int>(k) == text.underline) s.underline = true;
      const int columns = static_cast<int>(text.chars[k].size());
      PutAnsiChar(grid_, x, y, text.chars[k], columns, s, area.x, area.Right());
      x += columns;
      if (x >= area.Right()) break;
    }
  }

  void PaintButton(const TButton& button, const CellRect& area, const Cell& face) {
    if (area.w <= 0 || area.h <= 0) return;
    Cell style = TextStyle(button, face);
    style.underline = false;
    const bool focused = button.Focused() && active_;
    if (focused) style.reverse = true, style.bold = true;
    grid_.Fill(area.x, area.y, area.w, area.h, style);
    const ShownCaption text = StripAccelerator(button.Caption());
    const int textColumns = Columns(text);
    // "[ Save ]" where it fits, "[Save]" where it is tight, the bare caption otherwise.
    const int pad = area.w >= textColumns + 4 ? 2 : area.w >= textColumns + 2 ? 1 : 0;
    const int total = textColumns + 2 * pad;
    const int x = area.x + std::max((area.w - total) / 2, 0);
    const int y =
        std::clamp(RowOf(button.ClientOriginY() + button.Height / 2.0), area.y, area.Bottom() - 1);
    const std::string open = pad == 2 ? "[ " : pad == 1 ? "[" : "";
    const std::string close = pad == 2 ? " ]" : pad == 1 ? "]" : "";
    int col = grid_.Put(x, y, open, style, area.Right());
    Cell textStyle = style;
    textStyle.bold = focused;
    if (button.Enabled) {
      col = PutAccel(grid_, col, y, text, textStyle, area.Right());
    } else {
      ShownCaption plain = text;
      plain.underline = -1;
      col = PutAccel(grid_, col, y, plain, textStyle, area.Right());
    }
    grid_.Put(col, y, close, style, area.Right());
    AddRegion(area, button);
  }

  // The message box's icon: its symbol in a ring, coloured for the kind.
  void PaintIcon(const TMessageForm& box, const CellRect& area, const Cell& face) {
    Cell style = face;
    style.bold = true;
    style.fg = box.DlgType == mtError     ? CellColor::Red
               : box.DlgType == mtWarning ? CellColor::Yellow
                                          : CellColor::Blue;
    grid_.Fill(area.x, area.y, area.w, area.h, face);
    std::string symbol = box.Icon->Caption();
    if (symbol == "X") symbol = "x";
    // On the icon's first row, level with the first line of the message.
    grid_.Put(area.x, area.y, "(" + rtl::AnsiToUtf8(symbol) + ")", style, area.Right());
    AddRegion(area, *box.Icon);
  }

  void PaintListBox(TListBox& list, const CellRect& area) {
    if (area.w <= 0 || area.h <= 0) return;
    Cell style;
    style.bg = ToCellColor(list.Color);
    style.fg = list.Enabled ? ToCellColor(list.Font.Color) : CellColor::Gray;
    grid_.Fill(area.x, area.y, area.w, area.h, style);
    const int count = list.Items.Count();
    list.VisibleItems = area.h;
    list.VisibleColumns = area.w;
    if (list.ItemIndex >= 0 && list.ItemIndex < list.TopIndex) list.TopIndex = list.ItemIndex;
    if (list.ItemIndex >= list.TopIndex + area.h) list.TopIndex = list.ItemIndex - area.h + 1;
    list.TopIndex = std::clamp(list.TopIndex, 0, std::max(count - area.h, 0));
    // Items that do not all fit get a scroll bar in the last column, which shows where the
    // rows shown are in the list.
    list.ScrollBarShown = count > area.h && area.w >= 2;
    CellRect itemArea = area;
    if (list.ScrollBarShown) {
      --itemArea.w;
      const int h = area.h, x = area.Right() - 1;
      const int track = h >= 3 ? h - 2 : h, trackStart = h >= 3 ? 1 : 0;
      const ScrollThumb thumb = list.Thumb(track);
      Cell bar = style;
      bar.bg = CellColor::LightGray;
      bar.fg = CellColor::DarkGray;
      const auto put = [&](int row, char32_t c) { grid_.PutChar(x, area.y + row, c, bar); };
      if (h >= 3) put(0, U'▲'), put(h - 1, U'▼');
      for (int k = 0; k < track; ++k)
        put(trackStart + k, k >= thumb.start && k < thumb.start + thumb.length ? U'█' : U'░');
    }
    // The selection is highlighted while the list has the focus and grey without it, as the
    // platform draws them, so Tab is seen to move; a focused list with nothing selected
    // underlines its first row where the platform draws its focus rectangle.
    const bool focused = list.Focused() && active_;
    const bool focusOnTop = focused && list.ItemIndex < 0;
    for (int row = 0; row < area.h && list.TopIndex + row < count; ++row) {
      const int index = list.TopIndex + row;
      Cell s = style;
      if (index == list.ItemIndex) {
        if (focused) {
          s.reverse = true;
          s.bold = true;
        } else {
          s.bg = CellColor::LightGray;
          s.fg = list.Enabled ? CellColor::Black : CellColor::Gray;
        }
        grid_.Fill(itemArea.x, itemArea.y + row, itemArea.w, 1, s);
      } else if (focusOnTop && index == list.TopIndex) {
        s.underline = true;
      }
      ShownCaption text;
      const std::string item = list.Items.Get(index);
      for (std::size_t i = 0; i < item.size();) {
        const std::size_t n = rtl::CharLength(item, i);
        text.chars.emplace_back(item.substr(i, n));
        i += n;
      }
      PutClipped(area.x, area.y + row, text, s, itemArea);
    }
    if (focusOnTop && count == 0 && itemArea.h > 0) {
      Cell s = style;
      s.underline = true;
      grid_.Fill(itemArea.x, itemArea.y, itemArea.w, 1, s);
    }
    AddRegion(area, list);
  }

  void PaintMemo(TMemo& memo, const CellRect& cells, const CellRect& clip) {
    const bool vbar = (memo.ScrollBars == ssVertical || memo.ScrollBars == ssBoth) && cells.w >= 2;
    const bool hbar =
        (memo.ScrollBars == ssHorizontal || memo.ScrollBars == ssBoth) && cells.h >= 2;
    const CellRect text{cells.x, cells.y, cells.w - (vbar ? 1 : 0), cells.h - (hbar ? 1 : 0)};
    const int lineCount = memo.LineCount();

    // The view keeps the caret in sight when its size changes, so what is shown and what the
    // editor pages by agree; scrolling with the bars leaves the caret where it is.
    memo.SetView(text.w, text.h, vbar, hbar);
    const int caretLine = memo.CaretLine();
    const int caretColumn = memo.DisplayColumn(caretLine, memo.CaretColumn());

    const CellRect shown = Intersect(text, clip);
    Cell style;
    style.bg = ToCellColor(memo.Color);
    style.fg = memo.Enabled ? ToCellColor(memo.Font.Color) : CellColor::Gray;
    grid_.Fill(shown.x, shown.y, shown.w, shown.h, style);

    const bool focused = memo.Focused() && active_;
    const std::size_t selStart = memo.SelStart(), selEnd = selStart + memo.SelLength();
    const bool showSelection = focused && selEnd > selStart;
    Cell selected = style;
    selected.reverse = true;

    for (int row = 0; row < text.h && memo.TopLine + row < lineCount; ++row) {
      const int line = memo.TopLine + row;
      const int y = text.y + row;
      if (y < shown.y || y >= shown.Bottom()) continue;
      const std::string_view bytes = memo.LineText(line);
      const std::size_t start = memo.LineStart(line);
      int col = 0;
      for (std::size_t i = 0; i < bytes.size();) {
        if (col - memo.LeftColumn >= text.w) break;
        const bool isTab = bytes[i] == '\t';
        const std::size_t n = isTab ? 1 : rtl::CharLength(bytes, i);
        const int columns = isTab ? 8 - col % 8 : static_cast<int>(n);
        const bool sel = showSelection && start + i >= selStart && start + i < selEnd;
        const Cell& s = sel ? selected : style;
        const int x = text.x + col - memo.LeftColumn;
        if (isTab) {
          for (int k = 0; k < columns; ++k)
            if (x + k >= shown.x && x + k < shown.Right()) grid_.PutChar(x + k, y, U' ', s);
        } else if (x + columns > shown.x) {
          PutAnsiChar(grid_, x, y, bytes.substr(i, n), columns, s, shown.x, shown.Right());
        }
        col += columns;
        i += n;
      }
      // A selected line break shows as one reversed cell after the line.
      const std::size_t breakAt = start + bytes.size();
      const int x = text.x + col - memo.LeftColumn;
      if (showSelection && line + 1 < lineCount && breakAt >= selStart && breakAt < selEnd &&
          x >= shown.x && x < shown.Right())
        grid_.PutChar(x, y, U' ', selected);
    }

    if (vbar) PaintVerticalBar(memo, {text.Right(), text.y, 1, text.h}, clip, style);
    if (hbar) PaintHorizontalBar(memo, {text.x, text.Bottom(), text.w, 1}, clip, style);
    if (vbar && hbar) {
      const CellRect corner = Intersect({text.Right(), text.Bottom(), 1, 1}, clip);
      Cell face = style;
      face.bg = CellColor::LightGray;
      grid_.Fill(corner.x, corner.y, corner.w, corner.h, face);
    }

    if (focused) {
      const int cx = text.x + caretColumn - memo.LeftColumn;
      const int cy = text.y + caretLine - memo.TopLine;
      if (shown.Contains(cx, cy)) caret_ = {cx, cy};
    }
    // Bars included: the memo tells its text from its bars by the cell.
    AddRegion(Intersect(cells, clip), memo);
  }

  void PaintBar(const TMemo& memo, const CellRect& bar, const CellRect& clip, const Cell& style,
                bool vertical) {
    Cell s = style;
    s.bg = CellColor::LightGray;
    s.fg = CellColor::DarkGray;
    const int length = vertical ? bar.h : bar.w;
    auto put = [&](int k, char32_t ch) {
      const int x = vertical ? bar.x : bar.x + k, y = vertical ? bar.y + k : bar.y;
      if (clip.Contains(x, y)) grid_.PutChar(x, y, ch, s);
    };
    int trackStart = 0, trackLength = length;
    if (length >= 3) {
      put(0, vertical ? U'▲' : U'◄');
      put(length - 1, vertical ? U'▼' : U'►');
      trackStart = 1, trackLength = length - 2;
    }
    // A bar with nothing to scroll is disabled: greyed arrows and a bare track.
    const ScrollThumb thumb =
        vertical ? memo.VerticalThumb(trackLength) : memo.HorizontalThumb(trackLength);
    if (!thumb.Enabled()) {
      s.fg = CellColor::Gray;
      if (length >= 3) {
        put(0, vertical ? U'▲' : U'◄');
        put(length - 1, vertical ? U'▼' : U'►');
      }
    }
    for (int k = 0; k < trackLength; ++k)
      put(trackStart + k, k >= thumb.start && k < thumb.start + thumb.length ? U'█' : U'░');
  }

  void PaintVerticalBar(const TMemo& memo, const CellRect& bar, const CellRect& clip,
                        const Cell& style) {
    PaintBar(memo, bar, clip, style, true);
  }

  void PaintHorizontalBar(const TMemo& memo, const CellRect& bar, const CellRect& clip,
                          const Cell& style) {
    PaintBar(memo, bar, clip, style, false);
  }

  Grid& grid_;
  WindowLayout& layout_;
  CaretPosition& caret_;
  bool active_;
  // Cells of controls moved from where their pixels fall (a label grown, a button widened).
  std::map<const TControl*, CellRect> moved_;
};

bool Framed(const TCustomForm& form) {
  return form.BorderStyle != bsNone;
}

// The client size of a form in cells at the given cell size.
void ClientCells(const TCustomForm& form, double cellW, double cellH, int& cols, int& rows) {
  cols = std::max(static_cast<int>(std::ceil(form.ClientWidth() / cellW - 1e-9)), 1);
  rows = std::max(static_cast<int>(std::ceil(form.ClientHeight() / cellH - 1e-9)), 1);
}

// Chooses the cell size for a window: the natural one, or wider and taller cells (so the
// window smaller on screen), each direction as little as it needs, up to the legible limit.
// False when even that does not fit.
bool FitWindow(const TCustomForm& form, const Grid& grid, WindowLayout& layout) {
  const int charHeight = std::max(form.Font.CharHeight(), 2);
  // Cells are half as wide as high, rounded up to whole pixels.
  const double baseW = (charHeight + 1) / 2, baseH = charHeight;
  const int frame = Framed(form) ? 2 : 0;
  // The smallest step of growth at which `pixels` fit in `room` cells; the largest if none.
  const auto fit = [](int pixels, double base, int room, bool& fits) {
    for (int step = kShrinkSteps; step <= kMaxShrink * kShrinkSteps; ++step) {
      const double cell = base * step / kShrinkSteps;
      if (std::max(static_cast<int>(std::ceil(pixels / cell - 1e-9)), 1) <= room) {
        fits = true;
        return cell;
      }
    }
    fits = false;
    return base * kMaxShrink;
  };
  bool fitsW = false, fitsH = false;
  layout.cellW = fit(form.ClientWidth(), baseW, grid.Columns() - frame, fitsW);
  layout.cellH = fit(form.ClientHeight(), baseH, grid.Rows() - frame, fitsH);
  int cols, rows;
  ClientCells(form, layout.cellW, layout.cellH, cols, rows);
  layout.client = {(grid.Columns() - cols - frame) / 2 + frame / 2,
                   (grid.Rows() - rows - frame) / 2 + frame / 2, cols, rows};
  layout.clientWidth = form.ClientWidth();
  layout.clientHeight = form.ClientHeight();
  return fitsW && fitsH;
}

// The first of the wordings that fits in `columns`, or the last cut to fit.
std::string Fitting(const std::vector<std::string>& wordings, int columns) {
  for (const std::string& w : wordings) {
    Grid measure(1, 1);
    if (measure.Put(0, 0, w, Cell{}) <= columns) return w;
  }
  std::string last = wordings.back();
  if (static_cast<int>(last.size()) > columns)
    last.resize(static_cast<std::size_t>(std::max(columns, 0)));
  return last;
}

}  // namespace

ETerminalTooSmall::ETerminalTooSmall(const std::string& caption_, int neededColumns_,
                                     int neededRows_, int columns_, int rows_)
    : rtl::Exception("terminal too small: the window \"" + caption_ + "\" needs " +
                     std::to_string(neededColumns_) + "x" + std::to_string(neededRows_) + ", has " +
                     std::to_string(columns_) + "x" + std::to_string(rows_)),
      caption(caption_),
      neededColumns(neededColumns_),
      neededRows(neededRows_),
      columns(columns_),
      rows(rows_) {}

ScreenLayout::ScreenLayout(Window front, CaretPosition caret)
    : drawn_(true), front_(std::move(front)), caret_(caret) {}

ScreenLayout DrawScreen(Grid& grid, const std::vector<TCustomForm*>& stack) {
  Cell desktop;
  desktop.bg = CellColor::DarkBlue;
  grid.Fill(0, 0, grid.Columns(), grid.Rows(), desktop);
  ScreenLayout drawn;
  for (std::size_t i = 0; i < stack.size(); ++i) {
    const TCustomForm& form = *stack[i];
    const bool front = i + 1 == stack.size();
    WindowLayout layout;
    if (!FitWindow(form, grid, layout) && front) {
      const int frame = Framed(form) ? 2 : 0;
      int cols, rows;
      ClientCells(form, layout.cellW, layout.cellH, cols, rows);
      throw ETerminalTooSmall(form.Caption(), cols + frame, rows + frame, grid.Columns(),
                              grid.Rows());
    }
    CaretPosition caret;
    WindowPainter painter(grid, layout, caret, front);
    painter.Paint(form, Framed(form));
    if (front) drawn = ScreenLayout(std::move(layout), caret);
  }
  if (!stack.empty()) DrawOpenMenu(grid, *stack.back(), drawn);
  return drawn;
}

ScreenLayout DrawTooSmall(Grid& grid, const ETerminalTooSmall& e) {
  grid.Fill(0, 0, grid.Columns(), grid.Rows(), Cell{});
  const std::string needs = std::to_string(e.neededColumns) + "x" + std::to_string(e.neededRows);
  const std::string has = std::to_string(e.columns) + "x" + std::to_string(e.rows);
  const int width = grid.Columns();
  std::vector<std::string> lines{
      Fitting({"terminal too small: the window \"" + rtl::AnsiToUtf8(e.caption) + "\" needs " +
                   needs + ", has " + has,
               "terminal too small: needs " + needs + ", has " + has,
               "too small: needs " + needs + ", has " + has, "needs " + needs + ", has " + has,
               "needs " + needs, needs},
              width),
      Fitting({"Enlarge the terminal to go on (Ctrl+C quits).", "Enlarge it (Ctrl+C quits).",
               "Ctrl+C quits", ""},
              width)};
  if (grid.Rows() < 2) lines.resize(1);
  int y = std::max(grid.Rows() / 2 - 1, 0);
  for (const std::string& line : lines) {
    Grid measure(1, 1);
    const int shown = measure.Put(0, 0, line, Cell{});
    grid.Put(std::max((width - shown) / 2, 0), y++, line, Cell{});
  }
  return {};
}

void ScreenLayout::DragToClient(int pressX, int pressY, int cellX, int cellY, int& x,
                                int& y) const {
  const Window& layout = front_;
  for (auto it = layout.regions.rbegin(); it != layout.regions.rend(); ++it) {
    if (!it->cells.Contains(pressX, pressY)) continue;
    const Region& r = *it;
    const auto map = [](int cell, int first, int cells, int origin, int pixels) {
      // The middle of the cell's share; floor division, so cells before the first map before
      // the control's first pixel.
      const long long num = static_cast<long long>(2 * (cell - first) + 1) * pixels;
      const long long den = 2LL * cells;
      return origin + static_cast<int>(num >= 0 ? num / den : -((-num + den - 1) / den));
    };
    x = map(cellX, r.cells.x, r.cells.w, r.left, r.width);
    y = map(cellY, r.cells.y, r.cells.h, r.top, r.height);
    return;
  }
  x = static_cast<int>(std::floor((cellX - layout.client.x + 0.5) * layout.cellW));
  y = static_cast<int>(std::floor((cellY - layout.client.y + 0.5) * layout.cellH));
}

bool ScreenLayout::CellToClient(int cellX, int cellY, int& x, int& y, bool* closeBox) const {
  const Window& layout = front_;
  if (closeBox) *closeBox = false;
  if (!drawn_) return false;
  if (layout.closeBox.Contains(cellX, cellY)) {
    if (closeBox) *closeBox = true;
    return true;
  }
  if (!layout.client.Contains(cellX, cellY)) return false;
  for (auto it = layout.regions.rbegin(); it != layout.regions.rend(); ++it) {
    if (!it->cells.Contains(cellX, cellY)) continue;
    // The middle of the cell's share of the control, so the control maps it back to this cell.
    const Region& r = *it;
    x = r.left + (2 * (cellX - r.cells.x) + 1) * r.width / (2 * r.cells.w);
    y = r.top + (2 * (cellY - r.cells.y) + 1) * r.height / (2 * r.cells.h);
    return true;
  }
  x = static_cast<int>((cellX - layout.client.x + 0.5) * layout.cellW);
  y = static_cast<int>((cellY - layout.client.y + 0.5) * layout.cellH);
  x = std::min(x, std::max(layout.clientWidth - 1, 0));
  y = std::min(y, std::max(layout.clientHeight - 1, 0));
  return true;
}

}  // namespace vcl
