#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace torvane::standin {

struct SpDatabasesCall {};

struct ProcedureCall {
  std::string name;  // as SQL Server names it in error 2812: parts joined by "."
};

struct BackupDatabase {
  std::string database;
  std::string path;        // the literal's value, quoting undone
  bool overwrite = false;  // INIT or FORMAT
  bool checksum = false;   // CHECKSUM: the set carries a checksum of its data
  // STATS [= n]: a "n percent processed." message at every n percent (10 without a value).
  std::optional<int> statsPercent;
};

enum class RestoreKind { VerifyOnly, HeaderOnly };

// RESTORE VERIFYONLY | HEADERONLY FROM DISK = '<path>' [WITH FILE = n, CHECKSUM, ...]
struct RestoreFromDisk {
  RestoreKind kind = RestoreKind::VerifyOnly;
  std::string path;
  std::optional<std::int64_t> file;  // FILE = n: the backup set's position
  std::optional<bool> checksum;      // CHECKSUM, NO_CHECKSUM, or neither
};

// DB_ID(N'name') as a value in a condition.
struct DatabaseIdOf {
  std::string name;
};

struct Condition {
  std::string column;
  std::variant<std::string, std::int64_t, DatabaseIdOf> value;
};

// SELECT column, ... FROM object [WHERE column = value AND ...]: enough to read
// sys.dm_exec_requests as progress monitors do.
struct SelectColumns {
  std::vector<std::string> columns;
  std::string object;  // its parts joined by "."
  std::vector<Condition> conditions;
};

struct UseDatabase {
  std::string database;
};

// Session options the drivers send; they change nothing here.
struct SetOption {};

using TsqlStatement = std::variant<SpDatabasesCall, ProcedureCall, BackupDatabase, UseDatabase,
                                   SetOption, RestoreFromDisk, SelectColumns>;

// Splits a batch into the statements the stand-in understands. Like SQL Server, it checks
// the whole batch before any of it runs: text it cannot parse raises TsqlSyntaxError (102
// "Incorrect syntax near ..." or the tokenizer's own errors).
std::vector<TsqlStatement> ParseBatch(std::string_view sql);

}  // namespace torvane::standin
