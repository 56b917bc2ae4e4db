#pragma once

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
};

struct UseDatabase {
  std::string database;
};

// Session options the drivers send; they change nothing here.
struct SetOption {};

using TsqlStatement =
    std::variant<SpDatabasesCall, ProcedureCall, BackupDatabase, UseDatabase, SetOption>;

// Splits a batch into the statements the stand-in understands. Like SQL Server, it checks
// the whole batch before any of it runs: text it cannot parse raises TsqlSyntaxError (102
// "Incorrect syntax near ..." or the tokenizer's own errors).
std::vector<TsqlStatement> ParseBatch(std::string_view sql);

}  // namespace torvane::standin
