/*
 * Turns the text of a batch into a list of statements by recursive descent over the tokenizer's
 * output. Run takes one statement after another, Statement picks a branch by the leading word, and
 * Backup and Call read the longer forms. They all share one position in the token list, which only
 * moves forward. An error is thrown out of the whole parse, so a caller gets either the complete
 * list or nothing.
 */
#include "TsqlBatch.h"

#include <array>
#include <cstddef>

#include "AsciiCase.h"
#include "TsqlTokenizer.h"

namespace torvane::standin {
namespace {

// Besides ";", these words end a statement, so no separator is needed: "SET NOCOUNT ON USE db"
// gives a SetOption and then a UseDatabase. A new kind of statement needs its word here as well as
// a branch in Statement.
constexpr std::array<std::string_view, 5> kStatementStarts{"BACKUP", "EXEC", "EXECUTE", "USE",
                                                           "SET"};

// Options of BACKUP DATABASE that SQL Server accepts; only INIT and FORMAT change the result.
constexpr std::array<std::string_view, 27> kBackupOptions{"INIT",
                                                          "NOINIT",
                                                          "FORMAT",
                                                          "NOFORMAT",
                                                          "SKIP",
                                                          "NOSKIP",
                                                          "COPY_ONLY",
                                                          "COMPRESSION",
                                                          "NO_COMPRESSION",
                                                          "CHECKSUM",
                                                          "NO_CHECKSUM",
                                                          "STATS",
                                                          "NAME",
                                                          "DESCRIPTION",
                                                          "MEDIANAME",
                                                          "MEDIADESCRIPTION",
                                                          "EXPIREDATE",
                                                          "RETAINDAYS",
                                                          "BUFFERCOUNT",
                                                          "BLOCKSIZE",
                                                          "MAXTRANSFERSIZE",
                                                          "CONTINUE_AFTER_ERROR",
                                                          "STOP_ON_ERROR",
                                                          "REWIND",
                                                          "NOREWIND",
                                                          "UNLOAD",
                                                          "NOUNLOAD"};

// Words that start other statements; none of them can name a procedure called without EXEC.
constexpr std::array<std::string_view, 24> kReservedWords{
    "ALTER",  "BEGIN",  "COMMIT",   "CREATE", "DBCC",     "DECLARE", "DELETE", "DROP",
    "END",    "GOTO",   "GRANT",    "IF",     "INSERT",   "MERGE",   "PRINT",  "RESTORE",
    "RETURN", "REVOKE", "ROLLBACK", "SELECT", "TRUNCATE", "UPDATE",  "WHILE",  "WITH"};

class Parser {
 public:
  explicit Parser(std::vector<TsqlToken> tokens) : tokens_(std::move(tokens)) {}

  // Each call to Statement consumes at least one token or throws, so the loop ends. Semicolons add
  // nothing to the list, so in "; sp_databases" the name still counts as the first statement and
  // needs no EXEC.
  std::vector<TsqlStatement> Run() {
    std::vector<TsqlStatement> statements;
    while (!AtEnd()) {
      if (Peek().IsSymbol(";")) {
        ++pos_;
        continue;
      }
      statements.push_back(Statement(statements.empty()));
    }
    return statements;
  }

 private:
  // Not changed after construction, so references returned by Peek and Expect stay valid while
  // pos_ moves on.
  std::vector<TsqlToken> tokens_;
  std::size_t pos_ = 0;

  bool AtEnd() const { return pos_ >= tokens_.size(); }
  // Must not be called at the end of the tokens; callers test AtEnd first.
  const TsqlToken& Peek() const { return tokens_[pos_]; }

  bool AtStatementEnd() const {
    if (AtEnd() || Peek().IsSymbol(";")) {
      return true;
    }
    for (const auto keyword : kStatementStarts) {
      if (Peek().IsKeyword(keyword)) {
        return true;
      }
    }
    return false;
  }

  // SQL Server names the token where parsing stopped, or the last one at the end of the text.
  [[noreturn]] void SyntaxError() const {
    // There is a last token to name, because parsing a statement starts only when at least one
    // token exists.
    const std::string& near = AtEnd() ? tokens_.back().text : Peek().text;
    throw TsqlSyntaxError(102, "Incorrect syntax near '" + near + "'.");
  }

  // Consumes the current token if the caller's test held, and otherwise reports it. The test is
  // evaluated before the call, so it needs its own AtEnd guard ahead of Peek. The check in here
  // only keeps the token access within bounds.
  const TsqlToken& Expect(bool ok) {
    if (AtEnd() || !ok) {
      SyntaxError();
    }
    return tokens_[pos_++];
  }

  void ExpectKeyword(std::string_view keyword) { Expect(!AtEnd() && Peek().IsKeyword(keyword)); }

  TsqlStatement Statement(bool first) {
    const TsqlToken& head = Peek();
    if (head.IsKeyword("BACKUP")) {
      ++pos_;
      return Backup();
    }
    if (head.IsKeyword("EXEC") || head.IsKeyword("EXECUTE")) {
      ++pos_;
      // Takes the form "EXEC @rc = name", whose return variable is dropped. A variable without "="
      // after it is a syntax error, so "EXEC @p" fails near '@p'.
      if (!AtEnd() && Peek().kind == TsqlTokenKind::Variable) {
        ++pos_;
        Expect(!AtEnd() && Peek().IsSymbol("="));
      }
      return Call();
    }
    if (head.IsKeyword("USE")) {
      ++pos_;
      const TsqlToken& name = Expect(!AtEnd() && Peek().IsIdentifier());
      return UseDatabase{name.value};
    }
    if (head.IsKeyword("SET")) {
      ++pos_;
      // One word must follow SET; whatever comes after it is skipped unread up to the end of the
      // statement.
      Expect(!AtEnd() && Peek().kind == TsqlTokenKind::Word);
      while (!AtStatementEnd()) {
        ++pos_;
      }
      return SetOption{};
    }
    // A procedure may be called without EXEC only as the first statement of a batch.
    if (first && head.IsIdentifier() && !IsReserved(head)) {
      return Call();
    }
    // Reached by unsupported statements and by stray words: in "USE db foo" the name foo is not
    // first in the batch, so the error is near 'foo'.
    SyntaxError();
  }

  // Reads a dotted name, then skips the arguments. Two dots in a row leave an empty part:
  // "master..sp_databases" gives "master", "" and "sp_databases". The last part always comes from
  // an identifier token, so a name that ends in a dot is an error.
  TsqlStatement Call() {
    std::vector<std::string> parts;
    parts.push_back(Expect(!AtEnd() && Peek().IsIdentifier()).value);
    while (!AtEnd() && Peek().IsSymbol(".")) {
      ++pos_;
      if (!AtEnd() && Peek().IsSymbol(".")) {
        parts.emplace_back();
        continue;
      }
      parts.push_back(Expect(!AtEnd() && Peek().IsIdentifier()).value);
    }
    // Arguments are not evaluated; they only have to end where the statement ends.
    while (!AtStatementEnd()) {
      ++pos_;
    }
    if (IsSpDatabases(parts)) {
      return SpDatabasesCall{};
    }
    std::string name;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      name += (i == 0 ? "" : ".") + parts[i];
    }
    return ProcedureCall{name};
  }

  // Accepts up to three parts, read from the right: procedure, schema, database. An empty schema,
  // as in "master..sp_databases", passes like dbo or sys. Another database or a fourth part makes
  // it an ordinary ProcedureCall.
  static bool IsSpDatabases(const std::vector<std::string>& parts) {
    if (parts.size() > 3 || !EqualsIgnoringAsciiCase(parts.back(), "sp_databases")) {
      return false;
    }
    if (parts.size() >= 2) {
      const std::string& schema = parts[parts.size() - 2];
      if (!schema.empty() && !EqualsIgnoringAsciiCase(schema, "dbo") &&
          !EqualsIgnoringAsciiCase(schema, "sys")) {
        return false;
      }
    }
    return parts.size() < 3 || parts[0].empty() || EqualsIgnoringAsciiCase(parts[0], "master");
  }

  TsqlStatement Backup() {
    ExpectKeyword("DATABASE");
    BackupDatabase backup;
    backup.database = Expect(!AtEnd() && Peek().IsIdentifier()).value;
    ExpectKeyword("TO");
    ExpectKeyword("DISK");
    Expect(!AtEnd() && Peek().IsSymbol("="));
    // Only a literal is taken as the path; "DISK = @p" is a syntax error near '@p'.
    backup.path = Expect(!AtEnd() && Peek().IsStringLiteral()).value;
    if (!AtEnd() && Peek().IsKeyword("WITH")) {
      ++pos_;
      bool init = false;
      bool format = false;
      while (true) {
        const TsqlToken& option = Expect(!AtEnd() && IsBackupOption(Peek()));
        if (option.IsKeyword("INIT") || option.IsKeyword("NOINIT")) {
          // The last of INIT and NOINIT wins, while FORMAT stays set once seen. "WITH INIT,
          // NOINIT" therefore appends, and "WITH FORMAT, NOINIT" overwrites.
          init = option.IsKeyword("INIT");
        } else if (option.IsKeyword("FORMAT")) {
          format = true;
        }
        // A value, as in "STATS = 10", is checked for its kind and then dropped.
        if (!AtEnd() && Peek().IsSymbol("=")) {
          ++pos_;
          Expect(!AtEnd() && (Peek().IsStringLiteral() || Peek().kind == TsqlTokenKind::Number ||
                              Peek().kind == TsqlTokenKind::Variable));
        }
        if (AtEnd() || !Peek().IsSymbol(",")) {
          break;
        }
        ++pos_;
      }
      // FORMAT writes a new media header, which always starts the file afresh.
      backup.overwrite = init || format;
    }
    // Catches leftovers after the path or the options: "WITH INIT foo" fails near 'foo' instead of
    // passing foo to the next statement.
    if (!AtStatementEnd()) {
      SyntaxError();
    }
    return backup;
  }

  // Matches bare words only, so the delimited name [SELECT] can still be called as a procedure.
  static bool IsReserved(const TsqlToken& token) {
    for (const auto word : kReservedWords) {
      if (token.IsKeyword(word)) {
        return true;
      }
    }
    return false;
  }

  static bool IsBackupOption(const TsqlToken& token) {
    for (const auto option : kBackupOptions) {
      if (token.IsKeyword(option)) {
        return true;
      }
    }
    return false;
  }
};

}  // namespace

// The whole text is tokenized before parsing starts, so "SELECT 'x" raises the unclosed quote
// (105) and not the syntax error at SELECT (102). Text with only blanks, comments or semicolons
// gives an empty list.
std::vector<TsqlStatement> ParseBatch(std::string_view sql) {
  return Parser(TokenizeTsql(sql)).Run();
}

}  // namespace torvane::standin
