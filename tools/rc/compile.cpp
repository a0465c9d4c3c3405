// The parser: resource statements into the binary layouts Windows keeps them
// in (menu templates, dialog templates, string blocks, icon groups).
#include <algorithm>
#include <cctype>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>

#include "preprocess.h"
#include "rc.h"

namespace rc {
namespace {

// Resource type numbers used as the type Id of each resource this parser adds.
constexpr uint16_t RT_BITMAP = 2, RT_ICON = 3, RT_MENU = 4, RT_DIALOG = 5, RT_STRING = 6, RT_GROUP_ICON = 14;

// Style bits used for the default dialog and control styles; DS_SETFONT also decides whether a
// dialog template gets its font block.
constexpr uint32_t WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000, WS_POPUP = 0x80000000,
                   WS_BORDER = 0x00800000, WS_SYSMENU = 0x00080000, WS_CAPTION = 0x00C00000,
                   WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000, DS_SETFONT = 0x40;

// Menu item flag bits; MF_END is never given by the script but set by write_menu on the last item
// of each level.
constexpr uint16_t MF_GRAYED = 0x1, MF_DISABLED = 0x2, MF_CHECKED = 0x8, MF_POPUP = 0x10,
                   MF_MENUBARBREAK = 0x20, MF_MENUBREAK = 0x40, MF_END = 0x80, MF_HELP = 0x4000;

// Little-endian bytes as the templates have them.
class Writer {
 public:
  // Only the low byte of v is kept.
  void u8(uint32_t v) { b_.push_back(static_cast<uint8_t>(v)); }
  // Low byte first, so 0x1234 is written as 34 12.
  void u16(uint32_t v) {
    u8(v & 0xFF);
    u8((v >> 8) & 0xFF);
  }
  // Low half then high half, so 0x11223344 is written as 44 33 22 11.
  void u32(uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  // Each UTF-16 code unit, then one zero unit; an empty string writes just two zero bytes.
  void wstr(const std::u16string& s) {
    for (char16_t c : s) u16(c);
    u16(0);
  }
  // Pads with zero bytes relative to the start of this buffer, not to any absolute address.
  void align4() {
    while (b_.size() % 4) u8(0);
  }
  // Moves the buffer out, so each Writer is meant to be taken once after its template is complete.
  std::vector<uint8_t> take() { return std::move(b_); }

 private:
  std::vector<uint8_t> b_;
};

// A reference inside a template: nothing, an ordinal or a string (sz_Or_Ord).
struct NameOrOrd {
  // None writes a single zero unit, Ordinal writes the 0xFFFF marker followed by the number, Text
  // writes the zero-terminated string.
  enum { None, Ordinal, Text } kind = None;
  uint16_t ordinal = 0;
  std::u16string text;
  void write(Writer& w) const {
    if (kind == None) {
      w.u16(0);
    } else if (kind == Ordinal) {
      w.u16(0xFFFF);
      w.u16(ordinal);
    } else {
      w.wstr(text);
    }
  }
};

// Only ASCII a to z are folded; every other code unit is left as it is.
std::u16string upper(std::u16string s) {
  for (auto& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return s;
}
std::u16string ascii16(std::string_view s) { return std::u16string(s.begin(), s.end()); }

// Used for messages and file names; every code unit at or above 0x80 becomes '?'.
std::string narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// Popup items carry children and no id; a separator is a default item with flags 0, id 0 and empty
// text.
struct MenuItem {
  bool popup = false;
  uint16_t flags = 0;
  uint16_t id = 0;
  std::u16string text;
  std::vector<MenuItem> children;
};

// Fields of one dialog item, written in the order the template needs; cls and text are sz_Or_Ord
// references.
struct Control {
  uint32_t style = 0, exstyle = 0, help_id = 0, id = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  NameOrOrd cls, text;
};

// The position is kept for duplicate-id messages and as the origin of the string block resource.
struct StringEntry {
  std::u16string text;
  Where at;
};

// Reads tokens from the preprocessor through a lookahead deque and builds resources into out_; the
// inherited expression reading calls back into peek, take and identifier.
class Parser : public ExprReader {
 public:
  // The current language starts at the configured default and is changed by top-level LANGUAGE
  // statements.
  Parser(const std::filesystem::path& script, const Options& o) : pp_(script, o), options_(o), lang_(o.default_language) {}

  Compiled run();

  const Token& peek() override { return peek_at(0); }
  // peek_at(0) fills the deque first, so take works even without an earlier peek; last_ remembers
  // where the last consumed token stood.
  Token take() override {
    peek_at(0);
    Token t = std::move(look_.front());
    look_.pop_front();
    last_ = t.at;
    return t;
  }
  // A bare name that reaches expression evaluation ends compilation with an error naming it.
  int64_t identifier(const Token& t) override { throw Error(t.at, "unknown name \"" + t.text + "\""); }

 private:
  // Pulls tokens from the preprocessor until index n exists, so lookahead of any depth is
  // possible.
  const Token& peek_at(size_t n) {
    while (look_.size() <= n) look_.push_back(pp_.next());
    return look_[n];
  }
  [[noreturn]] void fail(const Token& t, const std::string& what) { throw Error(t.at, what); }
  std::string describe(const Token& t) {
    switch (t.kind) {
      case Tok::End: return "the end of the script";
      case Tok::String: return "a string";
      default: return "\"" + t.text + "\"";
    }
  }

  void expect_punct(const char* p) {
    Token t = take();
    if (!is_punct(t, p)) fail(t, std::string("expected \"") + p + "\", found " + describe(t));
  }
  // BEGIN and { are accepted interchangeably, as are END and } in at_end_keyword.
  void expect_begin() {
    Token t = take();
    if (!is_keyword(t, "BEGIN") && !is_punct(t, "{")) fail(t, "expected BEGIN, found " + describe(t));
  }
  bool at_end_keyword() { return is_keyword(peek(), "END") || is_punct(peek(), "}"); }
  // Returns whether a comma was consumed, which lets option loops tell a trailing comma from the
  // end of a statement.
  bool optional_comma() {
    if (is_punct(peek(), ",")) {
      take();
      return true;
    }
    return false;
  }

  // Checked here so that a script ending where a number is due gets this message rather than one
  // from expression parsing.
  int64_t number() {
    if (peek().kind == Tok::End) fail(peek(), "expected a number at the end of the script");
    return expression();
  }
  // The token is captured before the expression is consumed, so a range error points at where the
  // number began; both bounds are inclusive.
  int64_t number_in(int64_t lo, int64_t hi, const char* what) {
    Token at = peek();
    int64_t v = number();
    if (v < lo || v > hi) fail(at, std::string(what) + " " + std::to_string(v) + " is out of range");
    return v;
  }
  // Coordinates: 16-bit dialog units.
  int coord(const char* what) { return static_cast<int>(number_in(-32768, 32767, what)); }

  // Adjacent literals are concatenated, so "ab" "cd" yields abcd.
  std::u16string string() {
    Token t = take();
    if (t.kind != Tok::String) fail(t, "expected a string, found " + describe(t));
    std::u16string s = t.str;
    while (peek().kind == Tok::String) s += take().str;  // adjacent literals join
    return s;
  }

  // A style: terms joined by |, each possibly preceded by NOT, applied left to
  // right to `base` (NOT clears the bits, even those of the default style).
  uint32_t style(uint32_t base) {
    // Example: base WS_CHILD | WS_VISIBLE (0x50000000) with NOT WS_VISIBLE | 1 first clears
    // 0x10000000, giving 0x40000000, then ORs 1, giving 0x40000001.
    uint64_t v = base;
    for (;;) {
      bool neg = false;
      if (is_keyword(peek(), "NOT")) {
        take();
        neg = true;
      }
      // Each term is read by bit_and; the loop only goes on when a | follows, so NOT applies to
      // that single term.
      uint32_t term = static_cast<uint32_t>(bit_and());
      v = neg ? (v & ~static_cast<uint64_t>(term)) : (v | term);
      if (!is_punct(peek(), "|")) break;
      take();
    }
    return static_cast<uint32_t>(v);
  }

  // Packs the sublanguage into the high 6 bits and the primary language into the low 10: LANGUAGE
  // 9, 1 gives (1 << 10) | 9 = 0x409.
  uint16_t language() {
    int64_t p = number_in(0, 0x3FF, "primary language");
    expect_punct(",");
    int64_t s = number_in(0, 0x3F, "sublanguage");
    return static_cast<uint16_t>((s << 10) | p);
  }

  // Load options and the common optional statements of a resource.
  void resource_options(uint16_t& lang) {
    // Memory options are accepted in any order and any number and then discarded; the loop stops
    // at the first token that is none of them.
    static const char* const memory[] = {"PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE", "DISCARDABLE",
                                         "PURE",    "IMPURE",     "SHARED", "NONSHARED"};
    for (;;) {
      bool any = false;
      for (const char* m : memory)
        if (is_keyword(peek(), m)) {
          take();
          any = true;
        }
      if (!any) return;
    }
    (void)lang;
  }
  // Returns true when a statement was consumed, so callers loop on it; CHARACTERISTICS and VERSION
  // values are read and thrown away.
  bool common_statement(uint16_t& lang) {
    if (is_keyword(peek(), "LANGUAGE")) {
      take();
      lang = language();
      return true;
    }
    if (is_keyword(peek(), "CHARACTERISTICS") || is_keyword(peek(), "VERSION")) {
      take();
      number();
      return true;
    }
    return false;
  }

  // Identifiers and strings become upper-case string names, so menu and "Menu" name the same
  // resource; numeric names must lie in 1 to 65535.
  Id resource_name() {
    Token t = peek();
    if (t.kind == Tok::Ident) {
      take();
      return Id::str(upper(ascii16(t.text)));
    }
    if (t.kind == Tok::String) {
      take();
      if (t.str.empty()) fail(t, "a resource name cannot be empty");
      return Id::str(upper(t.str));
    }
    // A leading ( or - starts an expression, so -1 is parsed and then rejected by the range check.
    if (t.kind == Tok::Number || is_punct(t, "(") || is_punct(t, "-")) {
      int64_t v = number();
      if (v < 1 || v > 0xFFFF) fail(t, "resource id " + std::to_string(v) + " is out of range (1 to 65535)");
      return Id::num(static_cast<uint16_t>(v));
    }
    fail(t, "expected a resource name or a statement, found " + describe(t));
  }

  // Strings and identifiers become text; anything else is a number that wraps to 16 bits, so -1
  // becomes 0xFFFF.
  NameOrOrd name_or_ordinal() {
    NameOrOrd r;
    Token t = peek();
    if (t.kind == Tok::String) {
      r.kind = NameOrOrd::Text;
      r.text = string();
    } else if (t.kind == Tok::Ident) {
      take();
      r.kind = NameOrOrd::Text;
      r.text = upper(ascii16(t.text));
    } else {
      r.kind = NameOrOrd::Ordinal;
      r.ordinal = static_cast<uint16_t>(number_in(-65535, 0xFFFF, "ordinal"));
    }
    return r;
  }

  // Linear search over everything added so far; the same type and name in another language is
  // allowed, and the error cites the first one's position.
  void add(Resource r) {
    for (const auto& e : out_.resources)
      if (e.type == r.type && e.name == r.name && e.language == r.language)
        throw Error(r.origin, "duplicate resource " + (r.name.is_number ? std::to_string(r.name.number) : narrow(r.name.text)) +
                                  " of this type in language " + std::to_string(r.language) + " (first at " +
                                  e.origin.file + ":" + std::to_string(e.origin.line) + ")");
    out_.resources.push_back(std::move(r));
  }

  void menu(const Id& name, const Where& at);
  std::vector<MenuItem> menu_items();
  void write_menu(Writer& w, const std::vector<MenuItem>& items);
  void dialog(const Id& name, const Where& at, bool ex);
  Control control(bool ex);
  void stringtable(const Where& at);
  void icon(const Id& name, const Where& at);
  void bitmap(const Id& name, const Where& at);
  std::vector<uint8_t> read_file(const Token& t);

  Preprocessor pp_;
  const Options& options_;
  std::deque<Token> look_;
  Where last_;
  uint16_t lang_;
  Compiled out_;
  std::map<uint16_t, std::map<uint16_t, StringEntry>> strings_;  // language -> id -> text
  uint16_t next_icon_id_ = 1;
};

// The main loop runs until the end token; every resource statement copies lang_ when it starts, so
// a LANGUAGE statement affects only the resources after it.
Compiled Parser::run() {
  for (;;) {
    Token t = peek();
    if (t.kind == Tok::End) break;
    if (is_keyword(t, "LANGUAGE")) {
      take();
      lang_ = language();
      continue;
    }
    if (is_keyword(t, "STRINGTABLE")) {
      take();
      stringtable(t.at);
      continue;
    }
    // Punctuation other than ( or - cannot begin a resource name, so it is reported here with a
    // plainer message.
    if (t.kind == Tok::Punct && !is_punct(t, "(") && !is_punct(t, "-"))
      fail(t, "unexpected " + describe(t));
    Id name = resource_name();
    // The token after the name selects the resource type; at is the position of the name's first
    // token.
    Token type = take();
    if (is_keyword(type, "MENU")) {
      menu(name, t.at);
    } else if (is_keyword(type, "DIALOG")) {
      dialog(name, t.at, false);
    } else if (is_keyword(type, "DIALOGEX")) {
      dialog(name, t.at, true);
    } else if (is_keyword(type, "ICON")) {
      icon(name, t.at);
    } else if (is_keyword(type, "BITMAP")) {
      bitmap(name, t.at);
    } else if (type.kind == Tok::Ident) {
      fail(type, "unsupported resource type \"" + type.text + "\"");
    } else {
      fail(type, "expected a resource type after the name, found " + describe(type));
    }
  }
  // String tables: blocks of 16 counted strings, block id = string id / 16 + 1.
  for (const auto& [lang, table] : strings_) {
    // Groups ids by block and slot: id 35 goes to block 35 >> 4 = 2, slot 35 & 15 = 3, and becomes
    // resource name 3.
    std::map<uint16_t, std::map<uint16_t, const StringEntry*>> blocks;
    for (const auto& [id, e] : table) blocks[id >> 4][id & 15] = &e;
    for (const auto& [block, entries] : blocks) {
      Writer w;
      // Every block holds exactly 16 length-prefixed strings with no terminators; missing slots
      // are written with length 0.
      for (uint16_t i = 0; i < 16; ++i) {
        auto it = entries.find(i);
        const std::u16string empty;
        const std::u16string& s = it == entries.end() ? empty : it->second->text;
        w.u16(static_cast<uint32_t>(s.size()));
        for (char16_t c : s) w.u16(c);
      }
      // The entries map is ordered, so a block's origin is the position of its lowest-numbered
      // string.
      Resource r{Id::num(RT_STRING), Id::num(static_cast<uint16_t>(block + 1)), lang, w.take(),
                 entries.begin()->second->at};
      add(std::move(r));
    }
  }
  // Directory order: by type, then names (strings before ordinals), then language.
  std::stable_sort(out_.resources.begin(), out_.resources.end(), [](const Resource& a, const Resource& b) {
    // is_number false sorts before true, which puts string names ahead of ordinals.
    auto key = [](const Id& id) { return std::make_tuple(id.is_number, id.number, id.text); };
    if (!(a.type == b.type)) return key(a.type) < key(b.type);
    if (!(a.name == b.name)) return key(a.name) < key(b.name);
    return a.language < b.language;
  });
  // The preprocessor's inputs go in front of the files read_file appended while parsing.
  out_.inputs.insert(out_.inputs.begin(), pp_.inputs().begin(), pp_.inputs().end());
  return std::move(out_);
}

// ---- menus ----------------------------------------------------------------------

void Parser::menu(const Id& name, const Where& at) {
  // A copy, so a LANGUAGE statement inside this resource does not change the language of later
  // ones.
  uint16_t lang = lang_;
  resource_options(lang);
  while (common_statement(lang)) {
  }
  expect_begin();
  std::vector<MenuItem> items = menu_items();
  // Errors for an empty menu point at the resource name.
  if (items.empty()) throw Error(at, "a menu needs at least one item");
  Writer w;
  // Version 0 and header offset 0: the items follow the header directly.
  w.u16(0);  // MENUITEMTEMPLATEHEADER: version, offset
  w.u16(0);
  write_menu(w, items);
  add(Resource{Id::num(RT_MENU), name, lang, w.take(), at});
}

// Consumes items up to and including the closing END or }, recursing for each POPUP body.
std::vector<MenuItem> Parser::menu_items() {
  std::vector<MenuItem> items;
  for (;;) {
    Token t = take();
    if (is_keyword(t, "END") || is_punct(t, "}")) return items;
    MenuItem item;
    if (is_keyword(t, "MENUITEM")) {
      if (is_keyword(peek(), "SEPARATOR")) {
        take();
        // A separator is added without reading options.
        items.push_back(item);  // flags 0, id 0, empty text
        continue;
      }
      item.text = string();
      expect_punct(",");
      // Negative ids wrap to 16 bits, so -1 is stored as 0xFFFF.
      item.id = static_cast<uint16_t>(number_in(-32768, 0xFFFF, "menu item id"));
    } else if (is_keyword(t, "POPUP")) {
      item.popup = true;
      item.text = string();
    } else if (t.kind == Tok::End) {
      fail(t, "menu without END");
    } else {
      fail(t, "unknown menu statement " + describe(t));
    }
    static const struct {
      const char* name;
      uint16_t flag;
    } options[] = {{"CHECKED", MF_CHECKED},           {"GRAYED", MF_GRAYED},       {"INACTIVE", MF_DISABLED},
                   {"MENUBARBREAK", MF_MENUBARBREAK}, {"MENUBREAK", MF_MENUBREAK}, {"HELP", MF_HELP}};
    // Options may follow with or without commas; an unknown word right after a comma is an error,
    // otherwise it ends the options. Example: MENUITEM "&Open", 100, CHECKED GRAYED gives flags
    // 0x8 | 0x1 = 0x9.
    for (;;) {
      bool comma = optional_comma();
      bool found = false;
      for (const auto& o : options)
        if (is_keyword(peek(), o.name)) {
          take();
          item.flags |= o.flag;
          found = true;
        }
      if (!found) {
        if (comma) fail(peek(), "unknown menu item option " + describe(peek()));
        break;
      }
    }
    // The popup body is parsed after its options; an empty popup is reported at the POPUP keyword.
    if (item.popup) {
      expect_begin();
      item.children = menu_items();
      if (item.children.empty()) fail(t, "POPUP \"" + narrow(item.text) + "\" has no items");
    }
    items.push_back(std::move(item));
  }
}

// Depth-first, so each popup's children follow its own entry directly; popup entries have no id
// field.
void Parser::write_menu(Writer& w, const std::vector<MenuItem>& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem& m = items[i];
    // MF_END marks the last item at every level; with two items the second gets 0x80 added.
    uint16_t flags = m.flags | (i + 1 == items.size() ? MF_END : 0);
    if (m.popup) {
      w.u16(flags | MF_POPUP);
      w.wstr(m.text);
      write_menu(w, m.children);
    } else {
      w.u16(flags);
      w.u16(m.id);
      w.wstr(m.text);
    }
  }
}

// ---- dialogs ------------------------------------------------------------------

void Parser::dialog(const Id& name, const Where& at, bool ex) {
  // DIALOG and DIALOGEX share this parser; ex adds an optional help id after the size, the
  // extended font fields, 32-bit control ids and the DLGTEMPLATEEX layout.
  uint16_t lang = lang_;
  resource_options(lang);
  int x = coord("x"), y, cx, cy;
  expect_punct(",");
  y = coord("y");
  expect_punct(",");
  cx = coord("width");
  expect_punct(",");
  cy = coord("height");
  uint32_t help_id = 0;
  if (ex && optional_comma()) help_id = static_cast<uint32_t>(number());

  // This default applies only without STYLE; a STYLE statement starts from 0 and replaces it
  // entirely.
  uint32_t dlg_style = WS_POPUP | WS_BORDER | WS_SYSMENU, exstyle = 0;
  bool has_caption = false, has_font = false;
  std::u16string caption, face;
  int point_size = 0, weight = 0, italic = 0, charset = 1;
  NameOrOrd menu, cls;
  for (;;) {
    Token t = peek();
    // The loop stops at BEGIN without consuming it; expect_begin takes it below.
    if (is_keyword(t, "BEGIN") || is_punct(t, "{")) break;
    if (common_statement(lang)) continue;
    // The statement keyword is consumed only after common_statement has declined it; t still holds
    // a copy for the checks below.
    take();
    if (is_keyword(t, "STYLE")) {
      dlg_style = style(0);
    } else if (is_keyword(t, "EXSTYLE")) {
      exstyle = style(0);
    } else if (is_keyword(t, "CAPTION")) {
      caption = string();
      has_caption = true;
    } else if (is_keyword(t, "FONT")) {
      has_font = true;
      point_size = static_cast<int>(number_in(0, 0xFFFF, "font size"));
      expect_punct(",");
      face = string();
      // Weight, italic and charset are DIALOGEX-only and each is optional, in that order.
      if (ex && optional_comma()) {
        weight = static_cast<int>(number_in(0, 0xFFFF, "font weight"));
        if (optional_comma()) {
          italic = static_cast<int>(number_in(0, 0xFF, "italic flag"));
          if (optional_comma()) charset = static_cast<int>(number_in(0, 0xFF, "character set"));
        }
      }
    } else if (is_keyword(t, "MENU")) {
      menu = name_or_ordinal();
    } else if (is_keyword(t, "CLASS")) {
      cls = name_or_ordinal();
    } else if (t.kind == Tok::End) {
      fail(t, "dialog without BEGIN");
    } else {
      fail(t, "unknown dialog statement " + describe(t));
    }
  }
  // rc's rules: a caption brings a title bar, a font brings DS_SETFONT.
  if (has_caption) dlg_style |= WS_CAPTION;
  // The font block below is written whenever the bit is set, so a style that sets it with no FONT
  // statement is rejected.
  if (has_font) dlg_style |= DS_SETFONT;
  if ((dlg_style & DS_SETFONT) && !has_font) throw Error(at, "DS_SETFONT (or DS_SHELLFONT) without a FONT statement");

  expect_begin();
  std::vector<Control> controls;
  while (!at_end_keyword()) controls.push_back(control(ex));
  // Consumes the END or } that stopped the loop.
  take();
  // The template stores the item count in 16 bits.
  if (controls.size() > 0xFFFF) throw Error(at, "too many controls");

  Writer w;
  // DLGTEMPLATEEX puts help id, extended style and style in that order; the plain template has
  // style then extended style.
  if (ex) {
    w.u16(1);  // DLGTEMPLATEEX: dlgVer, signature
    w.u16(0xFFFF);
    w.u32(help_id);
    w.u32(exstyle);
    w.u32(dlg_style);
  } else {
    w.u32(dlg_style);
    w.u32(exstyle);
  }
  w.u16(static_cast<uint32_t>(controls.size()));
  // Coordinates are stored as 16-bit values, so -5 becomes 0xFFFB.
  w.u16(static_cast<uint16_t>(x));
  w.u16(static_cast<uint16_t>(y));
  w.u16(static_cast<uint16_t>(cx));
  w.u16(static_cast<uint16_t>(cy));
  menu.write(w);
  cls.write(w);
  // The caption is always present; without CAPTION it is a single zero unit.
  w.wstr(caption);
  // The plain template stores only point size and face; DIALOGEX also stores weight, italic and
  // charset bytes.
  if (dlg_style & DS_SETFONT) {
    w.u16(static_cast<uint32_t>(point_size));
    if (ex) {
      w.u16(static_cast<uint32_t>(weight));
      w.u8(static_cast<uint32_t>(italic));
      w.u8(static_cast<uint32_t>(charset));
    }
    w.wstr(face);
  }
  for (const Control& c : controls) {
    // Alignment is counted from the start of this buffer, which is the start of the template.
    w.align4();  // every item starts on a DWORD boundary
    if (ex) {
      w.u32(c.help_id);
      w.u32(c.exstyle);
      w.u32(c.style);
    } else {
      w.u32(c.style);
      w.u32(c.exstyle);
    }
    w.u16(static_cast<uint16_t>(c.x));
    w.u16(static_cast<uint16_t>(c.y));
    w.u16(static_cast<uint16_t>(c.cx));
    w.u16(static_cast<uint16_t>(c.cy));
    // DIALOGEX ids take 32 bits; plain dialogs keep the low 16.
    if (ex)
      w.u32(c.id);
    else
      w.u16(c.id & 0xFFFF);
    c.cls.write(w);
    c.text.write(w);
    // A zero-length creation data field ends each item.
    w.u16(0);  // no creation data
  }
  add(Resource{Id::num(RT_DIALOG), name, lang, w.take(), at});
}

// Looks up the control keyword in a table that gives its argument layout, predefined class atom
// and default style, then reads the arguments in that layout.
Control Parser::control(bool ex) {
  // TextCtl reads text first, NoText has no text, IconCtl reads an icon reference and an optional
  // size, Generic is CONTROL with an explicit class and style.
  enum Shape { TextCtl, NoText, IconCtl, Generic };
  struct Kind {
    const char* keyword;
    Shape shape;
    uint16_t atom;  // predefined class
    uint32_t style;  // besides WS_CHILD | WS_VISIBLE
  };
  // The atoms match those in the class table of the CONTROL form below, so PUSHBUTTON and CONTROL
  // "", id, BUTTON, ... use the same class.
  static const Kind kinds[] = {
      {"CONTROL", Generic, 0, 0},
      {"PUSHBUTTON", TextCtl, 0x80, 0x0 | WS_TABSTOP},
      {"DEFPUSHBUTTON", TextCtl, 0x80, 0x1 | WS_TABSTOP},
      {"CHECKBOX", TextCtl, 0x80, 0x2 | WS_TABSTOP},
      {"AUTOCHECKBOX", TextCtl, 0x80, 0x3 | WS_TABSTOP},
      {"RADIOBUTTON", TextCtl, 0x80, 0x4 | WS_TABSTOP},
      {"STATE3", TextCtl, 0x80, 0x5 | WS_TABSTOP},
      {"AUTO3STATE", TextCtl, 0x80, 0x6 | WS_TABSTOP},
      {"GROUPBOX", TextCtl, 0x80, 0x7},
      {"AUTORADIOBUTTON", TextCtl, 0x80, 0x9 | WS_TABSTOP},
      {"PUSHBOX", TextCtl, 0x80, 0xA | WS_TABSTOP},
      {"LTEXT", TextCtl, 0x82, 0x0 | WS_GROUP},
      {"CTEXT", TextCtl, 0x82, 0x1 | WS_GROUP},
      {"RTEXT", TextCtl, 0x82, 0x2 | WS_GROUP},
      {"ICON", IconCtl, 0x82, 0x3},
      {"EDITTEXT", NoText, 0x81, WS_BORDER | WS_TABSTOP},
      {"LISTBOX", NoText, 0x83, 0x1 | WS_BORDER},
      {"SCROLLBAR", NoText, 0x84, 0x0},
      {"COMBOBOX", NoText, 0x85, 0x1 | WS_TABSTOP},
  };
  Token t = take();
  const Kind* kind = nullptr;
  // Keywords are distinct, so at most one entry matches.
  for (const auto& k : kinds)
    if (is_keyword(t, k.keyword)) kind = &k;
  if (!kind) {
    if (t.kind == Tok::End) fail(t, "dialog without END");
    fail(t, "unknown control statement " + describe(t));
  }

  Control c;
  if (kind->shape != NoText) {
    Token tt = peek();
    if (tt.kind == Tok::String) {
      c.text.kind = NameOrOrd::Text;
      c.text.text = string();
    } else if (tt.kind == Tok::Ident && kind->shape == IconCtl) {
      take();  // an icon named by an undefined name: a string name
      c.text.kind = NameOrOrd::Text;
      c.text.text = upper(ascii16(tt.text));
    } else {
      c.text.kind = NameOrOrd::Ordinal;
      c.text.ordinal = static_cast<uint16_t>(number_in(-65535, 0xFFFF, "control text ordinal"));
    }
    expect_punct(",");
  }
  // DIALOGEX ids cover INT32_MIN to UINT32_MAX and wrap into 32 bits, so -1 becomes 0xFFFFFFFF.
  int64_t id = ex ? number_in(INT32_MIN, UINT32_MAX, "control id") : number_in(-32768, 0xFFFF, "control id");
  c.id = static_cast<uint32_t>(id);
  expect_punct(",");
  uint32_t base = WS_CHILD | WS_VISIBLE | kind->style;
  // The CONTROL form is text, id, class, style, x, y, cx, cy, with optional extended style and
  // help id.
  if (kind->shape == Generic) {
    Token ct = peek();
    static const struct {
      const char* name;
      uint16_t atom;
    } classes[] = {{"BUTTON", 0x80}, {"EDIT", 0x81},      {"STATIC", 0x82},
                   {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};
    // Quoted class names are compared case-insensitively with the predefined names and turned into
    // atoms, so "button" becomes 0x80; any other name is kept as text.
    if (ct.kind == Tok::String) {
      std::u16string name = string();
      c.cls.kind = NameOrOrd::Text;
      c.cls.text = name;
      for (const auto& k : classes)
        if (upper(name) == ascii16(k.name)) {
          c.cls.kind = NameOrOrd::Ordinal;
          c.cls.ordinal = k.atom;
        }
    } else if (ct.kind == Tok::Ident) {
      take();
      bool known = false;
      for (const auto& k : classes)
        if (is_keyword(ct, k.name)) {
          c.cls.kind = NameOrOrd::Ordinal;
          c.cls.ordinal = k.atom;
          known = true;
        }
      if (!known) fail(ct, "unknown control class " + describe(ct));
    } else {
      c.cls.kind = NameOrOrd::Ordinal;
      c.cls.ordinal = static_cast<uint16_t>(number_in(0, 0xFFFF, "class ordinal"));
    }
    expect_punct(",");
    // The style starts from WS_CHILD | WS_VISIBLE, so NOT WS_VISIBLE can still clear a default
    // bit.
    c.style = style(base);
    expect_punct(",");
  } else {
    c.cls.kind = NameOrOrd::Ordinal;
    c.cls.ordinal = kind->atom;
    c.style = base;
  }
  c.x = coord("x");
  expect_punct(",");
  c.y = coord("y");
  bool more = true;
  // For ICON the width and height are optional; when they are left out, cx and cy stay 0 and no
  // style or extended style is read.
  if (kind->shape == IconCtl) {
    more = optional_comma();
    if (more) {
      c.cx = coord("width");
      expect_punct(",");
      c.cy = coord("height");
    }
  } else {
    expect_punct(",");
    c.cx = coord("width");
    expect_punct(",");
    c.cy = coord("height");
  }
  // Applied on top of the default, so PUSHBUTTON's 0x50010000 with NOT WS_TABSTOP becomes
  // 0x50000000.
  if (more && kind->shape != Generic && optional_comma()) c.style = style(c.style);
  // The extended style starts from 0; the help id is read only for DIALOGEX.
  if (more && optional_comma()) {
    c.exstyle = style(0);
    if (ex && optional_comma()) c.help_id = static_cast<uint32_t>(number());
  }
  return c;
}

// ---- string tables ---------------------------------------------------------------

void Parser::stringtable(const Where&) {
  // Entries collect per language in strings_ across all STRINGTABLE statements; run turns them
  // into blocks once the whole script is parsed.
  uint16_t lang = lang_;
  resource_options(lang);
  while (common_statement(lang)) {
  }
  expect_begin();
  auto& table = strings_[lang];
  for (;;) {
    Token t = peek();
    if (is_keyword(t, "END") || is_punct(t, "}")) {
      take();
      return;
    }
    if (t.kind == Tok::End) fail(t, "STRINGTABLE without END");
    uint16_t id = static_cast<uint16_t>(number_in(0, 0xFFFF, "string id"));
    // The comma between id and text is optional.
    optional_comma();
    std::u16string s = string();
    // The block format stores each length in 16 bits.
    if (s.size() > 0xFFFF) fail(t, "string " + std::to_string(id) + " is too long");
    // emplace keeps the first entry, so a repeated id in the same language fails even when it
    // comes from another STRINGTABLE.
    auto [it, fresh] = table.emplace(id, StringEntry{s, t.at});
    if (!fresh)
      fail(t, "duplicate string id " + std::to_string(id) + " in language " + std::to_string(lang) + " (first at " +
                  it->second.at.file + ":" + std::to_string(it->second.at.line) + ")");
  }
}

// ---- icons and bitmaps ---------------------------------------------------------------

std::vector<uint8_t> Parser::read_file(const Token& t) {
  namespace fs = std::filesystem;
  // Backslashes become forward slashes before the search.
  std::string name = narrow(t.str);
  std::replace(name.begin(), name.end(), '\\', '/');
  // The directory of the file holding the token is searched first, then each include directory in
  // order.
  std::vector<fs::path> candidates = {fs::path(t.at.file).parent_path() / name};
  for (const auto& d : options_.include_dirs) candidates.push_back(d / name);
  for (const auto& c : candidates) {
    std::error_code ec;
    // Missing paths and paths that are not regular files are skipped; the error_code overload
    // keeps the check from throwing.
    if (!fs::is_regular_file(c, ec)) continue;
    std::ifstream f(c, std::ios::binary);
    if (!f) fail(t, "cannot read \"" + c.string() + "\"");
    // The file is recorded by absolute path in the list of inputs.
    out_.inputs.push_back(fs::absolute(c));
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
  }
  fail(t, "cannot find file \"" + name + "\"");
}

// Little-endian reads with no bounds check; callers verify the size first.
uint32_t get16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t get32(const std::vector<uint8_t>& b, size_t at) { return get16(b, at) | (get16(b, at + 2) << 16); }

// An .ico file has a 6-byte header (0, type 1, image count) followed by one 16-byte entry per
// image; each image becomes its own RT_ICON resource and the group resource lists them.
void Parser::icon(const Id& name, const Where& at) {
  uint16_t lang = lang_;
  resource_options(lang);
  Token ft = take();
  if (ft.kind != Tok::String) fail(ft, "ICON needs a quoted .ico file name, found " + describe(ft));
  std::vector<uint8_t> ico = read_file(ft);
  std::string fname = narrow(ft.str);
  auto bad = [&](const std::string& why) { fail(ft, "\"" + fname + "\" is not a valid .ico file: " + why); };
  if (ico.size() < 6) bad("too short");
  if (get16(ico, 0) != 0 || get16(ico, 2) != 1) bad("wrong header (not an icon)");
  uint32_t count = get16(ico, 4);
  if (count == 0) bad("no images");
  // Computed in 64 bits so a large count cannot overflow; two images need 6 + 32 = 38 bytes.
  if (6 + 16ull * count > ico.size()) bad("directory runs past the end of the file");

  Writer group;  // GRPICONDIR, then a GRPICONDIRENTRY per image
  group.u16(0);
  group.u16(1);
  group.u16(count);
  for (uint32_t i = 0; i < count; ++i) {
    // The third image (i = 2) has its entry at offset 6 + 32 = 38.
    size_t e = 6 + 16 * i;
    uint32_t bytes = get32(ico, e + 8), offset = get32(ico, e + 12);
    // offset is checked first, so size - offset cannot underflow, and comparing against it avoids
    // overflow of offset + bytes.
    if (bytes == 0 || offset > ico.size() || bytes > ico.size() - offset)
      bad("image " + std::to_string(i + 1) + " lies outside the file");
    std::vector<uint8_t> image(ico.begin() + offset, ico.begin() + offset + bytes);
    uint32_t planes = get16(ico, e + 4), bit_count = get16(ico, e + 6);
    // Like rc, take planes and depth from a bitmap image's own header (files
    // often leave them 0 in the directory); PNG images keep the directory's.
    if (image.size() >= 40 && get32(image, 0) == 40) {
      // A leading header size of 40 marks a BITMAPINFOHEADER, where planes sit at offset 12 and
      // bit count at 14.
      planes = get16(image, 12);
      bit_count = get16(image, 14);
    }
    // Icon ids are shared by every ICON statement and numbered from 1; after 65535 the counter
    // wraps to 0, and that is caught here.
    if (next_icon_id_ == 0) fail(ft, "too many icon images");
    uint16_t id = next_icon_id_++;
    // The group entry copies the first four directory bytes, then replaces the file's 4-byte
    // offset with the 2-byte id of the RT_ICON resource, giving a 14-byte entry.
    group.u8(ico[e]);      // width
    group.u8(ico[e + 1]);  // height
    group.u8(ico[e + 2]);  // colour count
    group.u8(ico[e + 3]);  // reserved
    group.u16(planes);
    group.u16(bit_count);
    group.u32(bytes);
    group.u16(id);
    add(Resource{Id::num(RT_ICON), Id::num(id), lang, std::move(image), at});
  }
  // The group is added after all of its images.
  add(Resource{Id::num(RT_GROUP_ICON), name, lang, group.take(), at});
}

void Parser::bitmap(const Id& name, const Where& at) {
  uint16_t lang = lang_;
  resource_options(lang);
  Token ft = take();
  if (ft.kind != Tok::String) fail(ft, "BITMAP needs a quoted .bmp file name, found " + describe(ft));
  std::vector<uint8_t> bmp = read_file(ft);
  // 14 bytes of file header plus 12, the smallest info header, is the shortest file accepted.
  if (bmp.size() < 14 + 12 || bmp[0] != 'B' || bmp[1] != 'M')
    fail(ft, "\"" + narrow(ft.str) + "\" is not a .bmp file");
  // The resource is the file without its BITMAPFILEHEADER.
  add(Resource{Id::num(RT_BITMAP), name, lang, std::vector<uint8_t>(bmp.begin() + 14, bmp.end()), at});
}

}  // namespace

// One Parser per script; its run collects every resource and input file.
Compiled compile(const std::filesystem::path& script, const Options& options) {
  Parser p(script, options);
  return p.run();
}

}  // namespace rc
