// The application's message line, drawn over the screen's last rows by both front ends.
#include <string>
#include <string_view>
#include <vector>

#include "rtl/CodePage.h"
#include "vcl/Draw.h"
#include "vcl/Forms.h"

namespace vcl {

void TApplication::SetMessageLine(const AnsiString& line) {
  messageLine_ = line;
  if (frontEnd_) frontEnd_->Invalidate();
}

namespace {

// A message told over a window may take this many rows, so that an advice of a few sentences
// is read whole while the window stays; a longer one is cut at the last of them.
constexpr int kMaxRows = 4;

// The message as rows of at most `width` columns (a code-page character of two bytes takes
// two), broken at blanks; a word longer than a row is cut after its last whole character.
std::vector<std::string> Rows(std::string text, std::size_t width) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  std::vector<std::string> rows;
  std::string_view rest = text;
  while (!rest.empty()) {
    if (rest.size() <= width) {
      rows.emplace_back(rest);
      break;
    }
    std::size_t end = rest.rfind(' ', width), next = end + 1;
    if (end == std::string_view::npos || end == 0) {
      end = 0;
      for (std::size_t n; end < rest.size() && (n = end + rtl::CharLength(rest, end)) <= width;)
        end = n;
      if (end == 0) end = rtl::CharLength(rest, 0);
      next = end;
    }
    rows.emplace_back(rest.substr(0, end));
    rest.remove_prefix(std::min(next, rest.size()));
  }
  return rows;
}

}  // namespace

void DrawMessageLine(Grid& grid) {
  if (!Application || Application->MessageLine().empty() || grid.Rows() < 1) return;
  Cell style;
  style.fg = CellColor::Black;
  style.bg = CellColor::Yellow;
  const int columns = grid.Columns();
  const std::vector<std::string> rows =
      Rows(Application->MessageLine(), static_cast<std::size_t>(std::max(columns - 2, 1)));
  const int shown = std::min({static_cast<int>(rows.size()), kMaxRows, grid.Rows()});
  const int top = grid.Rows() - shown;
  for (int k = 0; k < shown; ++k) {
    const int y = top + k;
    grid.Fill(0, y, columns, 1, style);
    const int end =
        grid.Put(1, y, rtl::AnsiToUtf8(rows[static_cast<std::size_t>(k)]), style, columns);
    // Cut at the edge or after the last row: the whole message is in the messages and the log.
    if (end > columns || (k == shown - 1 && shown < static_cast<int>(rows.size())))
      grid.PutChar(columns - 1, y, U'…', style, columns);
  }
}

}  // namespace vcl
