/*
 * Cuts T-SQL text into tokens in a single forward pass. Run alternates between skipping blanks and
 * comments and reading one token, and both steps move the same position. NextToken chooses the
 * kind from the first one or two bytes, then leaves the position just past the token, where Make
 * cuts out the text as written. Tokens hold their own copies of the text, so they may outlive the
 * input.
 */
#include "TsqlTokenizer.h"

#include <array>
#include <cctype>

#include "AsciiCase.h"

namespace torvane::standin {
namespace {

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsHighByte(char c) {
  // The cast matters where char is signed: there, bytes from 0x80 up are negative and the
  // comparison would fail.
  return static_cast<unsigned char>(c) >= 0x80;
}
bool IsNameStart(char c) {
  return IsAsciiLetter(c) || c == '_' || c == '#' || IsHighByte(c);
}
bool IsNamePart(char c) {
  return IsNameStart(c) || IsDigit(c) || c == '@' || c == '$';
}
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// SQL Server names the unclosed text in its message, cut to keep the message short.
[[noreturn]] void Unclosed(std::string_view rest) {
  constexpr std::size_t kShown = 128;
  throw TsqlSyntaxError(105, "Unclosed quotation mark after the character string '" +
                                 std::string(rest.substr(0, kShown)) + "'.");
}

class Scanner {
 public:
  explicit Scanner(std::string_view sql) : sql_(sql) {}

  std::vector<TsqlToken> Run() {
    std::vector<TsqlToken> tokens;
    while (SkipBlanksAndComments()) {
      tokens.push_back(NextToken());
    }
    return tokens;
  }

 private:
  std::string_view sql_;
  std::size_t pos_ = 0;

  // Gives '\0' past the end, so looking one or two bytes ahead needs no bounds check.
  char At(std::size_t i) const { return i < sql_.size() ? sql_[i] : '\0'; }

  // Returns true with pos_ on the first byte of a token, which NextToken relies on, and false at
  // the end of the text.
  bool SkipBlanksAndComments() {
    while (pos_ < sql_.size()) {
      const char c = sql_[pos_];
      if (IsBlank(c)) {
        ++pos_;
      } else if (c == '-' && At(pos_ + 1) == '-') {
        const std::size_t end = sql_.find('\n', pos_);
        pos_ = end == std::string_view::npos ? sql_.size() : end + 1;
      } else if (c == '/' && At(pos_ + 1) == '*') {
        SkipBlockComment();
      } else {
        return true;
      }
    }
    return false;
  }

  void SkipBlockComment() {
    int depth = 0;
    while (pos_ < sql_.size()) {
      if (sql_[pos_] == '/' && At(pos_ + 1) == '*') {
        ++depth;
        pos_ += 2;
      } else if (sql_[pos_] == '*' && At(pos_ + 1) == '/') {
        pos_ += 2;
        if (--depth == 0) {
          return;
        }
      } else {
        ++pos_;
      }
    }
    throw TsqlSyntaxError(113, "Missing end comment mark '*/'.");
  }

  // The text runs from start up to pos_, so call this only once pos_ is past the whole token.
  TsqlToken Make(TsqlTokenKind kind, std::size_t start, std::string value) {
    return TsqlToken{kind, std::string(sql_.substr(start, pos_ - start)), std::move(value), start};
  }

  TsqlToken Plain(TsqlTokenKind kind, std::size_t start) {
    return Make(kind, start, std::string(sql_.substr(start, pos_ - start)));
  }

  // Reads up to the closing quote; a doubled quote stands for one.
  std::string Quoted(char close) {
    const std::size_t contentStart = pos_;
    std::string value;
    while (true) {
      if (pos_ >= sql_.size()) {
        Unclosed(sql_.substr(contentStart));
      }
      const char c = sql_[pos_++];
      if (c == close) {
        if (At(pos_) == close) {
          value.push_back(close);
          ++pos_;
          continue;
        }
        return value;
      }
      value.push_back(c);
    }
  }

  TsqlToken NextToken() {
    const std::size_t start = pos_;
    const char c = sql_[pos_];
    // Has to come before the test for names, or N would become a word of its own and the rest a
    // plain string.
    if ((c == 'N' || c == 'n') && At(pos_ + 1) == '\'') {
      pos_ += 2;
      std::string value = Quoted('\'');
      return Make(TsqlTokenKind::NationalString, start, std::move(value));
    }
    if (c == '\'') {
      ++pos_;
      std::string value = Quoted('\'');
      return Make(TsqlTokenKind::String, start, std::move(value));
    }
    if (c == '[') {
      ++pos_;
      std::string value = Quoted(']');
      return Make(TsqlTokenKind::DelimitedIdentifier, start, std::move(value));
    }
    if (c == '"') {
      ++pos_;
      std::string value = Quoted('"');
      return Make(TsqlTokenKind::DelimitedIdentifier, start, std::move(value));
    }
    if (c == '@') {
      ++pos_;
      // "@" is also a name part, so @@ROWCOUNT is read as one variable.
      while (pos_ < sql_.size() && IsNamePart(sql_[pos_])) {
        ++pos_;
      }
      return Plain(TsqlTokenKind::Variable, start);
    }
    if (IsNameStart(c)) {
      while (pos_ < sql_.size() && IsNamePart(sql_[pos_])) {
        ++pos_;
      }
      return Plain(TsqlTokenKind::Word, start);
    }
    // A dot starts a number only before a digit: ".5" is a number, while the dot in "dbo.name" is
    // a symbol.
    if (IsDigit(c) || (c == '.' && IsDigit(At(pos_ + 1)))) {
      ScanNumber();
      return Plain(TsqlTokenKind::Number, start);
    }
    static constexpr std::array<std::string_view, 6> kTwoCharSymbols{">=", "<=", "<>",
                                                                     "!=", "!<", "!>"};
    // Pairs are tried before single bytes, so "<=" is not split. At the last byte substr yields
    // one character, which matches no pair.
    for (const auto symbol : kTwoCharSymbols) {
      if (sql_.substr(pos_, 2) == symbol) {
        pos_ += 2;
        return Plain(TsqlTokenKind::Symbol, start);
      }
    }
    // One symbol per byte; a stray high byte never lands here, since it counts as a letter.
    ++pos_;
    return Plain(TsqlTokenKind::Symbol, start);
  }

  void ScanNumber() {
    if (sql_[pos_] == '0' && (At(pos_ + 1) == 'x' || At(pos_ + 1) == 'X')) {
      pos_ += 2;
      while (pos_ < sql_.size() && std::isxdigit(static_cast<unsigned char>(sql_[pos_])) != 0) {
        ++pos_;
      }
      return;
    }
    while (pos_ < sql_.size() && (IsDigit(sql_[pos_]) || sql_[pos_] == '.')) {
      ++pos_;
    }
    // The exponent is taken only if a digit follows, so "1e" gives the number 1 and the word e.
    // The step of two covers "e" with a digit or with a sign: in "1.5e-3" it passes "e-" and the
    // loop takes the 3.
    if ((At(pos_) == 'e' || At(pos_) == 'E') &&
        (IsDigit(At(pos_ + 1)) ||
         ((At(pos_ + 1) == '+' || At(pos_ + 1) == '-') && IsDigit(At(pos_ + 2))))) {
      pos_ += 2;
      while (pos_ < sql_.size() && IsDigit(sql_[pos_])) {
        ++pos_;
      }
    }
  }
};

}  // namespace

// A delimited name is never a keyword, so [BACKUP] stays a plain identifier.
bool TsqlToken::IsKeyword(std::string_view keyword) const {
  return kind == TsqlTokenKind::Word && EqualsIgnoringAsciiCase(text, keyword);
}

std::vector<TsqlToken> TokenizeTsql(std::string_view sql) {
  return Scanner(sql).Run();
}

}  // namespace torvane::standin
