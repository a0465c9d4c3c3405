// DrawTextA: text laid out in a rectangle as Windows lays it out: lines,
// word breaks, alignment, tabs, ellipses, the '&' mnemonic underlined, and
// DT_CALCRECT measuring without drawing. The glyphs are gdi32's.
#include <algorithm>
#include <string>
#include <vector>

#include "../gdi32/gdi.h"
#include "user32.h"

namespace user32 {
namespace {

struct Line {
  size_t start = 0, end = 0;  // characters of the display text
  int width = 0;
};

// Characters a line may break before or after without a space between: the
// full-width ones of Chinese, Japanese and Korean text.
bool wide_char(char16_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

class Layout {
 public:
  Layout(HDC hdc, UINT fmt, const TEXTMETRICA& tm) : hdc_(hdc), fmt_(fmt), tm_(tm) {
    if (fmt & DT_EXPANDTABS) {
      int chars = (fmt & DT_TABSTOP) ? ((fmt >> 8) & 0xFF) : 8;
      tab_ = std::max(1, (chars ? chars : 8) * std::max<int>(1, tm.tmAveCharWidth));
    }
  }

  // Where each character of text[from, to) ends, from `from`'s start; tabs
  // reach the next tab stop when they are expanded.
  void ends(const std::u16string& text, size_t from, size_t to, std::vector<int>& out) const {
    out.assign(to - from, 0);
    int x = 0;
    size_t run = from;
    auto measure = [&](size_t a, size_t b) {
      if (a >= b) return;
      std::vector<int> dx(b - a);
      SIZE sz;
      GetTextExtentExPointW(hdc_, reinterpret_cast<LPCWSTR>(text.data() + a), static_cast<int>(b - a), 0, nullptr,
                            dx.data(), &sz);
      for (size_t i = a; i < b; ++i) out[i - from] = x + dx[i - a];
      x = out[b - 1 - from];
    };
    for (size_t i = from; i < to; ++i)
      if (tab_ && text[i] == u'\t') {
        measure(run, i);
        x = (x / tab_ + 1) * tab_;
        out[i - from] = x;
        run = i + 1;
      }
    measure(run, to);
  }

  int width(const std::u16string& text, size_t from, size_t to) const {
    if (from >= to) return 0;
    std::vector<int> e;
    ends(text, from, to, e);
    return e.back();
  }

  // Splits the text into lines: at line ends, and within the width when
  // words are broken.
  std::vector<Line> lines(const std::u16string& text, int max_width) const {
    std::vector<Line> out;
    size_t i = 0, n = text.size();
    for (;;) {
      size_t end = i;
      if (!(fmt_ & DT_SINGLELINE))
        while (end < n && text[end] != u'\r' && text[end] != u'\n') ++end;
      else
        end = n;
      if (fmt_ & DT_WORDBREAK) wrap(text, i, end, max_width, out);
      else out.push_back(Line{i, end, width(text, i, end)});
      if (end >= n) break;
      // One line end: CR LF, CR or LF.
      i = end + 1;
      if (text[end] == u'\r' && i < n && text[i] == u'\n') ++i;
      if (i >= n) break;  // a final line end adds no line
    }
    return out;
  }

 private:
  void wrap(const std::u16string& text, size_t from, size_t to, int max_width, std::vector<Line>& out) const {
    std::vector<int> e;
    ends(text, from, to, e);
    auto x = [&](size_t i) { return i == from ? 0 : e[i - 1 - from]; };  // where character i starts
    size_t s = from;
    bool first = true;
    while (s < to || first) {
      first = false;
      // The characters that fit: at least one, so every line makes progress.
      size_t fit = s;
      while (fit < to && e[fit - from] - x(s) <= max_width) ++fit;
      if (fit >= to) {
        out.push_back(Line{s, to, e.empty() || s >= to ? 0 : e[to - 1 - from] - x(s)});
        return;
      }
      size_t brk = fit;  // the line is [s, brk)
      size_t space = fit;
      while (space > s && text[space] != u' ') --space;
      if (text[space] == u' ' && space > s) {
        brk = space;
      } else if (!(fmt_ & DT_NOFULLWIDTHCHARBREAK) && fit > s &&
                 (wide_char(text[fit]) || wide_char(text[fit - 1]))) {
        brk = fit;
      } else if (fmt_ & DT_EDITCONTROL) {
        brk = std::max(fit, s + 1);
      } else {
        // A word longer than the line stays whole and overflows.
        brk = std::max(fit, s + 1);
        while (brk < to && text[brk] != u' ') ++brk;
      }
      size_t stop = brk;
      while (stop > s && text[stop - 1] == u' ') --stop;  // trailing spaces take no room
      out.push_back(Line{s, stop, stop > s ? e[stop - 1 - from] - x(s) : 0});
      s = brk;
      while (s < to && text[s] == u' ') ++s;  // nor do the spaces at the break
      if (s >= to) return;
    }
  }

  HDC hdc_;
  UINT fmt_;
  TEXTMETRICA tm_;
  int tab_ = 0;
};

// Removes the '&' of mnemonics: "&&" is one '&', "&x" underlines x.
std::u16string strip_prefixes(const std::u16string& in, std::vector<size_t>& underlined) {
  std::u16string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != u'&') {
      out.push_back(in[i]);
      continue;
    }
    if (i + 1 >= in.size()) break;  // a final '&' shows nothing
    ++i;
    if (in[i] != u'&') underlined.push_back(out.size());
    out.push_back(in[i]);
  }
  return out;
}

// Shortens a line that is too wide, with "..." where text was left out.
void ellipsize(const Layout& lay, std::u16string& text, std::vector<Line>& lines, std::vector<size_t>& underlined,
               UINT fmt, int max_width) {
  static const std::u16string kDots = u"...";
  int dots = lay.width(kDots, 0, kDots.size());
  std::u16string out;
  std::vector<Line> result;
  std::vector<size_t> marks;
  for (const Line& l : lines) {
    std::u16string s = text.substr(l.start, l.end - l.start);
    size_t base = out.size();
    std::vector<size_t> keep;  // underlined characters that stay, within s
    for (size_t u : underlined)
      if (u >= l.start && u < l.end) keep.push_back(u - l.start);
    if (l.width > max_width && !s.empty()) {
      if (fmt & DT_PATH_ELLIPSIS) {
        // Keep the last part of the path; leave out characters before it.
        size_t slash = s.find_last_of(u"\\/");
        size_t tail = slash == std::u16string::npos ? s.size() : slash;
        std::u16string end = s.substr(tail);
        size_t head = tail;
        while (head > 0 && lay.width(s, 0, head) + dots + lay.width(end, 0, end.size()) > max_width) --head;
        s = s.substr(0, head) + kDots + end;
        std::erase_if(keep, [&](size_t k) { return k >= head && k < tail; });
        for (size_t& k : keep)
          if (k >= tail) k = k - tail + head + kDots.size();
      } else {
        size_t keep_to = s.size();
        while (keep_to > 0 && lay.width(s, 0, keep_to) + dots > max_width) --keep_to;
        if (fmt & DT_WORD_ELLIPSIS) {
          size_t w = keep_to;
          while (w > 0 && s[w] != u' ' && w < s.size()) --w;
          if (w > 0) keep_to = w;
        }
        s = s.substr(0, keep_to) + kDots;
        std::erase_if(keep, [&](size_t k) { return k >= keep_to; });
      }
    }
    out += s;
    for (size_t k : keep) marks.push_back(base + k);
    result.push_back(Line{base, out.size(), lay.width(out, base, out.size())});
  }
  text = std::move(out);
  lines = std::move(result);
  underlined = std::move(marks);
}

void fill_line(HDC hdc, RECT r, const RECT& bounds, bool clip, COLORREF color) {
  if (clip) {
    r.left = std::max(r.left, bounds.left);
    r.right = std::min(r.right, bounds.right);
    r.top = std::max(r.top, bounds.top);
    r.bottom = std::min(r.bottom, bounds.bottom);
  }
  if (r.right <= r.left || r.bottom <= r.top) return;
  COLORREF old = SetBkColor(hdc, color);
  ExtTextOutW(hdc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  SetBkColor(hdc, old);
}

}  // namespace
}  // namespace user32

using namespace user32;

extern "C" {

int WINAPI DrawTextA(HDC hdc, LPCSTR str, int count, LPRECT rc, UINT fmt) {
  if (!str || !rc || count < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With DT_TABSTOP the high byte of the low word is the tab size, not flags.
  if (fmt & DT_TABSTOP) fmt &= ~0xFF00u;
  size_t len = count == -1 ? std::char_traits<char>::length(str) : static_cast<size_t>(count);
  TEXTMETRICA tm;
  std::u16string text;
  if (!GetTextMetricsA(hdc, &tm) || !gdi::decode_text(hdc, std::string_view(str, len), text, nullptr)) return 0;
  if (text.empty()) {
    if (fmt & DT_CALCRECT) {
      rc->right = rc->left;
      rc->bottom = rc->top;
    }
    return 0;
  }

  std::vector<size_t> underlined;
  if (!(fmt & DT_NOPREFIX)) text = strip_prefixes(text, underlined);
  int line_height = tm.tmHeight + ((fmt & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  int box_width = rc->right - rc->left;
  Layout lay(hdc, fmt, tm);
  std::vector<Line> lines = lay.lines(text, box_width);
  if ((fmt & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) && !(fmt & DT_CALCRECT))
    ellipsize(lay, text, lines, underlined, fmt, box_width);
  int widest = 0;
  for (const Line& l : lines) widest = std::max(widest, l.width);
  int total = line_height * static_cast<int>(lines.size());

  // Single lines may sit at the middle or the bottom of the rectangle.
  int top = rc->top;
  if (fmt & DT_SINGLELINE) {
    if (fmt & DT_VCENTER) top = rc->top + (rc->bottom - rc->top - line_height) / 2;
    else if (fmt & DT_BOTTOM) top = rc->bottom - line_height;
  }
  int result = (fmt & DT_SINGLELINE) && (fmt & (DT_VCENTER | DT_BOTTOM)) ? top - rc->top + line_height : total;

  if (fmt & DT_CALCRECT) {
    // The rectangle keeps its left and top and takes the text's size.
    rc->right = rc->left + widest;
    rc->bottom = rc->top + total;
    return result;
  }

  bool clip = !(fmt & DT_NOCLIP);
  UINT old_align = SetTextAlign(hdc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  COLORREF ink = GetTextColor(hdc);
  int y = top;
  for (const Line& l : lines) {
    // As a multiline edit control shows it: no partly visible last line.
    if ((fmt & DT_EDITCONTROL) && y > top && y + line_height > rc->bottom) break;
    int x = rc->left;
    if (fmt & DT_CENTER) x = rc->left + (box_width - l.width) / 2;
    else if (fmt & DT_RIGHT) x = rc->right - l.width;
    if (!(fmt & DT_PREFIXONLY)) {
      // Runs between expanded tabs are drawn at their tab stops.
      std::vector<int> e;
      lay.ends(text, l.start, l.end, e);
      size_t run = l.start;
      for (size_t i = l.start; i <= l.end; ++i) {
        bool tab = i < l.end && (fmt & DT_EXPANDTABS) && text[i] == u'\t';
        if (i < l.end && !tab) continue;
        if (i > run) {
          int rx = x + (run == l.start ? 0 : e[run - 1 - l.start]);
          ExtTextOutW(hdc, rx, y, clip ? ETO_CLIPPED : 0, rc, reinterpret_cast<LPCWSTR>(text.data() + run),
                      static_cast<UINT>(i - run), nullptr);
        }
        run = i + 1;
      }
    }
    // One mnemonic is underlined in a line: the last one, as Windows does.
    auto mark = std::find_if(underlined.rbegin(), underlined.rend(),
                             [&](size_t u) { return u >= l.start && u < l.end; });
    if (!(fmt & DT_HIDEPREFIX) && mark != underlined.rend()) {
      size_t u = *mark;
      std::vector<int> e;
      lay.ends(text, l.start, u + 1, e);
      int x0 = x + (u == l.start ? 0 : e[u - 1 - l.start]), x1 = x + e.back();
      int uy = y + std::min<int>(tm.tmAscent + 1, tm.tmHeight - 1);
      fill_line(hdc, RECT{x0, uy, x1, uy + 1}, *rc, clip, ink);
    }
    y += line_height;
  }
  SetTextAlign(hdc, old_align);
  return result;
}

}  // extern "C"
