// Clipping to a rectangle and the DC's saved states: what a control does to
// keep its picture inside its own edges and leave the DC as it found it.
#include <algorithm>

#include "dc.h"
#include "nt.h"

using namespace gdi;

extern "C" {

int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  Dc* dc = t.get<Dc>(hv(hdc));
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return ERROR;
  }
  RECT& c = dc->clip;
  c = {std::max<LONG>(c.left, left + dc->origin.x), std::max<LONG>(c.top, top + dc->origin.y),
       std::min<LONG>(c.right, right + dc->origin.x), std::min<LONG>(c.bottom, bottom + dc->origin.y)};
  if (c.right <= c.left || c.bottom <= c.top) {
    c = {0, 0, 0, 0};
    return NULLREGION;
  }
  return SIMPLEREGION;
}

int WINAPI GetClipBox(HDC hdc, LPRECT r) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  auto to = target_of(t, hv(hdc));
  if (!to || !r) {
    SetLastError(to ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return ERROR;
  }
  const RECT& c = to->clip;
  if (c.right <= c.left || c.bottom <= c.top) {
    *r = {0, 0, 0, 0};
    return NULLREGION;
  }
  *r = {c.left - to->origin.x, c.top - to->origin.y, c.right - to->origin.x, c.bottom - to->origin.y};
  return SIMPLEREGION;
}

int WINAPI SaveDC(HDC hdc) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  Dc* dc = t.get<Dc>(hv(hdc));
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  dc->saved.push_back({dc->clip, dc->brush, dc->pen, dc->font, dc->stretch_mode, dc->rop2, dc->pos, dc->text});
  return static_cast<int>(dc->saved.size());
}

BOOL WINAPI RestoreDC(HDC hdc, int which) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  Dc* dc = t.get<Dc>(hv(hdc));
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A negative number counts back from the latest state.
  int n = static_cast<int>(dc->saved.size());
  int index = which < 0 ? n + which : which - 1;
  if (which == 0 || index < 0 || index >= n) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Dc::Saved s = dc->saved[static_cast<size_t>(index)];
  dc->saved.resize(static_cast<size_t>(index));
  dc->clip = s.clip;
  // Objects deleted meanwhile are not selected again.
  dc->brush = t.get<Brush>(s.brush) ? s.brush : stock(WHITE_BRUSH);
  dc->pen = t.get<Pen>(s.pen) ? s.pen : stock(BLACK_PEN);
  dc->font = t.get<Font>(s.font) ? s.font : stock(SYSTEM_FONT);
  dc->stretch_mode = s.stretch_mode;
  dc->rop2 = s.rop2;
  dc->pos = s.pos;
  dc->text = s.text;
  return TRUE;
}

}  // extern "C"
