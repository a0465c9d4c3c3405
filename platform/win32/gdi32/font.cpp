// The font mapper and the glyph cache. The machine's fonts are Debian's:
// fonts-wine for the faces of Windows XP (the bitmap "MS Sans Serif" of
// dialogs, Tahoma, Marlett, System, ...) and a CJK face for the double-byte
// code pages. FreeType opens and renders them; what a glyph looks like on the
// screen is rendered once per realized font and kept.
#include "font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_WINFONTS_H

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include "classic.h"
#include "codepages.h"

namespace gdi::fonts {

struct Face {
  FT_Face ft = nullptr;
  std::string family;
  bool bitmap = false;  // a Windows bitmap font: one size, one character set
  bool bold = false, italic = false;
  bool symbol = false;
  bool cjk = false;
  uint8_t charset = ANSI_CHARSET;  // bitmap fonts
  uint32_t code_pages = 0;         // scalable fonts: OS/2 ulCodePageRange1
  FT_WinFNT_HeaderRec fnt{};       // bitmap fonts
  int size = -1;                   // the pixel size FreeType is set to
};

namespace {

// The machine's font families and their files, as the Fonts key of the
// registry would list them: one bitmap file per character set, the 96 DPI
// ones.
struct Family {
  const char* name;
  std::vector<const char*> files;
};

const std::vector<Family>& families() {
  static const std::vector<Family> f = {
      {"MS Sans Serif",
       {"sserife.fon", "sserifee.fon", "sserifeg.fon", "sserifer.fon", "sserifet.fon", "ssee1255.fon",
        "ssee1256.fon", "ssee1257.fon", "ssee874.fon"}},
      {"System",
       {"vgasys.fon", "vgasyse.fon", "vgasysg.fon", "vgasysr.fon", "vgasyst.fon", "vgas1255.fon", "vgas1256.fon",
        "vgas1257.fon", "vgas874.fon"}},
      {"Courier",
       {"coure.fon", "couree.fon", "coureg.fon", "courer.fon", "couret.fon", "coue1255.fon", "coue1256.fon",
        "coue1257.fon"}},
      {"Small Fonts",
       {"smalle.fon", "smallee.fon", "smalleg.fon", "smaller.fon", "smallet.fon", "smae1255.fon", "smae1256.fon",
        "smae1257.fon"}},
      {"Fixedsys", {"vgafix.fon"}},
      {"Tahoma", {"tahoma.ttf", "tahomabd.ttf"}},
      {"Marlett", {"marlett.ttf"}},
      {"Symbol", {"symbol.ttf"}},
      {"Wingdings", {"wingding.ttf"}},
      {"Webdings", {"webdings.ttf"}},
  };
  return f;
}

constexpr const char* kCjkFamily = "\x01cjk";  // the family key of that face

// Names a program may ask for that the machine answers with another family
// (the FontSubstitutes of the registry, and stand-ins for faces it lacks).
struct Substitute {
  const char* from;
  const char* to;
};
constexpr Substitute kSubstitutes[] = {
    {"MS Shell Dlg", "MS Sans Serif"},
    {"MS Shell Dlg 2", "Tahoma"},
    {"Helv", "MS Sans Serif"},
    {"Helvetica", "Tahoma"},
    {"Arial", "Tahoma"},
    {"Microsoft Sans Serif", "Tahoma"},
    {"Verdana", "Tahoma"},
    {"Terminal", "Fixedsys"},
    {"Courier New", "Courier"},
    {"MS UI Gothic", kCjkFamily},
    {"MS Gothic", kCjkFamily},
    {"MS PGothic", kCjkFamily},
    {"MS Mincho", kCjkFamily},
    {"SimSun", kCjkFamily},
    {"NSimSun", kCjkFamily},
    {"SimHei", kCjkFamily},
    {"MingLiU", kCjkFamily},
    {"PMingLiU", kCjkFamily},
    {"Gulim", kCjkFamily},
    {"Dotum", kCjkFamily},
    {"Batang", kCjkFamily},
};

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// OS/2 code page range bits of the ANSI code pages.
uint32_t code_page_bit(unsigned cp) {
  switch (cp) {
    case 1252: return 1u << 0;
    case 1250: return 1u << 1;
    case 1251: return 1u << 2;
    case 1253: return 1u << 3;
    case 1254: return 1u << 4;
    case 1255: return 1u << 5;
    case 1256: return 1u << 6;
    case 1257: return 1u << 7;
    case 1258: return 1u << 8;
    case 874: return 1u << 16;
    case 932: return 1u << 17;
    case 936: return 1u << 18;
    case 949: return 1u << 19;
    case 950: return 1u << 20;
    case 1361: return 1u << 21;
  }
  return 0;
}

bool is_cjk_charset(uint8_t cs) {
  return cs == SHIFTJIS_CHARSET || cs == HANGUL_CHARSET || cs == GB2312_CHARSET || cs == CHINESEBIG5_CHARSET ||
         cs == JOHAB_CHARSET;
}

bool supports(const Face& f, uint8_t charset) {
  if (f.symbol) return charset == SYMBOL_CHARSET;
  if (f.bitmap) return f.charset == charset;
  uint32_t bit = code_page_bit(rtl::code_page_of_charset(charset));
  return bit && (f.code_pages & bit);
}

// The ANSI code page of the system locale, as the process found it.
unsigned ansi_code_page() {
  static const unsigned acp = GetACP();
  return acp;
}

int scale(long units, int ppem, int upem) {
  if (upem <= 0) return 0;
  long long v = static_cast<long long>(units) * ppem;
  return static_cast<int>(v >= 0 ? (v + upem / 2) / upem : -((-v + upem / 2) / upem));
}

// A code page's characters: one table for single bytes, the double-byte
// ones as they are met.
struct CodePage {
  unsigned cp = 0;
  bool dbcs = false;
  std::array<char16_t, 256> single{};
  std::unordered_map<uint16_t, char16_t> pairs;
  std::unordered_map<char16_t, uint8_t> back;  // single bytes only
};

struct State {
  std::mutex mu;
  FT_Library lib = nullptr;
  bool lib_failed = false;
  std::map<std::string, std::vector<std::unique_ptr<Face>>> loaded;  // by lowercase family
  std::unordered_map<std::string, std::unique_ptr<Realized>> realized;
  std::map<unsigned, std::unique_ptr<CodePage>> code_pages;
};

State& state() {
  static State* s = new State;  // drawn with until the very end of the process
  return *s;
}

FT_Library library() {
  State& s = state();
  if (!s.lib && !s.lib_failed && FT_Init_FreeType(&s.lib) != 0) {
    s.lib = nullptr;
    s.lib_failed = true;
  }
  return s.lib;
}

// Opens every face of a file; nothing when it is missing or unreadable.
void open_file(const std::string& path, const char* family, std::vector<std::unique_ptr<Face>>& out) {
  FT_Library lib = library();
  if (!lib) return;
  FT_Face probe = nullptr;
  if (FT_New_Face(lib, path.c_str(), -1, &probe) != 0) return;
  long count = probe->num_faces;
  FT_Done_Face(probe);
  // A CJK collection's first face is the proportional one.
  if (std::strcmp(family, kCjkFamily) == 0) count = std::min(count, 1L);
  for (long i = 0; i < count; ++i) {
    FT_Face ft = nullptr;
    if (FT_New_Face(lib, path.c_str(), i, &ft) != 0) continue;
    auto f = std::make_unique<Face>();
    f->ft = ft;
    f->family = std::strcmp(family, kCjkFamily) == 0 && ft->family_name ? ft->family_name : family;
    f->cjk = std::strcmp(family, kCjkFamily) == 0;
    f->bold = (ft->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    f->italic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    if (FT_Get_WinFNT_Header(ft, &f->fnt) == 0) {
      f->bitmap = true;
      f->charset = f->fnt.charset;
      f->bold = f->fnt.weight >= FW_SEMIBOLD;
      f->italic = f->fnt.italic != 0;
      if (ft->num_charmaps > 0) FT_Set_Charmap(ft, ft->charmaps[0]);  // raw byte codes
      if (ft->num_fixed_sizes > 0) FT_Select_Size(ft, 0);
    } else {
      for (int c = 0; c < ft->num_charmaps; ++c)
        if (ft->charmaps[c]->encoding == FT_ENCODING_MS_SYMBOL) {
          FT_Set_Charmap(ft, ft->charmaps[c]);
          f->symbol = true;
        }
      if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2))) {
        f->code_pages = static_cast<uint32_t>(os2->ulCodePageRange1);
        if (os2->usWeightClass) f->bold = os2->usWeightClass >= FW_SEMIBOLD;
      }
      if (!f->code_pages && !f->symbol) f->code_pages = code_page_bit(1252);
    }
    out.push_back(std::move(f));
  }
}

// The faces of a family (lowercase name), opened on first use; empty for a
// family the machine does not have.
const std::vector<std::unique_ptr<Face>>& faces_of(const std::string& key) {
  State& s = state();
  if (auto it = s.loaded.find(key); it != s.loaded.end()) return it->second;
  auto& v = s.loaded[key];
  if (key == kCjkFamily) {
    for (const char* path : rtl::cjk_font_files()) {  // the first one present
      open_file(path, kCjkFamily, v);
      if (!v.empty()) break;
    }
    return v;
  }
  for (const Family& f : families())
    if (lower(f.name) == key)
      for (const char* file : f.files) open_file(std::string(rtl::kWineFontDir) + file, f.name, v);
  return v;
}

// The family a face name stands for on this machine (lowercase key).
std::optional<std::string> family_key(std::string_view name) {
  std::string n = lower(name);
  for (const Substitute& s : kSubstitutes)
    if (lower(s.from) == n) return std::string(s.to[0] == '\x01' ? s.to : lower(s.to));
  for (const Family& f : families())
    if (lower(f.name) == n) return n;
  return std::nullopt;
}

// The font mapper's choice among a family's faces: the character set first,
// then the size (bitmap faces), then weight and slant.
struct Choice {
  Face* face = nullptr;
  int ppem = 0;  // scalable faces
};

int wanted_height(const LOGFONTA& lf) {
  long h = lf.lfHeight;
  if (h == 0) h = 16;  // the mapper's default: a cell of the system font's height
  return static_cast<int>(std::clamp<long>(h, -1024, 1024));
}

int face_score(const Face& f, const LOGFONTA& lf) {
  bool want_bold = lf.lfWeight > 550;
  bool want_italic = lf.lfItalic != 0;
  return (f.bold == want_bold ? 0 : 2) + (f.italic == want_italic ? 0 : 1);
}

Choice choose(const std::vector<std::unique_ptr<Face>>& all, uint8_t charset, const LOGFONTA& lf) {
  std::vector<Face*> set;
  for (auto& f : all)
    if (supports(*f, charset)) set.push_back(f.get());
  if (set.empty())
    for (auto& f : all)
      if (f->bitmap ? f->charset == ANSI_CHARSET : true) set.push_back(f.get());
  if (set.empty())
    for (auto& f : all) set.push_back(f.get());
  if (set.empty()) return {};
  int h = wanted_height(lf);
  Choice c;
  if (set.front()->bitmap) {
    // A bitmap face comes in fixed sizes: the largest not above the request,
    // else the smallest. A negative height is the em, a positive one the cell.
    auto size_of = [&](const Face* f) {
      int cell = f->fnt.pixel_height;
      return h < 0 ? cell - f->fnt.internal_leading : cell;
    };
    int want = h < 0 ? -h : h;
    auto better = [&](const Face* a, const Face* b) {
      int sa = size_of(a), sb = size_of(b);
      bool fa = sa <= want, fb = sb <= want;
      if (fa != fb) return fa;
      if (sa != sb) return fa ? sa > sb : sa < sb;
      return face_score(*a, lf) < face_score(*b, lf);
    };
    c.face = *std::min_element(set.begin(), set.end(), better);
    return c;
  }
  c.face = *std::min_element(set.begin(), set.end(),
                             [&](Face* a, Face* b) { return face_score(*a, lf) < face_score(*b, lf); });
  FT_Face ft = c.face->ft;
  int upem = ft->units_per_EM ? ft->units_per_EM : 2048;
  if (h < 0) {
    c.ppem = -h;
  } else {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    long cell = os2 && (os2->usWinAscent + os2->usWinDescent) ? os2->usWinAscent + os2->usWinDescent
                                                               : ft->ascender - ft->descender;
    c.ppem = cell > 0 ? std::max(1, scale(h, upem, static_cast<int>(cell))) : h;
  }
  c.ppem = std::clamp(c.ppem, 1, 1024);
  return c;
}

void set_size(Face& f, int ppem) {
  if (f.bitmap || f.size == ppem) return;
  FT_Set_Pixel_Sizes(f.ft, 0, static_cast<FT_UInt>(ppem));
  f.size = ppem;
}

void fill_metrics(Realized& r, Face& f, uint8_t charset) {
  TEXTMETRICA& tm = r.tm;
  if (f.bitmap) {
    const FT_WinFNT_HeaderRec& h = f.fnt;
    tm.tmHeight = h.pixel_height;
    tm.tmAscent = h.ascent;
    tm.tmDescent = h.pixel_height - h.ascent;
    tm.tmInternalLeading = h.internal_leading;
    tm.tmExternalLeading = h.external_leading;
    tm.tmAveCharWidth = h.avg_width;
    tm.tmMaxCharWidth = h.max_width;
    tm.tmWeight = h.weight;
    tm.tmDigitizedAspectX = h.horizontal_resolution;
    tm.tmDigitizedAspectY = h.vertical_resolution;
    tm.tmFirstChar = h.first_char;
    tm.tmLastChar = h.last_char;
    tm.tmDefaultChar = static_cast<BYTE>(h.first_char + h.default_char);
    tm.tmBreakChar = static_cast<BYTE>(h.first_char + h.break_char);
    tm.tmItalic = h.italic;
    tm.tmUnderlined = h.underline;
    tm.tmStruckOut = h.strike_out;
    tm.tmPitchAndFamily = h.pitch_and_family;
    tm.tmCharSet = h.charset;
    r.underline_top = std::min<int>(tm.tmAscent + 1, tm.tmHeight - 1);
    r.strikeout_top = tm.tmAscent - (tm.tmAscent - tm.tmInternalLeading) / 3;
    r.code_page = rtl::code_page_of_charset(h.charset);
    return;
  }
  FT_Face ft = f.ft;
  int upem = ft->units_per_EM ? ft->units_per_EM : 2048;
  int ppem = r.ppem;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA));
  long asc = os2 && os2->usWinAscent ? os2->usWinAscent : ft->ascender;
  long desc = os2 && os2->usWinDescent ? os2->usWinDescent : -ft->descender;
  tm.tmAscent = scale(asc, ppem, upem);
  tm.tmDescent = scale(desc, ppem, upem);
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max(0, static_cast<int>(tm.tmHeight) - ppem);
  if (hhea) {
    long gap = hhea->Line_Gap - ((asc + desc) - (hhea->Ascender - hhea->Descender));
    tm.tmExternalLeading = std::max(0, scale(gap, ppem, upem));
  }
  if (os2 && os2->xAvgCharWidth > 0) {
    tm.tmAveCharWidth = scale(os2->xAvgCharWidth, ppem, upem);
  } else {
    set_size(f, ppem);
    FT_UInt x = FT_Get_Char_Index(ft, 'x');
    tm.tmAveCharWidth = x && FT_Load_Glyph(ft, x, FT_LOAD_DEFAULT) == 0 ? (ft->glyph->advance.x + 32) >> 6 : ppem / 2;
  }
  tm.tmMaxCharWidth = scale(ft->max_advance_width, ppem, upem);
  tm.tmWeight = os2 && os2->usWeightClass ? os2->usWeightClass : (f.bold ? FW_BOLD : FW_NORMAL);
  tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = f.symbol ? 0x1F : 0x1E;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = f.italic;
  BYTE family = f.symbol ? FF_DECORATIVE : FF_SWISS;
  bool fixed = FT_IS_FIXED_WIDTH(ft);
  // TMPF_FIXED_PITCH set means a variable pitch, as Windows has it.
  tm.tmPitchAndFamily = static_cast<BYTE>(family | TMPF_TRUETYPE | TMPF_VECTOR | (fixed ? 0 : TMPF_FIXED_PITCH));
  tm.tmCharSet = f.symbol ? SYMBOL_CHARSET : charset;
  r.code_page = f.symbol ? 0 : rtl::code_page_of_charset(charset);
  int thick = std::max(1, scale(ft->underline_thickness, ppem, upem));
  r.underline_size = thick;
  r.underline_top = std::min<int>(tm.tmAscent - scale(ft->underline_position, ppem, upem) - thick / 2,
                                  tm.tmHeight - thick);
  r.strikeout_size = os2 && os2->yStrikeoutSize > 0 ? std::max(1, scale(os2->yStrikeoutSize, ppem, upem)) : thick;
  r.strikeout_top = tm.tmAscent - (os2 && os2->yStrikeoutPosition > 0 ? scale(os2->yStrikeoutPosition, ppem, upem)
                                                                       : tm.tmAscent / 3);
}

CodePage& code_page(unsigned cp) {
  State& s = state();
  auto& slot = s.code_pages[cp];
  if (slot) return *slot;
  slot = std::make_unique<CodePage>();
  CodePage& t = *slot;
  t.cp = cp;
  t.dbcs = rtl::is_dbcs_code_page(cp);
  for (int b = 0; b < 256; ++b) {
    t.single[b] = static_cast<char16_t>(b);
    if (b < 0x80 || cp == 0) continue;
    if (t.dbcs && rtl::is_dbcs_lead(cp, static_cast<unsigned char>(b))) continue;
    char in = static_cast<char>(b);
    WCHAR w[2] = {};
    // A byte the code page leaves undefined stays its own code, as Windows
    // maps it; bitmap faces then show their glyph for that byte.
    if (MultiByteToWideChar(cp, 0, &in, 1, w, 2) == 1 && w[0] != u'?') t.single[b] = static_cast<char16_t>(w[0]);
  }
  for (int b = 0xFF; b >= 0x20; --b)
    if (!t.dbcs || !rtl::is_dbcs_lead(cp, static_cast<unsigned char>(b)))
      t.back.emplace(t.single[b], static_cast<uint8_t>(b));
  return t;
}

// The glyph index of a character in a face; 0 when it has none.
FT_UInt index_of(Face& f, char32_t c) {
  if (f.bitmap) {
    // Bitmap faces are indexed by the byte of their own code page.
    unsigned cp = rtl::code_page_of_charset(f.charset);
    uint8_t byte = 0;
    if (c < 0x80) {
      byte = static_cast<uint8_t>(c);
    } else {
      auto& back = code_page(cp).back;
      auto b = back.find(static_cast<char16_t>(c));
      if (b == back.end()) return 0;
      byte = b->second;
    }
    if (byte < f.fnt.first_char || byte > f.fnt.last_char) return 0;
    return FT_Get_Char_Index(f.ft, byte);
  }
  if (f.symbol) {
    if (c < 0x100) {
      if (FT_UInt i = FT_Get_Char_Index(f.ft, 0xF000 | c)) return i;
    }
    return FT_Get_Char_Index(f.ft, c);
  }
  return FT_Get_Char_Index(f.ft, c);
}

}  // namespace

std::unique_lock<std::mutex> lock() { return std::unique_lock(state().mu); }

// ---- text in code pages ------------------------------------------------------------

void decode(unsigned cp, std::string_view text, std::u16string& out, std::vector<uint8_t>* bytes) {
  out.clear();
  if (bytes) bytes->clear();
  CodePage& t = code_page(cp);
  for (size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80 || !t.dbcs || !rtl::is_dbcs_lead(cp, b) || i + 1 >= text.size()) {
      out.push_back(t.single[b]);
      if (bytes) bytes->push_back(1);
      continue;
    }
    uint16_t key = static_cast<uint16_t>(b << 8 | static_cast<unsigned char>(text[i + 1]));
    auto it = t.pairs.find(key);
    if (it == t.pairs.end()) {
      WCHAR w[2] = {};
      char16_t c = u'?';
      if (MultiByteToWideChar(cp, 0, text.data() + i, 2, w, 2) == 1) c = static_cast<char16_t>(w[0]);
      it = t.pairs.emplace(key, c).first;
    }
    out.push_back(it->second);
    if (bytes) bytes->push_back(2);
    ++i;
  }
}

// ---- realized fonts ------------------------------------------------------------------

Realized& realize(const LOGFONTA& lf_in) {
  LOGFONTA lf = lf_in;
  lf.lfFaceName[LF_FACESIZE - 1] = 0;
  size_t n = std::strlen(lf.lfFaceName);
  std::memset(lf.lfFaceName + n, 0, LF_FACESIZE - n);
  std::string key(reinterpret_cast<const char*>(&lf), offsetof(LOGFONTA, lfFaceName));
  key += lower(lf.lfFaceName);
  State& s = state();
  if (auto it = s.realized.find(key); it != s.realized.end()) return *it->second;
  // A program that makes ever new fonts does not make the cache grow without
  // end: past the bound it starts afresh (no realized font is in use
  // between calls).
  constexpr size_t kMaxRealized = 256;
  if (s.realized.size() >= kMaxRealized) s.realized.clear();

  auto r = std::make_unique<Realized>();
  uint8_t charset = lf.lfCharSet == DEFAULT_CHARSET ? rtl::charset_of_code_page(ansi_code_page()) : lf.lfCharSet;
  std::string fam;
  if (auto k = family_key(lf.lfFaceName)) {
    fam = *k;
  } else {
    // A face the machine does not have: one of the same pitch.
    bool fixed = (lf.lfPitchAndFamily & 3) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN;
    fam = fixed ? "courier" : "tahoma";
  }
  const auto* faces = &faces_of(fam);
  bool any = std::any_of(faces->begin(), faces->end(), [&](auto& f) { return supports(*f, charset); });
  bool symbol = std::any_of(faces->begin(), faces->end(), [](auto& f) { return f->symbol; });
  // Double-byte text needs a face that has it: the mapper takes the CJK
  // face rather than the name (a charset outweighs the name).
  if (!any && !symbol && is_cjk_charset(charset) && !faces_of(kCjkFamily).empty()) faces = &faces_of(kCjkFamily);
  if (faces->empty()) faces = &faces_of("ms sans serif");
  if (faces->empty()) faces = &faces_of("tahoma");
  if (faces->empty()) faces = &faces_of(kCjkFamily);

  Choice c = choose(*faces, charset, lf);
  Realized& out = *r;
  out.underline = lf.lfUnderline != 0;
  out.strikeout = lf.lfStrikeOut != 0;
  if (!c.face) {
    // No font files at all: the metrics of the dialog font, and no glyphs.
    TEXTMETRICA& tm = out.tm;
    tm.tmHeight = 13;
    tm.tmAscent = 11;
    tm.tmDescent = 2;
    tm.tmInternalLeading = 2;
    tm.tmAveCharWidth = 5;
    tm.tmMaxCharWidth = 11;
    tm.tmWeight = FW_NORMAL;
    tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = 0x80;
    tm.tmBreakChar = 0x20;
    tm.tmCharSet = charset;
    out.code_page = rtl::code_page_of_charset(charset);
    out.underline_top = 12;
    out.strikeout_top = 8;
    out.face_name = lf.lfFaceName;
  } else {
    out.face = c.face;
    out.ppem = c.ppem;
    fill_metrics(out, *c.face, charset);
    out.face_name = c.face->family;
    bool want_bold = lf.lfWeight > 550;
    out.synth_bold = want_bold && !c.face->bold;
    out.synth_italic = lf.lfItalic && !c.face->italic;
    if (out.synth_bold) {
      out.tm.tmWeight = FW_BOLD;
      out.tm.tmAveCharWidth += 1;
      out.tm.tmMaxCharWidth += 1;
    }
    if (out.synth_italic) out.tm.tmItalic = 1;
    if (!c.face->symbol && !c.face->cjk) {
      const auto& cjk = faces_of(kCjkFamily);
      if (!cjk.empty()) out.fallback = cjk.front().get();
    }
  }
  if (out.underline) out.tm.tmUnderlined = 1;
  if (out.strikeout) out.tm.tmStruckOut = 1;
  if (out.code_page == 0 && out.tm.tmCharSet != SYMBOL_CHARSET) out.code_page = ansi_code_page();
  return *s.realized.emplace(key, std::move(r)).first->second;
}

const Glyph& Realized::glyph(char32_t c) {
  if (c < 256) {
    auto& g = low_[c];
    if (!g) g = std::make_unique<Glyph>(render(c));
    return *g;
  }
  auto& g = high_[c];
  if (!g) g = std::make_unique<Glyph>(render(c));
  return *g;
}

Glyph Realized::render(char32_t c) {
  Glyph g;
  if (!face) {
    g.advance = c == ' ' ? 4 : tm.tmAveCharWidth;
    return g;
  }
  Face* f = face;
  int size = ppem;
  FT_UInt index = index_of(*f, c);
  if (!index && fallback && c >= 0x80) {
    if (FT_UInt i = index_of(*fallback, c)) {
      f = fallback;
      index = i;
      size = std::max(1, static_cast<int>(tm.tmHeight - tm.tmInternalLeading));
    }
  }
  if (!index && f->bitmap) index = FT_Get_Char_Index(f->ft, tm.tmDefaultChar);  // the font's default character
  set_size(*f, size);
  FT_Int32 flags = FT_LOAD_TARGET_MONO;
  bool shear = synth_italic && !f->bitmap;
  if (shear) {
    flags |= FT_LOAD_NO_BITMAP;
    FT_Matrix m{0x10000, 0x5000, 0, 0x10000};  // about 17 degrees, as a synthesized italic leans
    FT_Set_Transform(f->ft, &m, nullptr);
  }
  FT_Error e = FT_Load_Glyph(f->ft, index, flags);
  if (shear) FT_Set_Transform(f->ft, nullptr, nullptr);
  if (e != 0) return g;
  FT_GlyphSlot slot = f->ft->glyph;
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return g;
  const FT_Bitmap& bm = slot->bitmap;
  g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  g.left = slot->bitmap_left;
  g.top = tm.tmAscent - slot->bitmap_top;
  g.width = static_cast<int>(bm.width);
  g.height = static_cast<int>(bm.rows);
  g.ink.assign(static_cast<size_t>(g.width) * g.height, 0);
  for (int y = 0; y < g.height; ++y) {
    const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
    for (int x = 0; x < g.width; ++x) {
      bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1
                                                     : bm.pixel_mode == FT_PIXEL_MODE_GRAY ? row[x] >= 128 : false;
      g.ink[static_cast<size_t>(y) * g.width + x] = on ? 1 : 0;
    }
  }
  if (synth_bold && g.width > 0) {
    // Windows emboldens by drawing the glyph again one pixel to the right.
    std::vector<uint8_t> wide(static_cast<size_t>(g.width + 1) * g.height, 0);
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x)
        if (g.ink[static_cast<size_t>(y) * g.width + x]) {
          wide[static_cast<size_t>(y) * (g.width + 1) + x] = 1;
          wide[static_cast<size_t>(y) * (g.width + 1) + x + 1] = 1;
        }
    g.ink = std::move(wide);
    g.width += 1;
  }
  if (synth_bold) g.advance += 1;
  return g;
}

bool stock_font(int index, LOGFONTA& lf) {
  std::memset(&lf, 0, sizeof lf);
  auto set = [&](LONG h, LONG w, LONG weight, BYTE charset, BYTE pitch, const char* face) {
    lf.lfHeight = h;
    lf.lfWidth = w;
    lf.lfWeight = weight;
    lf.lfCharSet = charset;
    lf.lfPitchAndFamily = pitch;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  };
  switch (index) {
    case OEM_FIXED_FONT: set(12, 8, FW_NORMAL, OEM_CHARSET, FIXED_PITCH | FF_MODERN, "Terminal"); return true;
    case ANSI_FIXED_FONT: set(12, 9, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Courier"); return true;
    case ANSI_VAR_FONT: set(12, 9, FW_NORMAL, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif"); return true;
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
      set(16, 7, FW_BOLD, rtl::charset_of_code_page(ansi_code_page()), VARIABLE_PITCH | FF_SWISS, "System");
      return true;
    case SYSTEM_FIXED_FONT: set(15, 8, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Fixedsys"); return true;
    case DEFAULT_GUI_FONT:
      set(-11, 0, FW_NORMAL, DEFAULT_CHARSET, VARIABLE_PITCH | FF_SWISS, "MS Shell Dlg");
      return true;
  }
  return false;
}

}  // namespace gdi::fonts
