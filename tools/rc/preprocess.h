// The script's tokens after the small C preprocessor that resource scripts
// use: #include of id headers, object-like #define/#undef, #if/#ifdef/#ifndef/
// #elif/#else/#endif, #pragma code_page(65001), comments.
#pragma once
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rc.h"

namespace rc {

enum class Tok { End, Ident, Number, String, Punct };

struct Token {
  Tok kind = Tok::End;
  std::string text;       // identifier, punctuator, or the number as written
  int64_t value = 0;      // numbers
  std::u16string str;     // strings, escapes resolved
  Where at;
};

class Lexer;

class Preprocessor {
 public:
  Preprocessor(const std::filesystem::path& script, const Options& options);
  ~Preprocessor();

  // The next token of the script with macros expanded; Tok::End at the end.
  Token next();
  const std::vector<std::filesystem::path>& inputs() const { return inputs_; }
  // A name's macro body (for the parser: is this identifier defined?).
  bool defined(const std::string& name) const { return macros_.count(name) > 0; }

 private:
  struct Cond {
    bool parent_active;  // the enclosing region is being compiled
    bool taken;          // some branch of this #if was chosen already
    bool active;         // the current branch is being compiled
    bool seen_else;
    Where at;
  };
  struct Source {
    std::unique_ptr<Lexer> lexer;
    bool header;  // a .h file: only its directives count
    size_t cond_depth;
  };

  Token raw_next();  // before macro expansion
  void directive(Lexer& lx, const Token& hash);
  void include(const std::string& include_name, const Where& at);
  bool active() const { return conds_.empty() || conds_.back().active; }
  int64_t eval_condition(std::vector<Token> toks, const Where& at);
  void expand(const Token& t, std::vector<Token>& out, std::set<std::string>& busy, int depth);
  void define(const std::string& name, std::vector<Token> body) { macros_[name] = std::move(body); }

  const Options& options_;
  std::vector<Source> sources_;
  std::vector<Cond> conds_;
  std::map<std::string, std::vector<Token>> macros_;
  std::deque<Token> pending_;  // expansion results not yet handed out
  std::vector<std::filesystem::path> inputs_;
};

// Integer expressions as resource scripts write them: | & + - * / ~ ! unary -,
// parentheses, comparisons and && || (for #if). `resolve` gives an
// identifier's value or throws.
class ExprReader {
 public:
  virtual ~ExprReader() = default;
  virtual const Token& peek() = 0;
  virtual Token take() = 0;
  virtual int64_t identifier(const Token& t) = 0;

  int64_t expression();  // full expression, lowest precedence first

 protected:
  int64_t logical_or();
  int64_t logical_and();
  int64_t comparison();
  int64_t bit_or();
  int64_t bit_and();
  int64_t additive();
  int64_t multiplicative();
  int64_t unary();
};

bool is_punct(const Token& t, const char* p);
// Case-insensitive keyword test (resource script keywords ignore case).
bool is_keyword(const Token& t, const char* kw);

}  // namespace rc
