// Lexer and preprocessor of resource scripts.
#include "preprocess.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

#include "ascii.h"

namespace rc {

extern const char kBuiltinDefinitions[];

namespace {

// Headers of the Windows SDK that scripts include for the names of styles and
// ids; the compiler knows those names itself.
bool is_system_header(std::string_view name) {
  // Matched case-insensitively against the bare file name; include() drops a nested include of one
  // of these that cannot be found instead of failing.
  static const char* const known[] = {"windows.h", "winres.h",   "afxres.h",   "winresrc.h", "winuser.h",
                                      "commctrl.h", "winnt.h",   "windef.h",   "winbase.h",  "dlgs.h",
                                      "winver.h",   "afxres.rc", "ntverp.h",   "richedit.h"};
  for (const char* k : known)
    if (rtl::iequals(name, k)) return true;
  return false;
}

void append_utf16(std::u16string& out, uint32_t cp) {
  // Above the BMP the value becomes a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving
  // 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

// Decodes one UTF-8 sequence at s[i]; advances i. Throws on malformed input.
uint32_t decode_utf8(std::string_view s, size_t& i, const Where& at) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  int extra;
  uint32_t cp;
  if (c < 0x80) {
    ++i;
    return c;
  } else if ((c & 0xE0) == 0xC0) {
    extra = 1, cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2, cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3, cp = c & 0x07;
  } else {
    throw Error(at, "malformed UTF-8 text (the script must be UTF-8, code_page 65001)");
  }
  for (int k = 1; k <= extra; ++k) {
    // A sequence cut off by the end of the text is rejected before any byte past the end is read.
    if (i + k >= s.size()) throw Error(at, "malformed UTF-8 text (the script must be UTF-8, code_page 65001)");
    unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) throw Error(at, "malformed UTF-8 text (the script must be UTF-8, code_page 65001)");
    cp = (cp << 6) | (d & 0x3F);
  }
  static const uint32_t min_for[] = {0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms (C0 80 decodes to 0, below the 0x80 floor for two bytes), values past
  // U+10FFFF and surrogate halves.
  if (cp < min_for[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    throw Error(at, "malformed UTF-8 text (the script must be UTF-8, code_page 65001)");
  // The index moves only once the whole sequence has been accepted.
  i += extra + 1;
  return cp;
}

}  // namespace

// Every error is reported at `at`, the position of the whole string rather than of the bad byte.
std::u16string utf8_to_utf16(std::string_view s, const Where& at) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) append_utf16(out, decode_utf8(s, i, at));
  return out;
}

bool is_punct(const Token& t, const char* p) { return t.kind == Tok::Punct && t.text == p; }
// Punctuation must match exactly, while keywords ignore case, so "begin" matches "BEGIN".
bool is_keyword(const Token& t, const char* kw) { return t.kind == Tok::Ident && rtl::iequals(t.text, kw); }

// ---- lexer --------------------------------------------------------------------

class Lexer {
 public:
  Lexer(std::string text, std::string file) : s_(std::move(text)) {
    at_.file = std::move(file);
    at_.line = 1;
    // A leading UTF-8 byte order mark is skipped, so it never reaches the token rules.
    if (s_.compare(0, 3, "\xEF\xBB\xBF") == 0) p_ = 3;
  }

  bool eof() const { return p_ >= s_.size(); }
  // True at the start of the text and after each consumed line end; directives are recognised only
  // then.
  bool bol() const { return bol_; }
  const Where& where() const { return at_; }

  // At the start of a line: is the line a directive? (Consumes leading blanks.)
  bool directive_ahead() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\r' || s_[p_] == '\f')) ++p_;
    if (p_ < s_.size() && s_[p_] == '#') {
      ++p_;
      // Clearing bol_ keeps the directive name that follows from being read as the start of a new
      // line.
      bol_ = false;
      return true;
    }
    return false;
  }

  // Skips to the start of the next line; block comments are skipped whole.
  void skip_line() {
    while (p_ < s_.size()) {
      char c = s_[p_];
      if (c == '\n') {
        ++p_, ++at_.line;
        bol_ = true;
        return;
      }
      // A block comment may run over several lines, and those lines are swallowed as part of this
      // one; a line comment stops before the '\n', which the next pass consumes.
      if (c == '/' && peek(1) == '*') {
        skip_block_comment();
        continue;
      }
      if (c == '/' && peek(1) == '/') {
        while (p_ < s_.size() && s_[p_] != '\n') ++p_;
        continue;
      }
      ++p_;
    }
  }

  // The raw rest of the line (for #include and #pragma), comments removed.
  std::string raw_line() {
    std::string out;
    while (p_ < s_.size() && s_[p_] != '\n') {
      if (s_[p_] == '/' && peek(1) == '/') {
        while (p_ < s_.size() && s_[p_] != '\n') ++p_;
        break;
      }
      if (s_[p_] == '/' && peek(1) == '*') {
        skip_block_comment();
        out += ' ';
        continue;
      }
      out += s_[p_++];
    }
    return out;
  }

  // Tokens up to the end of the line, which is left unconsumed.
  std::vector<Token> line_tokens() {
    std::vector<Token> out;
    for (;;) {
      skip_blanks();
      // The line end is left in place so the directive code can finish the line with skip_line().
      if (p_ >= s_.size() || s_[p_] == '\n') return out;
      out.push_back(token());
    }
  }

  // Lets #define see whether '(' follows the macro name with no blank between.
  char peek_char() const { return p_ < s_.size() ? s_[p_] : '\0'; }

  // The next token, or nullopt after consuming a line end (then bol() holds).
  std::optional<Token> next() {
    skip_blanks();
    if (p_ >= s_.size()) return std::nullopt;
    // A line end is reported as no token, which lets callers notice line boundaries.
    if (s_[p_] == '\n') {
      ++p_, ++at_.line;
      bol_ = true;
      return std::nullopt;
    }
    bol_ = false;
    return token();
  }

 private:
  char peek(size_t k) const { return p_ + k < s_.size() ? s_[p_ + k] : '\0'; }

  void skip_block_comment() {
    // The start position is kept so an unterminated comment is reported where it opened.
    Where start = at_;
    p_ += 2;
    while (p_ < s_.size() && !(s_[p_] == '*' && peek(1) == '/')) {
      if (s_[p_] == '\n') ++at_.line;
      ++p_;
    }
    if (p_ >= s_.size()) throw Error(start, "unterminated comment");
    p_ += 2;
  }

  // Blanks, comments and line continuations, but not line ends.
  void skip_blanks() {
    while (p_ < s_.size()) {
      char c = s_[p_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++p_;
      } else if (c == '\\' && (peek(1) == '\n' || (peek(1) == '\r' && peek(2) == '\n'))) {
        p_ += peek(1) == '\n' ? 2 : 3;
        ++at_.line;
      } else if (c == '/' && peek(1) == '*') {
        skip_block_comment();
      } else if (c == '/' && peek(1) == '/') {
        while (p_ < s_.size() && s_[p_] != '\n') ++p_;
      } else {
        return;
      }
    }
  }

  Token token() {
    Token t;
    t.at = at_;
    char c = s_[p_];
    // The L or l prefix is dropped: wide and plain strings come out the same.
    if (c == '"' || ((c == 'L' || c == 'l') && peek(1) == '"')) {
      if (c != '"') ++p_;
      t.kind = Tok::String;
      t.str = string_literal();
      return t;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t b = p_;
      while (p_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_])) || s_[p_] == '_')) ++p_;
      t.kind = Tok::Ident;
      t.text = s_.substr(b, p_ - b);
      return t;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t b = p_;
      while (p_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_])))) ++p_;
      t.kind = Tok::Number;
      t.text = s_.substr(b, p_ - b);
      std::string digits = t.text;
      // Trailing L and U suffixes are stripped before conversion: "10UL" reads as 10.
      while (!digits.empty() && (std::toupper(static_cast<unsigned char>(digits.back())) == 'L' ||
                                 std::toupper(static_cast<unsigned char>(digits.back())) == 'U'))
        digits.pop_back();
      int base = 10;
      size_t from = 0;
      // Only 0x selects another base; a leading zero does not mean octal, so "010" reads as ten.
      if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) base = 16, from = 2;
      uint64_t v = 0;
      if (from >= digits.size() && base == 16) throw Error(t.at, "malformed number \"" + t.text + "\"");
      for (size_t i = from; i < digits.size(); ++i) {
        // Characters that are not hex digits get 99, which fails in either base, and hex letters
        // fail in base 10.
        int d = std::isdigit(static_cast<unsigned char>(digits[i])) ? digits[i] - '0'
                : std::isxdigit(static_cast<unsigned char>(digits[i]))
                    ? std::toupper(static_cast<unsigned char>(digits[i])) - 'A' + 10
                    : 99;
        if (d >= base) throw Error(t.at, "malformed number \"" + t.text + "\"");
        v = v * base + d;
        // Checking after every digit keeps v at most 0xFFFFFFFF before the next multiply, so the
        // 64-bit value cannot wrap; 4294967296 is rejected.
        if (v > 0xFFFFFFFFull) throw Error(t.at, "number \"" + t.text + "\" does not fit in 32 bits");
      }
      t.value = static_cast<int64_t>(v);
      return t;
    }
    // Two-character operators are tried first so "<=" becomes one token rather than "<" and "=".
    static const char* const two[] = {"&&", "||", "==", "!=", "<=", ">=", "<<", ">>"};
    for (const char* p : two) {
      if (c == p[0] && peek(1) == p[1]) {
        p_ += 2;
        t.kind = Tok::Punct;
        t.text = p;
        return t;
      }
    }
    if (std::strchr(",|&()+-*/~!<>={};:#%^?.", c)) {
      ++p_;
      t.kind = Tok::Punct;
      t.text = std::string(1, c);
      return t;
    }
    // Anything else stops the lexer, bytes of 0x80 and above outside strings included.
    throw Error(at_, std::string("unexpected character '") + c + "'");
  }

  // A "..." string; "" is a quote, backslash escapes as the Windows resource
  // compiler reads them. The text is UTF-8 in the script, UTF-16 in the result.
  std::u16string string_literal() {
    Where start = at_;
    ++p_;  // opening quote
    std::u16string out;
    for (;;) {
      // A string may not run past the end of its line.
      if (p_ >= s_.size() || s_[p_] == '\n') throw Error(start, "unterminated string");
      char c = s_[p_];
      if (c == '"') {
        if (peek(1) == '"') {
          out.push_back(u'"');
          p_ += 2;
          continue;
        }
        ++p_;
        return out;
      }
      if (c == '\\') {
        char e = peek(1);
        // Moves past the backslash and the escape character before the switch, which the
        // undefined-escape branch below relies on when it steps back one byte.
        p_ += 2;
        switch (e) {
          case 'n': out.push_back(u'\n'); break;
          case 't': out.push_back(u'\t'); break;
          case 'r': out.push_back(u'\r'); break;
          case 'a': out.push_back(u'\x08'); break;  // right-aligns menu text, as rc has it
          case 'b': out.push_back(u'\x08'); break;
          case '\\': out.push_back(u'\\'); break;
          case '"': out.push_back(u'"'); break;
          case '\'': out.push_back(u'\''); break;
          case 'x':
          case 'X': {
            uint32_t v = 0;
            int n = 0;
            // At most four hex digits are read, so "\x00411" gives U+0041 followed by a literal
            // '1'.
            while (n < 4 && std::isxdigit(static_cast<unsigned char>(peek(0)))) {
              char h = s_[p_++];
              v = v * 16 + (std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : std::toupper(h) - 'A' + 10);
              ++n;
            }
            if (n == 0) throw Error(at_, "\\x without hex digits");
            out.push_back(static_cast<char16_t>(v));
            break;
          }
          case '\n':
          case '\0': throw Error(start, "unterminated string");
          default:
            if (e >= '0' && e <= '7') {
              uint32_t v = e - '0';
              // An octal escape takes up to three digits: "\101" gives 65, which is 'A'.
              for (int n = 0; n < 2 && peek(0) >= '0' && peek(0) <= '7'; ++n) v = v * 8 + (s_[p_++] - '0');
              out.push_back(static_cast<char16_t>(v));
            } else {
              // Not an escape: both characters stay.
              out.push_back(u'\\');
              p_ -= 1;
            }
        }
        continue;
      }
      // Every other character is decoded from UTF-8 and stored as UTF-16.
      append_utf16(out, decode_utf8(s_, p_, at_));
    }
  }

  std::string s_;
  // Byte offset into s_; at_ holds the file and line given to each new token.
  size_t p_ = 0;
  Where at_;
  bool bol_ = true;
};

// ---- preprocessor ------------------------------------------------------------

Preprocessor::Preprocessor(const std::filesystem::path& script, const Options& options) : options_(options) {
  // The built-in names come first, as if the SDK's headers were included.
  sources_.push_back(Source{std::make_unique<Lexer>(kBuiltinDefinitions, "<built-in>"), true, 0});
  // The built-in text is read only for its directives, so only its macros survive; the lexer is
  // dropped afterwards.
  while (!sources_.empty()) {
    Lexer& lx = *sources_.back().lexer;
    if (lx.eof()) break;
    if (lx.bol() && lx.directive_ahead()) {
      Token hash;
      hash.at = lx.where();
      directive(lx, hash);
    } else {
      lx.skip_line();
    }
  }
  sources_.clear();
  // RC_INVOKED is set only after the built-in pass, so within the built-in text an #if on it sees
  // an undefined name and gets 0.
  macros_["RC_INVOKED"] = {Token{Tok::Number, "1", 1, {}, {}}};
  for (const auto& [name, value] : options.defines) {
    // Command-line values are lexed like a #define body; an empty value becomes "1", so -DX= also
    // defines X as 1.
    Lexer lx(value.empty() ? "1" : value, "<command line>");
    define(name, lx.line_tokens());
  }
  // An empty Where marks the top-level script, which include() opens only by its given path.
  include(script.string(), Where{});
}

Preprocessor::~Preprocessor() = default;

void Preprocessor::include(const std::string& include_name, const Where& at) {
  namespace fs = std::filesystem;
  std::string name = include_name;
  // Backslashes in include names become '/' so Windows-style paths resolve here.
  std::replace(name.begin(), name.end(), '\\', '/');
  fs::path found;
  std::vector<fs::path> candidates;
  if (at.file.empty()) {
    candidates.push_back(name);
  } else {
    // A nested include is looked up first beside the including file, then in each -I directory in
    // the order given.
    candidates.push_back(fs::path(at.file).parent_path() / name);
    for (const auto& dir : options_.include_dirs) candidates.push_back(dir / name);
  }
  for (const auto& c : candidates) {
    std::error_code ec;
    if (fs::is_regular_file(c, ec)) {
      found = c;
      break;
    }
  }
  if (found.empty()) {
    if (!at.file.empty() && is_system_header(fs::path(name).filename().string())) return;
    if (at.file.empty()) throw Error("cannot open " + include_name);
    throw Error(at, "cannot find include file \"" + include_name + "\"");
  }
  // More than 32 open sources is taken as runaway nesting.
  if (sources_.size() > 32) throw Error(at, "#include nested too deeply (a file includes itself?)");
  std::ifstream f(found, std::ios::binary);
  if (!f) throw Error(at, "cannot read \"" + found.string() + "\"");
  std::stringstream ss;
  ss << f.rdbuf();
  std::string ext = rtl::ascii_lower(found.extension().string());
  // Files with these extensions contribute only their directives; raw_next() skips their other
  // lines.
  bool header = ext == ".h" || ext == ".hh" || ext == ".hpp" || ext == ".c";
  // Each opened file is recorded by absolute path; the list becomes the depfile's prerequisites.
  inputs_.push_back(fs::absolute(found));
  // The condition depth recorded here stops #else and #endif in this file from closing a condition
  // opened in the file that includes it.
  sources_.push_back(Source{std::make_unique<Lexer>(ss.str(), found.string()), header, conds_.size()});
}

void Preprocessor::directive(Lexer& lx, const Token& hash) {
  std::optional<Token> name_tok = lx.next();
  if (!name_tok) return;  // "#" alone
  const Where at = name_tok->at;
  const std::string name = name_tok->text;
  if (name == "if" || name == "ifdef" || name == "ifndef") {
    // Inside an inactive region the condition is not evaluated at all, so errors in its expression
    // go unreported and every branch of it stays inactive.
    Cond c{active(), false, false, false, at};
    if (c.parent_active) {
      std::vector<Token> toks = lx.line_tokens();
      bool v;
      if (name == "if") {
        v = eval_condition(std::move(toks), at) != 0;
      } else {
        if (toks.size() != 1 || toks[0].kind != Tok::Ident) throw Error(at, "#" + name + " needs one name");
        v = macros_.count(toks[0].text) > 0;
        if (name == "ifndef") v = !v;
      }
      c.active = c.taken = v;
    }
    conds_.push_back(c);
    lx.skip_line();
    return;
  }
  if (name == "elif" || name == "else" || name == "endif") {
    size_t floor = sources_.empty() ? 0 : sources_.back().cond_depth;
    if (conds_.size() <= floor) throw Error(at, "#" + name + " without #if");
    Cond& c = conds_.back();
    if (name == "endif") {
      conds_.pop_back();
    } else if (name == "else") {
      if (c.seen_else) throw Error(at, "#else after #else");
      c.seen_else = true;
      // An #else is active only when its parent is and no earlier branch was taken: after "#if 1"
      // the #else part is skipped.
      c.active = c.parent_active && !c.taken;
      c.taken = true;
    } else {
      if (c.seen_else) throw Error(at, "#elif after #else");
      // Once a branch has been taken, later #elif expressions are not evaluated.
      if (c.parent_active && !c.taken) {
        c.active = eval_condition(lx.line_tokens(), at) != 0;
        c.taken = c.active;
      } else {
        c.active = false;
      }
    }
    lx.skip_line();
    return;
  }
  // In an inactive region every other directive is ignored, #error and #include included.
  if (!active()) {
    lx.skip_line();
    return;
  }
  if (name == "define") {
    std::optional<Token> id = lx.next();
    if (!id || id->kind != Tok::Ident) throw Error(at, "#define needs a name");
    // Only a '(' directly after the name means a function-like macro; "#define X (1)" has a blank,
    // so its body is "(1)".
    if (lx.peek_char() == '(') throw Error(at, "function-like macro \"" + id->text + "\" is not supported");
    define(id->text, lx.line_tokens());
  } else if (name == "undef") {
    std::vector<Token> toks = lx.line_tokens();
    if (toks.size() != 1 || toks[0].kind != Tok::Ident) throw Error(at, "#undef needs one name");
    macros_.erase(toks[0].text);
  } else if (name == "include") {
    std::string rest = lx.raw_line();
    lx.skip_line();
    // Quoted and angle forms are searched the same way; the name is the text between the opening
    // mark and its match, so <foo.h> gives foo.h.
    size_t b = rest.find_first_of("\"<");
    char close = b == std::string::npos ? 0 : (rest[b] == '"' ? '"' : '>');
    size_t e = b == std::string::npos ? b : rest.find(close, b + 1);
    if (e == std::string::npos) throw Error(at, "#include needs \"file\" or <file>");
    include(rest.substr(b + 1, e - b - 1), at);
    // Returns directly because the line has already been finished above.
    return;
  } else if (name == "pragma") {
    std::string rest = lx.raw_line();
    std::string compact;
    // Blanks are removed so "code_page( 65001 )" is matched as well.
    for (char ch : rest)
      if (!std::isspace(static_cast<unsigned char>(ch))) compact += ch;
    if (compact.rfind("code_page(", 0) == 0) {
      if (compact != "code_page(65001)" && compact != "code_page(DEFAULT)")
        throw Error(at, "only #pragma code_page(65001) is supported (scripts are UTF-8)");
    }
    // Other pragmas do not concern resources.
  } else if (name == "error") {
    throw Error(at, "#error" + lx.raw_line());
  } else if (name == "line" || name == "warning") {
    // nothing to do
  } else {
    throw Error(at, "unknown directive #" + name);
  }
  lx.skip_line();
}

void Preprocessor::expand(const Token& t, std::vector<Token>& out, std::set<std::string>& busy, int depth) {
  auto m = t.kind == Tok::Ident ? macros_.find(t.text) : macros_.end();
  // Non-identifiers, undefined names and names already being expanded pass through unchanged, so
  // "#define A A+1" turns A into A+1 once.
  if (m == macros_.end() || busy.count(t.text)) {
    out.push_back(t);
    return;
  }
  // The depth limit stops long chains of macros defined through one another.
  if (depth > 64) throw Error(t.at, "macro \"" + t.text + "\" expands too deeply");
  busy.insert(t.text);
  for (Token b : m->second) {
    b.at = t.at;  // errors point at the use
    expand(b, out, busy, depth + 1);
  }
  // The name is released again so later uses expand in full: with "#define B A A", both copies of
  // A are expanded.
  busy.erase(t.text);
}

Token Preprocessor::raw_next() {
  for (;;) {
    if (sources_.empty()) return Token{};
    Source& s = sources_.back();
    Lexer& lx = *s.lexer;
    if (lx.eof()) {
      // Each file must close the conditions it opened; the error points at the unclosed #if.
      if (conds_.size() > s.cond_depth) throw Error(conds_.back().at, "#if without #endif");
      Where end = lx.where();
      sources_.pop_back();
      // The End token carries the end position of the top-level script; once no sources remain,
      // every later call returns a plain End.
      if (sources_.empty()) {
        Token t;
        t.at = end;
        return t;
      }
      continue;
    }
    if (lx.bol()) {
      if (lx.directive_ahead()) {
        Token hash;
        hash.at = lx.where();
        directive(lx, hash);
        continue;
      }
      // An inactive line or a line in a header file is dropped whole, without being tokenised.
      if (!active() || s.header) {
        lx.skip_line();
        continue;
      }
    }
    std::optional<Token> t = lx.next();
    if (!t) continue;
    if (!active() || s.header) {
      lx.skip_line();
      continue;
    }
    return *t;
  }
}

Token Preprocessor::next() {
  // Each raw token is expanded in full into pending_, which is then served in order; a macro with
  // an empty body adds nothing, and the loop reads on.
  while (pending_.empty()) {
    Token t = raw_next();
    if (t.kind == Tok::End) return t;
    std::vector<Token> out;
    std::set<std::string> busy;
    expand(t, out, busy, 0);
    for (auto& o : out) pending_.push_back(std::move(o));
  }
  Token t = std::move(pending_.front());
  pending_.pop_front();
  return t;
}

namespace {
// Feeds a fixed token list to the expression grammar; past the end it keeps returning an End token
// placed at the directive.
class VectorReader : public ExprReader {
 public:
  explicit VectorReader(std::vector<Token> toks, Where end) : toks_(std::move(toks)) {
    end_.at = end;
  }
  const Token& peek() override { return i_ < toks_.size() ? toks_[i_] : end_; }
  Token take() override { return i_ < toks_.size() ? toks_[i_++] : end_; }
  int64_t identifier(const Token&) override { return 0; }  // undefined names are 0 in #if
  bool done() const { return i_ >= toks_.size(); }

 private:
  std::vector<Token> toks_;
  size_t i_ = 0;
  Token end_;
};
}  // namespace

int64_t Preprocessor::eval_condition(std::vector<Token> toks, const Where& at) {
  // `defined X` and `defined(X)` first, then macros, then the arithmetic.
  std::vector<Token> resolved;
  for (size_t i = 0; i < toks.size(); ++i) {
    // defined is resolved before macro expansion so the tested name is not replaced: defined(FOO)
    // is 1 even when FOO is 0.
    if (toks[i].kind == Tok::Ident && toks[i].text == "defined") {
      bool paren = i + 1 < toks.size() && is_punct(toks[i + 1], "(");
      size_t n = i + (paren ? 2 : 1);
      if (n >= toks.size() || toks[n].kind != Tok::Ident) throw Error(at, "defined needs a name");
      if (paren && (n + 1 >= toks.size() || !is_punct(toks[n + 1], ")"))) throw Error(at, "defined( needs )");
      Token v{Tok::Number, "", macros_.count(toks[n].text) ? 1 : 0, {}, at};
      resolved.push_back(v);
      // Moves i to the last token used, either the name or the closing parenthesis.
      i = n + (paren ? 1 : 0);
      continue;
    }
    std::set<std::string> busy;
    expand(toks[i], resolved, busy, 0);
  }
  // An expression that expands to nothing, as with an empty macro, is an error.
  if (resolved.empty()) throw Error(at, "#if needs an expression");
  VectorReader r(std::move(resolved), at);
  int64_t v = r.expression();
  // Tokens left after a full expression, as in "1 2", are rejected.
  if (!r.done()) throw Error(at, "unexpected \"" + r.peek().text + "\" in #if expression");
  return v;
}

// ---- expressions ---------------------------------------------------------------

int64_t ExprReader::expression() { return logical_or(); }

int64_t ExprReader::logical_or() {
  // Both sides are always evaluated, with no short-circuit, and the result is always 0 or 1.
  int64_t v = logical_and();
  while (is_punct(peek(), "||")) {
    take();
    int64_t r = logical_and();
    v = (v || r) ? 1 : 0;
  }
  return v;
}
int64_t ExprReader::logical_and() {
  int64_t v = comparison();
  while (is_punct(peek(), "&&")) {
    take();
    int64_t r = comparison();
    v = (v && r) ? 1 : 0;
  }
  return v;
}
// Comparison binds more loosely than | and & here, so "A | B == C" reads as (A|B) == C; chains run
// left to right, so 3 > 2 > 1 gives (1) > 1, which is 0.
int64_t ExprReader::comparison() {
  int64_t v = bit_or();
  for (;;) {
    const Token& t = peek();
    if (t.kind != Tok::Punct) return v;
    std::string op = t.text;
    if (op != "==" && op != "!=" && op != "<" && op != ">" && op != "<=" && op != ">=") return v;
    take();
    int64_t r = bit_or();
    v = op == "==" ? v == r : op == "!=" ? v != r : op == "<" ? v < r : op == ">" ? v > r : op == "<=" ? v <= r : v >= r;
  }
}
int64_t ExprReader::bit_or() {
  int64_t v = bit_and();
  while (is_punct(peek(), "|")) {
    take();
    v |= bit_and();
  }
  return v;
}
int64_t ExprReader::bit_and() {
  int64_t v = additive();
  while (is_punct(peek(), "&")) {
    take();
    v &= additive();
  }
  return v;
}
int64_t ExprReader::additive() {
  int64_t v = multiplicative();
  for (;;) {
    if (is_punct(peek(), "+")) {
      take();
      v += multiplicative();
    } else if (is_punct(peek(), "-")) {
      take();
      v -= multiplicative();
    } else {
      return v;
    }
  }
}
int64_t ExprReader::multiplicative() {
  int64_t v = unary();
  for (;;) {
    if (is_punct(peek(), "*")) {
      take();
      v *= unary();
    } else if (is_punct(peek(), "/") || is_punct(peek(), "%")) {
      Token op = take();
      int64_t r = unary();
      // A zero divisor is an error even on the right of an || whose left side is true.
      if (r == 0) throw Error(op.at, "division by zero");
      v = op.text == "/" ? v / r : v % r;
    } else {
      return v;
    }
  }
}
int64_t ExprReader::unary() {
  Token t = take();
  if (is_punct(t, "-")) return -unary();
  if (is_punct(t, "+")) return unary();
  // ~ works on the low 32 bits and yields a non-negative value: ~0 is 4294967295, not -1.
  if (is_punct(t, "~")) return static_cast<int64_t>(~static_cast<uint32_t>(unary()));
  if (is_punct(t, "!")) return unary() == 0 ? 1 : 0;
  if (is_punct(t, "(")) {
    int64_t v = expression();
    Token c = take();
    if (!is_punct(c, ")")) throw Error(c.at, "expected \")\"");
    return v;
  }
  if (t.kind == Tok::Number) return t.value;
  if (t.kind == Tok::Ident) return identifier(t);
  // Reached when an expression is cut off by the end of the input, such as the end of an #if line.
  if (t.kind == Tok::End) throw Error(t.at, "expression expected at the end of the script");
  throw Error(t.at, "expected a number, found " + (t.kind == Tok::String ? std::string("a string") : "\"" + t.text + "\""));
}

}  // namespace rc
