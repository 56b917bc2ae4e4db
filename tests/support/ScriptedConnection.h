#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Failure.h"
#include "dbaccess/Connection.h"
#include "support/CallLog.h"

namespace torvane::support {

// Every operation of a connection and its result set that a script can make fail.
enum class ConnectionOp {
  Create,
  SetMode,
  SetConnectionString,
  SetCommandTimeout,
  SetConnectionTimeout,
  Open,
  Execute,
  Cancel,
  State,
  Close,
  Eof,
  Field,
  MoveNext,
  RecordsetClose,
};

// One row of a result: column name to value, std::nullopt for a null.
using Row = std::map<std::string, std::optional<std::string>>;

// A connection factory whose connections do nothing but log what was done to them and fail
// where the script says. Connections are numbered by attempt from 1 in the order created,
// and every call is logged with that number: "1:Create", "1:SetMode(1)",
// "1:SetConnectionString(...)", "1:SetCommandTimeout(2000)", "1:Open", "1:Execute(...)",
// "1:State", "1:Close", "1:Destroy" (the object was dropped), and for the result set
// "1:Eof", "1:Field(name)", "1:MoveNext", "1:RecordsetClose". A failed operation is logged
// too and has no effect. Open makes State 1 until Close.
class ScriptedConnectionFactory : public dbaccess::ConnectionFactory {
 public:
  static constexpr int kEveryAttempt = 0;

  ScriptedConnectionFactory();
  ~ScriptedConnectionFactory() override;

  // Makes the operation raise the failure on the given attempt (or on every attempt).
  void FailOn(int attempt, ConnectionOp op, Failure failure);
  // The rows that Execute returns on the given attempt (or on every attempt); none unless set.
  void SetRows(int attempt, std::vector<Row> rows);
  // Runs inside Execute, before the scripted failure or result, with the statement text.
  void OnExecute(std::function<void(const std::string&)> hook);

  std::unique_ptr<dbaccess::Connection> CreateConnection() override;

  const std::vector<std::string>& calls() const;
  int attempts() const;
  // Writes the calls into a log shared with other fakes from now on.
  void ShareLog(SharedCallLog log);

  struct Script;

 private:
  std::shared_ptr<Script> script_;
};

}  // namespace torvane::support
