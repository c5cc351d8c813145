#include <algorithm>

#include "rtl/CodePage.h"
#include "vcl/Clipbrd.h"
#include "vcl/StdCtrls.h"

namespace vcl {

namespace {
constexpr int kTabStop = 8;
// Lines the wheel scrolls per turn.
constexpr int kWheelLines = 3;

// Character classes for word moves: blanks, line breaks, word characters, punctuation.
enum { kBlank, kBreak, kWord, kPunct };

AnsiString WithCrLfBreaks(std::string_view text) {
  AnsiString out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

// The display column where the line's bytes up to `end` end: a tab goes on to the next stop,
// and a character that starts before `end` counts whole.
int ColumnAt(std::string_view text, std::size_t end) {
  int col = 0;
  for (std::size_t i = 0; i < text.size() && i < end;) {
    if (text[i] == '\t') {
      col = (col / kTabStop + 1) * kTabStop;
      ++i;
    } else {
      const std::size_t n = rtl::CharLength(text, i);
      col += static_cast<int>(n);
      i += n;
    }
  }
  return col;
}
}  // namespace

// ---- The lines view --------------------------------------------------------------------------

int TMemoStrings::Count() const {
  const int n = memo_.LineCount();
  return memo_.LineText(n - 1).empty() ? n - 1 : n;
}

AnsiString TMemoStrings::Get(int index) const {
  if (index < 0 || index >= Count()) throw std::out_of_range("List index out of bounds");
  return AnsiString(memo_.LineText(index));
}

void TMemoStrings::Put(int index, const AnsiString& s) {
  if (index < 0 || index >= Count()) throw std::out_of_range("List index out of bounds");
  const std::size_t start = memo_.LineStart(index);
  memo_.ReplaceRange(start, memo_.LineEnd(index) - start, s);
  memo_.undo_.reset();
  memo_.SetCaret(memo_.caret_, false);
  memo_.Changed();
}

void TMemoStrings::Insert(int index, const AnsiString& s) {
  const int count = Count();
  if (index < 0 || index > count) throw std::out_of_range("List index out of bounds");
  if (index < count) {
    memo_.ReplaceRange(memo_.LineStart(index), 0, s + "\r\n");
  } else {
    const AnsiString& text = memo_.text_;
    const bool needBreak = !text.empty() && text.back() != '\n';
    memo_.ReplaceRange(text.size(), 0, (needBreak ? "\r\n" : "") + s + "\r\n");
  }
  memo_.undo_.reset();
  memo_.SetCaret(memo_.caret_, false);
  memo_.Changed();
}

void TMemoStrings::Delete(int index) {
  if (index < 0 || index >= Count()) throw std::out_of_range("List index out of bounds");
  const std::size_t start = memo_.LineStart(index);
  const std::size_t end =
      index + 1 < memo_.LineCount() ? memo_.LineStart(index + 1) : memo_.text_.size();
  memo_.ReplaceRange(start, end - start, "");
  memo_.undo_.reset();
  memo_.SetCaret(std::min(memo_.caret_, memo_.text_.size()), false);
  memo_.Changed();
}

void TMemoStrings::Clear() {
  memo_.SetText("");
}

AnsiString TMemoStrings::Text() const {
  return memo_.Text();
}

void TMemoStrings::SetText(std::string_view text) {
  memo_.SetText(WithCrLfBreaks(text));
}

// ---- The editor ------------------------------------------------------------------------------

ScrollThumb ThumbOf(int track, int total, int page, int offset) {
  if (track <= 0 || total <= page) return {};
  const int length =
      std::clamp(static_cast<int>(static_cast<long long>(track) * page / total), 1, track);
  const int range = total - page;
  const int start = static_cast<int>(static_cast<long long>(track - length) *
                                     std::clamp(offset, 0, range) / range);
  return {start, length};
}

int DraggedThumbOffset(int track, int total, int page, int offset, int at, int grab) {
  const ScrollThumb thumb = ThumbOf(track, total, page, offset);
  if (!thumb.Enabled() || track <= thumb.length) return offset;
  const int free = track - thumb.length;
  const int start = std::clamp(at - grab, 0, free);
  return static_cast<int>((static_cast<long long>(start) * (total - page) * 2 + free) /
                          (2LL * free));
}

TMemo::TMemo(TComponent* owner) : TWinControl(owner) {
  TabStop = true;
  Color = clWindow;
  Width = 185;
  Height = 89;
}

TMemo::~TMemo() = default;

void TMemo::SetText(std::string_view text) {
  text_.assign(text);
  lineStarts_.assign(1, 0);
  lineTabs_.assign(1, 0);
  for (std::size_t i = 0; i < text_.size(); ++i) {
    if (text_[i] == '\n') {
      lineStarts_.push_back(i + 1);
      lineTabs_.push_back(0);
    } else if (text_[i] == '\t') {
      ++lineTabs_.back();
    }
  }
  lineWidths_.resize(lineStarts_.size());
  tails_.assign(lineStarts_.size(), TabTail{});
  widthCounts_.clear();
  for (int line = 0; line < LineCount(); ++line) {
    lineWidths_[line] = LineWidth(line);
    CountWidth(lineWidths_[line], 1);
  }
  caret_ = anchor_ = 0;
  TopLine = LeftColumn = 0;
  wantedColumn_ = -1;
  undo_.reset();
  Changed();
}

int TMemo::WidestLine() const {
  return widthCounts_.empty() ? 0 : widthCounts_.rbegin()->first;
}

int TMemo::LineWidth(int line) const {
  const TabTail& tail = Tail(line);
  return tail.column + static_cast<int>(LineEnd(line) - LineStart(line) - tail.offset);
}

const TMemo::TabTail& TMemo::Tail(int line) const {
  TabTail& tail = tails_[line];
  if (lineTabs_[line] == 0) {
    tail = {0, 0};
  } else if (tail.offset == std::string::npos) {
    const std::string_view text = LineText(line);
    const std::size_t tab = text.rfind('\t');
    if (tab == std::string_view::npos) return tail = {0, 0};
    tail = {tab + 1, ColumnAt(text, tab + 1)};
  }
  return tail;
}

void TMemo::CountWidth(int width, int delta) {
  auto it = widthCounts_.try_emplace(width, 0).first;
  it->second += delta;
  if (it->second <= 0) widthCounts_.erase(it);
}

std::size_t TMemo::SelStart() const {
  return std::min(caret_, anchor_);
}
std::size_t TMemo::SelLength() const {
  return caret_ > anchor_ ? caret_ - anchor_ : anchor_ - caret_;
}

void TMemo::SetSelStart(std::size_t pos) {
  caret_ = anchor_ = CharBoundary(pos);
  wantedColumn_ = -1;
  ScrollToCaret();
}

void TMemo::SetSelLength(std::size_t length) {
  const std::size_t start = SelStart();
  anchor_ = start;
  caret_ = CharBoundary(start + std::min(length, text_.size() - start));
  wantedColumn_ = -1;
  ScrollToCaret();
}

AnsiString TMemo::SelText() const {
  return text_.substr(SelStart(), SelLength());
}

void TMemo::SelectAll() {
  anchor_ = 0;
  caret_ = text_.size();
  wantedColumn_ = -1;
  ScrollToCaret();
}

int TMemo::LineOf(std::size_t pos) const {
  auto it = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), pos);
  return static_cast<int>(it - lineStarts_.begin()) - 1;
}

int TMemo::CaretLine() const {
  return LineOf(caret_);
}
int TMemo::CaretColumn() const {
  return static_cast<int>(caret_ - LineStart(CaretLine()));
}

std::size_t TMemo::LineEnd(int line) const {
  if (line + 1 >= LineCount()) return text_.size();
  std::size_t end = lineStarts_[line + 1] - 1;  // the LF
  if (end > lineStarts_[line] && text_[end - 1] == '\r') --end;
  return end;
}

std::string_view TMemo::LineText(int line) const {
  const std::size_t start = LineStart(line);
  return std::string_view(text_).substr(start, LineEnd(line) - start);
}

std::size_t TMemo::CharBoundary(std::size_t pos) const {
  pos = std::min(pos, text_.size());
  const int line = LineOf(pos);
  const std::size_t end = LineEnd(line);
  if (pos > end) return end;  // inside the CR LF
  return CharBoundaryIn(LineStart(line), pos);
}

std::size_t TMemo::CharBoundaryIn(std::size_t lineStart, std::size_t pos) const {
  // A byte that is no lead byte ends a character (alone or as a trail byte), and lead bytes
  // after it pair up, each with the next (no lead byte is below 0x40). So the boundary is found
  // from the nearest such byte before pos, without walking the line from its start: in a
  // single-byte code page at once.
  std::size_t from = pos;
  while (from > lineStart && rtl::IsDBCSLeadByte(static_cast<unsigned char>(text_[from - 1])))
    --from;
  if ((pos - from) % 2 == 0) return pos;
  // The lead byte just before pos takes the byte at pos, unless that byte can be no trail.
  const bool trail = pos < text_.size() && static_cast<unsigned char>(text_[pos]) >= 0x40;
  return trail ? pos - 1 : pos;
}

std::size_t TMemo::NextChar(std::size_t pos) const {
  if (pos >= text_.size()) return text_.size();
  const int line = LineOf(pos);
  if (pos == LineEnd(line)) return line + 1 < LineCount() ? LineStart(line + 1) : text_.size();
  return pos + rtl::CharLength(text_, pos);
}

std::size_t TMemo::PrevChar(std::size_t pos) const {
  if (pos == 0) return 0;
  const int line = LineOf(pos);
  if (pos == LineStart(line)) return LineEnd(line - 1);
  return CharBoundary(pos - 1);
}

int TMemo::CharClass(std::size_t pos) const {
  if (pos >= text_.size()) return kBreak;
  const unsigned char c = static_cast<unsigned char>(text_[pos]);
  if (c == '\r' || c == '\n') return kBreak;
  if (c == ' ' || c == '\t') return kBlank;
  if (c >= 0x80 || c == '_' || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'))
    return kWord;
  return kPunct;
}

std::size_t TMemo::NextWord(std::size_t pos) const {
  if (pos >= text_.size()) return text_.size();
  // A line break is a stop of its own; so is the end of the line.
  if (CharClass(pos) == kBreak) return NextChar(pos);
  const int cls = CharClass(pos);
  if (cls != kBlank)
    while (pos < text_.size() && CharClass(pos) == cls) pos = NextChar(pos);
  while (pos < text_.size() && CharClass(pos) == kBlank) pos = NextChar(pos);
  return pos;
}

std::size_t TMemo::PrevWord(std::size_t pos) const {
  if (pos == 0) return 0;
  std::size_t prev = PrevChar(pos);
  if (CharClass(prev) == kBreak) return prev;
  while (pos > 0 && CharClass(prev) == kBlank) {
    pos = prev;
    if (pos == 0) return 0;
    prev = PrevChar(pos);
  }
  const int cls = CharClass(prev);
  if (cls == kBreak) return pos;
  while (pos > 0 && CharClass(PrevChar(pos)) == cls) pos = PrevChar(pos);
  return pos;
}

int TMemo::DisplayColumn(int line, std::size_t byteColumn) const {
  const std::string_view text = LineText(line);
  const TabTail& tail = Tail(line);
  if (byteColumn >= tail.offset) {
    // After the last tab a character is as wide as its bytes; a column inside one counts it
    // whole.
    const std::size_t at = std::min(byteColumn, text.size());
    const std::size_t start = LineStart(line);
    const std::size_t boundary = CharBoundaryIn(start, start + at) - start;
    const std::size_t end = boundary == at ? at : boundary + rtl::CharLength(text, boundary);
    return tail.column + static_cast<int>(end - tail.offset);
  }
  return ColumnAt(text, byteColumn);
}

std::size_t TMemo::ByteColumnAt(int line, int displayColumn) const {
  const std::string_view text = LineText(line);
  const TabTail& tail = Tail(line);
  if (displayColumn >= tail.column) {
    const std::size_t start = LineStart(line);
    const std::size_t at =
        tail.offset +
        std::min(static_cast<std::size_t>(displayColumn - tail.column), text.size() - tail.offset);
    return CharBoundaryIn(start, start + at) - start;
  }
  int col = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t n = text[i] == '\t' ? 1 : rtl::CharLength(text, i);
    const int next = text[i] == '\t' ? (col / kTabStop + 1) * kTabStop : col + static_cast<int>(n);
    if (next > displayColumn) break;
    col = next;
    i += n;
  }
  return i;
}

void TMemo::ReplaceRange(std::size_t pos, std::size_t length, std::string_view text) {
  // The widths of the lines the edit touches go, and come back measured afresh.
  const int firstLine = LineOf(pos);
  const int lastOld = LineOf(pos + length);
  for (int line = firstLine; line <= lastOld; ++line) CountWidth(lineWidths_[line], -1);

  // The tabs before the edit in its first line and after it in its last, counted over the
  // edit itself or the shorter side of it, never over the whole of a long line.
  const auto tabs = [](std::string_view part) {
    return static_cast<std::size_t>(std::count(part.begin(), part.end(), '\t'));
  };
  const std::string_view all(text_);
  const std::size_t firstStart = LineStart(firstLine);
  const std::size_t lastEnd =
      lastOld + 1 < LineCount() ? LineStart(lastOld + 1) : text_.size();  // after its break
  std::size_t before, after;
  if (firstLine == lastOld) {
    const std::size_t outside = lineTabs_[firstLine] - tabs(all.substr(pos, length));
    if (pos - firstStart <= lastEnd - (pos + length)) {
      before = tabs(all.substr(firstStart, pos - firstStart));
      after = outside - before;
    } else {
      after = tabs(all.substr(pos + length, lastEnd - (pos + length)));
      before = outside - after;
    }
  } else {
    before = lineTabs_[firstLine] - tabs(all.substr(pos, LineStart(firstLine + 1) - pos));
    const std::size_t lastStart = LineStart(lastOld);
    after = lineTabs_[lastOld] - tabs(all.substr(lastStart, pos + length - lastStart));
  }

  // The first line's tail stays where it was when the edit comes after it.
  const TabTail oldTail =
      Tail(firstLine).offset == std::string::npos ? TabTail{} : tails_[firstLine];
  const std::size_t editAt = pos - firstStart;

  text_.replace(pos, length, text);
  // Starts after an LF in the replaced range go; later ones move; the new text's LFs add some.
  auto first = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), pos);
  auto last = std::upper_bound(first, lineStarts_.end(), pos + length);
  const std::ptrdiff_t delta =
      static_cast<std::ptrdiff_t>(text.size()) - static_cast<std::ptrdiff_t>(length);
  for (auto it = last; it != lineStarts_.end(); ++it)
    *it = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(*it) + delta);
  std::vector<std::size_t> added;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') added.push_back(pos + i + 1);
  if (added.size() == static_cast<std::size_t>(last - first)) {
    std::copy(added.begin(), added.end(), first);
  } else {
    const std::ptrdiff_t at = first - lineStarts_.begin();
    lineStarts_.erase(first, last);
    lineStarts_.insert(lineStarts_.begin() + at, added.begin(), added.end());
  }

  const int lastNew = firstLine + static_cast<int>(added.size());
  const int oldCount = lastOld - firstLine + 1, newCount = lastNew - firstLine + 1;
  if (newCount < oldCount) {
    lineWidths_.erase(lineWidths_.begin() + firstLine + newCount,
                      lineWidths_.begin() + firstLine + oldCount);
    lineTabs_.erase(lineTabs_.begin() + firstLine + newCount,
                    lineTabs_.begin() + firstLine + oldCount);
    tails_.erase(tails_.begin() + firstLine + newCount, tails_.begin() + firstLine + oldCount);
  } else if (newCount > oldCount) {
    lineWidths_.insert(lineWidths_.begin() + firstLine + oldCount, newCount - oldCount, 0);
    lineTabs_.insert(lineTabs_.begin() + firstLine + oldCount, newCount - oldCount, 0);
    tails_.insert(tails_.begin() + firstLine + oldCount, newCount - oldCount, TabTail{});
  }
  // The new text's lines, the first after what stood before the edit, the last before what
  // stood after it.
  std::size_t segment = 0;
  for (int line = firstLine; line <= lastNew; ++line) {
    const std::size_t end = line < lastNew ? added[line - firstLine] - pos : text.size();
    lineTabs_[line] = tabs(text.substr(segment, end - segment)) + (line == firstLine ? before : 0) +
                      (line == lastNew ? after : 0);
    tails_[line] = TabTail{};
    segment = end;
  }
  // An edit after the first line's last tab keeps that tail, moved on by the new text's own
  // tabs, which are measured from it; unless the line now ends with a later line's tabs.
  if (oldTail.offset != std::string::npos && editAt >= oldTail.offset &&
      (lastNew > firstLine || after == 0)) {
    const std::size_t firstEnd = lastNew > firstLine ? added[0] - pos : text.size();
    const std::string_view inserted = text.substr(0, firstEnd);
    TabTail tail = oldTail;
    int col = oldTail.column + static_cast<int>(editAt - oldTail.offset);
    for (std::size_t i = 0; i < inserted.size();) {
      if (inserted[i] == '\t') {
        col = (col / kTabStop + 1) * kTabStop;
        ++i;
        tail = {editAt + i, col};
      } else {
        const std::size_t n = rtl::CharLength(inserted, i);
        col += static_cast<int>(n);
        i += n;
      }
    }
    tails_[firstLine] = tail;
  }
  for (int line = firstLine; line <= lastNew; ++line) {
    lineWidths_[line] = LineWidth(line);
    CountWidth(lineWidths_[line], 1);
  }
}

bool TMemo::CanEdit() const {
  return !ReadOnly;
}

void TMemo::ReplaceSelection(std::string_view text, bool typing,
                             std::optional<std::size_t> caretBefore) {
  if (!CanEdit()) return;
  const std::size_t start = SelStart(), length = SelLength();
  if (MaxLength > 0) {
    const std::size_t kept = text_.size() - length;
    const std::size_t room = kept >= static_cast<std::size_t>(MaxLength)
                                 ? 0
                                 : static_cast<std::size_t>(MaxLength) - kept;
    if (text.size() > room) {
      // Cut at a character boundary, never inside a CR LF.
      std::size_t cut = 0;
      while (cut < text.size()) {
        std::size_t n = rtl::CharLength(text, cut);
        if (text[cut] == '\r' && cut + 1 < text.size() && text[cut + 1] == '\n') n = 2;
        if (cut + n > room) break;
        cut += n;
      }
      text = text.substr(0, cut);
      if (text.empty() && length == 0) return;
    }
  }
  if (text.empty() && length == 0) return;
  // Characters typed one after another undo together, as the platform's edit control does.
  if (typing && length == 0 && undo_ && undo_->typing && undo_->pos + undo_->inserted == start) {
    undo_->inserted += text.size();
  } else {
    undo_ = Edit{start,
                 text_.substr(start, length),
                 text.size(),
                 caretBefore.value_or(caret_),
                 caretBefore.value_or(anchor_),
                 typing};
  }
  ReplaceRange(start, length, text);
  caret_ = anchor_ = CharBoundary(start + text.size());
  wantedColumn_ = -1;
  ScrollToCaret();
  Changed();
}

void TMemo::SetSelText(std::string_view text) {
  ReplaceSelection(text);
}

void TMemo::Undo() {
  if (!undo_ || !CanEdit()) return;
  const Edit edit = *undo_;
  // The edit that puts the text back is itself the one a second Undo takes back.
  undo_ = Edit{
      edit.pos, text_.substr(edit.pos, edit.inserted), edit.removed.size(), caret_, anchor_, false};
  ReplaceRange(edit.pos, edit.inserted, edit.removed);
  caret_ = CharBoundary(edit.caret);
  anchor_ = CharBoundary(edit.anchor);
  wantedColumn_ = -1;
  ScrollToCaret();
  Changed();
}

void TMemo::CopyToClipboard() const {
  if (SelLength() > 0) Clipboard()->SetAsText(SelText());
}

void TMemo::CutToClipboard() {
  if (SelLength() == 0 || !CanEdit()) return;
  CopyToClipboard();
  ReplaceSelection("");
}

void TMemo::ClearSelection() {
  if (SelLength() == 0 || !CanEdit()) return;
  ReplaceSelection("");
}

void TMemo::PasteFromClipboard() {
  if (Clipboard()->HasText()) PasteText(Clipboard()->AsText());
}

void TMemo::SetCaret(std::size_t pos, bool extendSelection) {
  caret_ = CharBoundary(pos);
  if (!extendSelection) anchor_ = caret_;
  anchor_ = CharBoundary(anchor_);
  ScrollToCaret();
}

void TMemo::ScrollToCaret() {
  const int line = CaretLine();
  const int rows = std::max(VisibleLines, 1);
  if (line < TopLine) TopLine = line;
  if (line >= TopLine + rows) TopLine = line - rows + 1;
  const int col = DisplayColumn(line, caret_ - LineStart(line));
  const int cols = std::max(VisibleColumns, 1);
  if (col < LeftColumn) LeftColumn = col;
  if (col >= LeftColumn + cols) LeftColumn = col - cols + 1;
  ClampView();
}

void TMemo::ClampView() {
  // Room for the caret after the widest line.
  TopLine = std::clamp(TopLine, 0, std::max(LineCount() - std::max(VisibleLines, 1), 0));
  LeftColumn =
      std::clamp(LeftColumn, 0, std::max(WidestLine() + 1 - std::max(VisibleColumns, 1), 0));
}

void TMemo::SetView(int columns, int lines, bool verticalBar, bool horizontalBar) {
  const bool resized = columns != VisibleColumns || lines != VisibleLines;
  VisibleColumns = columns;
  VisibleLines = lines;
  VerticalBarShown = verticalBar;
  HorizontalBarShown = horizontalBar;
  if (resized)
    ScrollToCaret();
  else
    ClampView();
}

void TMemo::ScrollBy(int lines, int columns) {
  TopLine += lines;
  LeftColumn += columns;
  ClampView();
}

ScrollThumb TMemo::VerticalThumb(int track) const {
  return ThumbOf(track, LineCount(), std::max(VisibleLines, 1), TopLine);
}

ScrollThumb TMemo::HorizontalThumb(int track) const {
  return ThumbOf(track, WidestLine() + 1, std::max(VisibleColumns, 1), LeftColumn);
}

void TMemo::Changed() {
  if (OnChange) OnChange(this);
}

void TMemo::MoveCaretTo(int line, int displayColumn, bool extendSelection) {
  line = std::clamp(line, 0, LineCount() - 1);
  SetCaret(LineStart(line) + ByteColumnAt(line, std::max(displayColumn, 0)), extendSelection);
  wantedColumn_ = -1;
}

bool TMemo::KeyDown(TVirtualKey key, TShiftState shift) {
  if (shift.Contains(ssAlt)) return false;
  const bool extend = shift.Contains(ssShift);
  const bool ctrl = shift.Contains(ssCtrl);
  const bool selected = caret_ != anchor_;
  auto verticalMove = [&](int lines) {
    const int line = CaretLine();
    if (wantedColumn_ < 0) wantedColumn_ = DisplayColumn(line, caret_ - LineStart(line));
    const int target = std::clamp(line + lines, 0, LineCount() - 1);
    const int wanted = wantedColumn_;
    SetCaret(LineStart(target) + ByteColumnAt(target, wanted), extend);
    wantedColumn_ = wanted;
  };
  switch (key) {
    case VK_LEFT:
      if (ctrl)
        SetCaret(PrevWord(caret_), extend);
      else if (selected && !extend)
        SetCaret(SelStart(), false);
      else
        SetCaret(PrevChar(caret_), extend);
      wantedColumn_ = -1;
      return true;
    case VK_RIGHT:
      if (ctrl)
        SetCaret(NextWord(caret_), extend);
      else if (selected && !extend)
        SetCaret(SelStart() + SelLength(), false);
      else
        SetCaret(NextChar(caret_), extend);
      wantedColumn_ = -1;
      return true;
    case VK_UP:
      verticalMove(-1);
      return true;
    case VK_DOWN:
      verticalMove(1);
      return true;
    case VK_PRIOR:
    case VK_NEXT: {
      // The view turns a page and the caret goes with it, on the same row of the screen.
      const int page = std::max(VisibleLines, 1);
      const int step = key == VK_PRIOR ? -page : page;
      const int top = std::clamp(TopLine + step, 0, std::max(LineCount() - page, 0));
      verticalMove(step);
      TopLine = top;
      ScrollToCaret();
      return true;
    }
    case VK_HOME:
      SetCaret(ctrl ? 0 : LineStart(CaretLine()), extend);
      wantedColumn_ = -1;
      return true;
    case VK_END:
      SetCaret(ctrl ? text_.size() : LineEnd(CaretLine()), extend);
      wantedColumn_ = -1;
      return true;
    case VK_BACK:
      if (!CanEdit()) return true;
      if (!selected) {
        if (caret_ == 0) return true;
        const std::size_t before = caret_;
        anchor_ = ctrl ? PrevWord(caret_) : PrevChar(caret_);
        ReplaceSelection("", false, before);
        return true;
      }
      ReplaceSelection("");
      return true;
    case VK_DELETE:
      if (extend && !ctrl) {
        CutToClipboard();
        return true;
      }
      if (!CanEdit()) return true;
      if (!selected) {
        if (caret_ >= text_.size()) return true;
        const std::size_t before = caret_;
        anchor_ = NextChar(caret_);
        ReplaceSelection("", false, before);
        return true;
      }
      ReplaceSelection("");
      return true;
    case VK_INSERT:
      if (ctrl && !extend) CopyToClipboard();
      if (extend && !ctrl) PasteFromClipboard();
      return ctrl != extend;
    case VK_RETURN:
      if (!WantReturns && !ctrl) return false;
      ReplaceSelection("\r\n");
      return true;
    case VK_TAB:
      if (!WantTabs || ctrl) return false;
      ReplaceSelection("\t");
      return true;
    default:
      break;
  }
  if (!ctrl || extend) return false;
  switch (key) {
    case 'A':
      SelectAll();
      return true;
    case 'C':
      CopyToClipboard();
      return true;
    case 'X':
      CutToClipboard();
      return true;
    case 'V':
      PasteFromClipboard();
      return true;
    case 'Z':
      Undo();
      return true;
    default:
      return false;
  }
}

bool TMemo::KeyPress(std::string_view ch) {
  if (ch.empty()) return false;
  const unsigned char first = static_cast<unsigned char>(ch[0]);
  if (first < 0x20 || first == 0x7F) {
    switch (first) {
      case '\t':
        return KeyDown(VK_TAB, {});
      case '\r':
      case '\n':
        return KeyDown(VK_RETURN, {});
      case '\b':
      case 0x7F:
        return KeyDown(VK_BACK, {});
      default:
        return false;
    }
  }
  ReplaceSelection(ch, true);
  return true;
}

void TMemo::PasteText(std::string_view text) {
  // Pasted line breaks of any convention become the editor's own CR LF.
  ReplaceSelection(WithCrLfBreaks(text));
}

void TMemo::CellOf(int x, int y, int& column, int& row) const {
  const int columns = std::max(VisibleColumns, 1) + (VerticalBarShown ? 1 : 0);
  const int rows = std::max(VisibleLines, 1) + (HorizontalBarShown ? 1 : 0);
  column = Width > 0 ? std::clamp(x, 0, Width - 1) * columns / Width : 0;
  row = Height > 0 ? std::clamp(y, 0, Height - 1) * rows / Height : 0;
  // A drag beyond the memo keeps going that way, so the view follows it.
  if (x < 0) column = -1;
  if (y < 0) row = -1;
  if (Width > 0 && x >= Width) column = columns;
  if (Height > 0 && y >= Height) row = rows;
}

std::size_t TMemo::PosAtCell(int column, int row) const {
  const int line = std::clamp(TopLine + row, 0, LineCount() - 1);
  const int col = std::max(LeftColumn + column, 0);
  return LineStart(line) + ByteColumnAt(line, col);
}

void TMemo::MouseDown(int x, int y, bool doubleClick, TShiftState shift) {
  int column, row;
  CellOf(x, y, column, row);
  const int cols = std::max(VisibleColumns, 1), rows = std::max(VisibleLines, 1);
  drag_ = Drag::None;
  // A bar: arrows, track and thumb; the caret stays where it is.
  const auto onBar = [&](int at, int length, bool vertical) {
    const int track = length >= 3 ? length - 2 : length;
    const int trackAt = length >= 3 ? at - 1 : at;
    const int page = vertical ? rows : cols;
    const auto scroll = [&](int n) { vertical ? ScrollBy(n, 0) : ScrollBy(0, n); };
    if (length >= 3 && at == 0) return scroll(-1);
    if (length >= 3 && at == length - 1) return scroll(1);
    const ScrollThumb thumb = vertical ? VerticalThumb(track) : HorizontalThumb(track);
    if (!thumb.Enabled()) return;
    if (trackAt < thumb.start) return scroll(-page);
    if (trackAt >= thumb.start + thumb.length) return scroll(page);
    drag_ = vertical ? Drag::VerticalThumb : Drag::HorizontalThumb;
    dragGrab_ = trackAt - thumb.start;
  };
  if (VerticalBarShown && column >= cols) {
    if (row < rows) onBar(row, rows, true);
    return;
  }
  if (HorizontalBarShown && row >= rows) {
    onBar(column, cols, false);
    return;
  }
  const std::size_t pos = PosAtCell(column, row);
  if (doubleClick) {
    // The word (or run of blanks or punctuation) under the pointer.
    const int cls = CharClass(pos);
    if (cls == kBreak) {
      SetCaret(pos, false);
    } else {
      std::size_t start = pos, end = pos;
      while (start > 0 && CharClass(PrevChar(start)) == cls) start = PrevChar(start);
      while (end < text_.size() && CharClass(end) == cls) end = NextChar(end);
      anchor_ = start;
      SetCaret(end, true);
    }
  } else {
    SetCaret(pos, shift.Contains(ssShift));
    drag_ = Drag::Text;
  }
  wantedColumn_ = -1;
}

void TMemo::MouseMove(int x, int y) {
  int column, row;
  CellOf(x, y, column, row);
  const int cols = std::max(VisibleColumns, 1), rows = std::max(VisibleLines, 1);
  switch (drag_) {
    case Drag::None:
      return;
    case Drag::Text:
      // Beyond the text area the view scrolls a line or column towards the pointer.
      if (row < 0) ScrollBy(-1, 0);
      if (row >= rows) ScrollBy(1, 0);
      if (column < 0) ScrollBy(0, -1);
      if (column >= cols) ScrollBy(0, 1);
      caret_ =
          CharBoundary(PosAtCell(std::clamp(column, 0, cols - 1), std::clamp(row, 0, rows - 1)));
      wantedColumn_ = -1;
      return;
    case Drag::VerticalThumb:
    case Drag::HorizontalThumb: {
      const bool vertical = drag_ == Drag::VerticalThumb;
      const int length = vertical ? rows : cols;
      const int track = length >= 3 ? length - 2 : length;
      const int at = (vertical ? row : column) - (length >= 3 ? 1 : 0);
      if (vertical)
        TopLine = DraggedThumbOffset(track, LineCount(), rows, TopLine, at, dragGrab_);
      else
        LeftColumn = DraggedThumbOffset(track, WidestLine() + 1, cols, LeftColumn, at, dragGrab_);
      ClampView();
      return;
    }
  }
}

void TMemo::MouseUp(int x, int y) {
  MouseMove(x, y);
  drag_ = Drag::None;
}

bool TMemo::MouseWheel(int lines) {
  const int before = TopLine;
  ScrollBy(lines * kWheelLines, 0);
  return TopLine != before;
}

void TMemo::ChangeScale(int m, int d) {
  TWinControl::ChangeScale(m, d);
}

}  // namespace vcl
