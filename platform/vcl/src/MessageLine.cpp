// The application's message line, drawn over the screen's last row by both front ends.
#include "rtl/CodePage.h"
#include "vcl/Draw.h"
#include "vcl/Forms.h"

namespace vcl {

void TApplication::SetMessageLine(const AnsiString& line) {
  messageLine_ = line;
  if (frontEnd_) frontEnd_->Invalidate();
}

void DrawMessageLine(Grid& grid) {
  if (!Application || Application->MessageLine().empty() || grid.Rows() < 1) return;
  Cell style;
  style.fg = CellColor::Black;
  style.bg = CellColor::Yellow;
  const int y = grid.Rows() - 1, columns = grid.Columns();
  grid.Fill(0, y, columns, 1, style);
  const int end = grid.Put(1, y, rtl::AnsiToUtf8(Application->MessageLine()), style, columns);
  // Cut at the edge: the whole line is in the messages and the log.
  if (end > columns) grid.PutChar(columns - 1, y, U'…', style, columns);
}

}  // namespace vcl
