/*
 * Turns the text of a T-SQL batch into a list of typed statements with a hand-written
 * recursive-descent parser. ParseBatch tokenizes the whole text first, then a Parser walks the
 * tokens with one shared cursor, pos_, which moves forward except for a single step back in
 * Select. Run calls Statement until the tokens run out, and Statement picks a branch by the
 * leading word. Unexpected input ends in SyntaxError, which throws, so a caller gets either the
 * complete list or no statements at all.
 */
#include "TsqlBatch.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "AsciiCase.h"
#include "TsqlTokenizer.h"

namespace torvane::standin {
namespace {

// Words that end the statement before them when no ";" does, so "SET TEXTSIZE 4096 SET ANSI_NULLS
// ON" gives two statements. A statement word that Statement learns to handle has to be added here
// too, or it will be swallowed as an argument or rejected as trailing text.
constexpr std::array<std::string_view, 7> kStatementStarts{"BACKUP", "EXEC",    "EXECUTE", "USE",
                                                           "SET",    "RESTORE", "SELECT"};

// Options of RESTORE VERIFYONLY and HEADERONLY; only FILE and CHECKSUM change the result.
constexpr std::array<std::string_view, 13> kRestoreOptions{
    "FILE",          "CHECKSUM", "NO_CHECKSUM", "STATS",
    "LOADHISTORY",   "NOUNLOAD", "UNLOAD",      "CONTINUE_AFTER_ERROR",
    "STOP_ON_ERROR", "REWIND",   "NOREWIND",    "MEDIANAME",
    "PASSWORD"};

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

// Holds the tokens and the cursor for one batch. Statement methods are entered with their leading
// keyword already consumed, except Call, which starts on the first part of the name. They return
// with the cursor at the end of the statement, leaving any ";" for Run.
class Parser {
 public:
  explicit Parser(std::vector<TsqlToken> tokens) : tokens_(std::move(tokens)) {}

  std::vector<TsqlStatement> Run() {
    std::vector<TsqlStatement> statements;
    while (!AtEnd()) {
      if (Peek().IsSymbol(";")) {
        ++pos_;
        continue;
      }
      // The flag tells Statement whether it parses the first statement. Because it looks at the
      // results and not at pos_, "; sp_databases" still counts as first. Statement consumes at
      // least one token or throws, so this loop ends.
      statements.push_back(Statement(statements.empty()));
    }
    return statements;
  }

 private:
  // Not changed after construction, so the token references held across pos_ changes stay valid.
  // The tokens die with the parser, so statements copy the strings they keep.
  std::vector<TsqlToken> tokens_;
  std::size_t pos_ = 0;

  bool AtEnd() const { return pos_ >= tokens_.size(); }
  // The caller must rule out AtEnd() first, since the index is not checked.
  const TsqlToken& Peek() const { return tokens_[pos_]; }

  bool AtStatementEnd() const {
    if (AtEnd() || Peek().IsSymbol(";")) {
      return true;
    }
    for (const auto keyword : kStatementStarts) {
      // Matches bare words only: an argument written [USE] or 'USE' does not end the statement.
      if (Peek().IsKeyword(keyword)) {
        return true;
      }
    }
    return false;
  }

  // SQL Server names the token where parsing stopped, or the last one at the end of the text.
  [[noreturn]] void SyntaxError() const {
    // Uses the text as written, so the string 'y' is reported as near ''y'' with its own quotes.
    // At the end it needs at least one token, which holds because Run starts a statement only when
    // there is one.
    const std::string& near = AtEnd() ? tokens_.back().text : Peek().text;
    throw TsqlSyntaxError(102, "Incorrect syntax near '" + near + "'.");
  }

  // Consumes the current token if the caller's test passed, and otherwise throws with the cursor
  // still on it, so that the error names it. The argument is evaluated before the AtEnd() check in
  // here, so a test that uses Peek() needs its own !AtEnd() in front.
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
    if (head.IsKeyword("RESTORE")) {
      ++pos_;
      return Restore();
    }
    if (head.IsKeyword("SELECT")) {
      ++pos_;
      return Select();
    }
    if (head.IsKeyword("EXEC") || head.IsKeyword("EXECUTE")) {
      ++pos_;
      // In "EXEC @rc = name" the variable for the return status is checked for form and then
      // dropped.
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
    SyntaxError();
  }

  // Reads a dotted name, skips the arguments and tells sp_databases from other procedures.
  TsqlStatement Call() {
    std::vector<std::string> parts;
    parts.push_back(Expect(!AtEnd() && Peek().IsIdentifier()).value);
    while (!AtEnd() && Peek().IsSymbol(".")) {
      ++pos_;
      // Two dots in a row mean an omitted part. The second dot is left for the next pass, which
      // consumes it: "master..sp_databases" becomes "master", "", "sp_databases".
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
    // Empty parts keep their dots, so the parts "tempdb", "", "x" are joined again as "tempdb..x".
    for (std::size_t i = 0; i < parts.size(); ++i) {
      name += (i == 0 ? "" : ".") + parts[i];
    }
    return ProcedureCall{name};
  }

  // Accepts the bare name, or one qualified by schema and database, where an empty qualifier
  // counts as a match. "master..sp_databases" passes; "tempdb..sp_databases" and any four-part
  // name become ordinary procedure calls. The parts must not be empty, as back() is read.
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
    backup.path = Expect(!AtEnd() && Peek().IsStringLiteral()).value;
    if (!AtEnd() && Peek().IsKeyword("WITH")) {
      ++pos_;
      // Kept apart until the list ends because options may come in any order. The last of INIT and
      // NOINIT wins, while FORMAT holds whatever follows: "FORMAT, NOINIT" overwrites, "INIT,
      // NOINIT" does not.
      bool init = false;
      bool format = false;
      while (true) {
        const TsqlToken& option = Expect(!AtEnd() && IsOneOf(Peek(), kBackupOptions));
        if (option.IsKeyword("INIT") || option.IsKeyword("NOINIT")) {
          init = option.IsKeyword("INIT");
        } else if (option.IsKeyword("FORMAT")) {
          format = true;
        } else if (option.IsKeyword("CHECKSUM") || option.IsKeyword("NO_CHECKSUM")) {
          backup.checksum = option.IsKeyword("CHECKSUM");
        } else if (option.IsKeyword("STATS")) {
          // Default for STATS without a value; "STATS = 25" sets 10 here and 25 just below.
          backup.statsPercent = 10;
        }
        // Runs for every option, not just STATS, so that the value in "NAME = N'n'" is consumed
        // before the comma is looked for.
        if (const auto value = OptionValue(); value && option.IsKeyword("STATS")) {
          backup.statsPercent = static_cast<int>(Percent(*value));
        }
        if (AtEnd() || !Peek().IsSymbol(",")) {
          break;
        }
        ++pos_;
      }
      // FORMAT writes a new media header, which always starts the file afresh.
      backup.overwrite = init || format;
    }
    // Catches leftovers such as a second "DISK = 'z'" after a comma, since just one device is
    // read.
    if (!AtStatementEnd()) {
      SyntaxError();
    }
    return backup;
  }

  // "= value" after an option, when one follows; the number when it is one.
  std::optional<std::int64_t> OptionValue() {
    if (AtEnd() || !Peek().IsSymbol("=")) {
      return std::nullopt;
    }
    ++pos_;
    const TsqlToken& value =
        Expect(!AtEnd() && (Peek().IsStringLiteral() || Peek().kind == TsqlTokenKind::Number ||
                            Peek().kind == TsqlTokenKind::Variable));
    if (value.kind != TsqlTokenKind::Number) {
      // Strings and variables are accepted but not evaluated. The 0 makes "STATS = @n" fall back
      // to 10 in Percent.
      return 0;
    }
    return Number(value);
  }

  std::int64_t Number(const TsqlToken& token) const {
    std::int64_t value = 0;
    for (const char c : token.text) {
      // The limit is tested before each multiplication, so the largest result is 10,000,000,009,
      // far inside 64 bits. A sign, decimal point or exponent is a syntax error.
      if (c < '0' || c > '9' || value > 1'000'000'000) {
        SyntaxError();
      }
      value = value * 10 + (c - '0');
    }
    return value;
  }

  // STATS takes 1 to 100; SQL Server reads 0 as its default.
  static std::int64_t Percent(std::int64_t value) { return value <= 0 || value > 100 ? 10 : value; }

  TsqlStatement Restore() {
    RestoreFromDisk restore;
    if (!AtEnd() && Peek().IsKeyword("VERIFYONLY")) {
      restore.kind = RestoreKind::VerifyOnly;
    } else if (!AtEnd() && Peek().IsKeyword("HEADERONLY")) {
      restore.kind = RestoreKind::HeaderOnly;
    } else {
      // The cursor has not moved yet, so "RESTORE DATABASE ..." is reported near 'DATABASE'.
      SyntaxError();
    }
    ++pos_;
    ExpectKeyword("FROM");
    ExpectKeyword("DISK");
    Expect(!AtEnd() && Peek().IsSymbol("="));
    restore.path = Expect(!AtEnd() && Peek().IsStringLiteral()).value;
    if (!AtEnd() && Peek().IsKeyword("WITH")) {
      ++pos_;
      while (true) {
        const TsqlToken& option = Expect(!AtEnd() && IsOneOf(Peek(), kRestoreOptions));
        if (option.IsKeyword("CHECKSUM") || option.IsKeyword("NO_CHECKSUM")) {
          // Stays empty when neither word is given, which keeps that case distinct from
          // NO_CHECKSUM. If both appear, the last one wins.
          restore.checksum = option.IsKeyword("CHECKSUM");
        }
        const auto value = OptionValue();
        if (option.IsKeyword("FILE")) {
          // FILE is the one option here that cannot stand without a value. The number is not
          // compared with the sets on the device at this point.
          if (!value) {
            SyntaxError();
          }
          restore.file = *value;
        }
        if (AtEnd() || !Peek().IsSymbol(",")) {
          break;
        }
        ++pos_;
      }
    }
    if (!AtStatementEnd()) {
      SyntaxError();
    }
    return restore;
  }

  std::string DottedName() {
    std::string name = Expect(!AtEnd() && Peek().IsIdentifier()).value;
    while (!AtEnd() && Peek().IsSymbol(".")) {
      ++pos_;
      name += "." + Expect(!AtEnd() && Peek().IsIdentifier()).value;
    }
    return name;
  }

  TsqlStatement Select() {
    SelectColumns select;
    do {
      // The first pass has no comma to skip; later passes start on the one that the loop condition
      // saw.
      if (!select.columns.empty()) {
        ++pos_;
      }
      // FROM is a word and would pass as an identifier, so it is excluded by name: "SELECT a, FROM
      // t" fails at 'FROM'. A delimited [FROM] is still a column.
      select.columns.push_back(
          Expect(!AtEnd() && Peek().IsIdentifier() && !Peek().IsKeyword("FROM")).value);
    } while (!AtEnd() && Peek().IsSymbol(","));
    ExpectKeyword("FROM");
    select.object = DottedName();
    if (!AtEnd() && Peek().IsKeyword("WHERE")) {
      do {
        // Steps over WHERE on the first pass and over AND on the later ones.
        ++pos_;
        Condition condition;
        condition.column = Expect(!AtEnd() && Peek().IsIdentifier()).value;
        Expect(!AtEnd() && Peek().IsSymbol("="));
        const TsqlToken& value = Expect(!AtEnd());
        if (value.IsStringLiteral()) {
          condition.value = value.value;
        } else if (value.kind == TsqlTokenKind::Number) {
          condition.value = Number(value);
        } else if (value.IsKeyword("DB_ID")) {
          Expect(!AtEnd() && Peek().IsSymbol("("));
          condition.value = DatabaseIdOf{Expect(!AtEnd() && Peek().IsStringLiteral()).value};
          Expect(!AtEnd() && Peek().IsSymbol(")"));
        } else {
          // Expect has already moved past the value, so the cursor goes back for the error to name
          // it: "WHERE b = c" fails near 'c'.
          --pos_;
          SyntaxError();
        }
        select.conditions.push_back(std::move(condition));
      } while (!AtEnd() && Peek().IsKeyword("AND"));
    }
    if (!AtStatementEnd()) {
      SyntaxError();
    }
    return select;
  }

  // Delimited names are not keywords, so [IF] can still be called as a procedure.
  static bool IsReserved(const TsqlToken& token) {
    for (const auto word : kReservedWords) {
      if (token.IsKeyword(word)) {
        return true;
      }
    }
    return false;
  }

  template <std::size_t N>
  static bool IsOneOf(const TsqlToken& token, const std::array<std::string_view, N>& options) {
    for (const auto option : options) {
      if (token.IsKeyword(option)) {
        return true;
      }
    }
    return false;
  }
};

}  // namespace

std::vector<TsqlStatement> ParseBatch(std::string_view sql) {
  return Parser(TokenizeTsql(sql)).Run();
}

}  // namespace torvane::standin
