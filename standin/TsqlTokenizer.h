#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::standin {

enum class TsqlTokenKind {
  Word,                 // keyword or regular identifier: BACKUP, sp_databases, dbo
  DelimitedIdentifier,  // [name] with "]]" for "]", or "name" with "\"\"" for "\""
  String,               // 'text' with "''" for "'"
  NationalString,       // N'text'
  Number,
  Variable,  // @name, @@name
  Symbol,    // punctuation and operators: ; , . = ( ) < >= ...
};

struct TsqlToken {
  TsqlTokenKind kind = TsqlTokenKind::Word;
  std::string text;   // exactly as written, quotes included
  std::string value;  // identifier or string with its quoting undone; the text otherwise
  std::size_t offset = 0;

  // A Word equal to the keyword, ignoring ASCII letter case.
  bool IsKeyword(std::string_view keyword) const;
  bool IsSymbol(std::string_view symbol) const {
    return kind == TsqlTokenKind::Symbol && text == symbol;
  }
  // A name, bare or delimited.
  bool IsIdentifier() const {
    return kind == TsqlTokenKind::Word || kind == TsqlTokenKind::DelimitedIdentifier;
  }
  bool IsStringLiteral() const {
    return kind == TsqlTokenKind::String || kind == TsqlTokenKind::NationalString;
  }
};

// A batch that cannot be split into tokens, with SQL Server's number and wording.
class TsqlSyntaxError : public std::runtime_error {
 public:
  TsqlSyntaxError(int number, const std::string& message)
      : std::runtime_error(message), number_(number) {}
  int number() const noexcept { return number_; }

 private:
  int number_;
};

// Splits UTF-8 T-SQL text into tokens, dropping blanks and both comment forms (block
// comments nest, as in T-SQL). Bytes from 0x80 up count as letters, so names in any script
// stay whole. Raises TsqlSyntaxError for an unclosed quote, identifier or comment.
std::vector<TsqlToken> TokenizeTsql(std::string_view sql);

}  // namespace torvane::standin
