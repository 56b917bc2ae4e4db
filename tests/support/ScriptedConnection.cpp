/*
 * Replays a scripted database session without a database. The factory, its connections and their
 * recordsets hold one Script in common: the factory's setters fill it, and the operations consult
 * it at the time of the call, so a script changed midway also affects connections already created.
 * An operation logs itself first, then throws the failure set for it, and only then changes its
 * own state. Rows are the exception, since a recordset takes its copy when Execute creates it.
 */
#include "support/ScriptedConnection.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "dbaccess/AdoErrors.h"

namespace torvane::support {

// Shared with the connections, so that a connection may outlive its factory in a test that
// gets the order of destruction wrong without touching freed memory.
struct ScriptedConnectionFactory::Script {
  SharedCallLog log = NewCallLog();
  // Keyed by attempt and operation, where attempt kEveryAttempt (0) stands for all attempts. Real
  // attempts start at 1, so the two cannot collide.
  std::map<std::pair<int, ConnectionOp>, Failure> failures;
  std::map<int, std::vector<Row>> rows;
  std::function<void(const std::string&)> onExecute;
  int created = 0;

  void Log(int attempt, const std::string& call) const {
    log->Add(std::to_string(attempt) + ":" + call);
  }

  // The attempt's own entry wins over the general one: with failures set for (2, Open) and (0,
  // Open), attempt 2 throws the first and attempt 3 the second. An entry is not used up, so
  // repeating the operation fails again.
  void Check(int attempt, ConnectionOp op) const {
    for (const int key : {attempt, kEveryAttempt}) {
      const auto found = failures.find({key, op});
      if (found != failures.end()) throw found->second;
    }
  }

  // Logging comes before the check, otherwise a failed operation would be absent from the log.
  void Step(int attempt, ConnectionOp op, const std::string& call) const {
    Log(attempt, call);
    Check(attempt, op);
  }

  // An empty list set for one attempt still counts as found, so it hides the rows set for every
  // attempt.
  std::vector<Row> RowsFor(int attempt) const {
    for (const int key : {attempt, kEveryAttempt}) {
      const auto found = rows.find(key);
      if (found != rows.end()) return found->second;
    }
    return {};
  }
};

namespace {

using Script = ScriptedConnectionFactory::Script;

// Compares names without regard to case. The four-iterator form of equal also rejects different
// lengths, and the casts keep tolower from receiving a negative char.
bool SameName(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

class ScriptedRecordset : public dbaccess::Recordset {
 public:
  ScriptedRecordset(std::shared_ptr<Script> script, int attempt, std::vector<Row> rows)
      : script_(std::move(script)), attempt_(attempt), rows_(std::move(rows)) {}

  bool Eof() const override {
    script_->Step(attempt_, ConnectionOp::Eof, "Eof");
    return position_ >= rows_.size();
  }

  // A null value comes back as std::nullopt, while an unknown column or a position past the last
  // row throws, so callers can tell the two apart.
  std::optional<std::string> Field(const std::string& name) const override {
    script_->Step(attempt_, ConnectionOp::Field, "Field(" + name + ")");
    if (position_ < rows_.size()) {
      for (const auto& [column, value] : rows_[position_]) {
        if (SameName(column, name)) return value;
      }
    }
    // What ADO raises for a missing column or a look-up past the last row.
    throw Failure(dbaccess::kErrorItemNotFound, dbaccess::kItemNotFoundText,
                  dbaccess::kAdoRecordsetSource);
  }

  void MoveNext() override {
    script_->Step(attempt_, ConnectionOp::MoveNext, "MoveNext");
    // At the end the position stays at rows_.size(), so further calls are logged but move nothing.
    if (position_ < rows_.size()) ++position_;
  }

  void Close() override { script_->Step(attempt_, ConnectionOp::RecordsetClose, "RecordsetClose"); }

 private:
  std::shared_ptr<Script> script_;
  int attempt_;
  std::vector<Row> rows_;
  std::size_t position_ = 0;
};

class ScriptedConnection : public dbaccess::Connection {
 public:
  ScriptedConnection(std::shared_ptr<Script> script, int attempt)
      : script_(std::move(script)), attempt_(attempt) {}
  // Uses Log and not Step, because a scripted failure must not be thrown out of a destructor.
  ~ScriptedConnection() override { script_->Log(attempt_, "Destroy"); }

  ScriptedConnection(const ScriptedConnection&) = delete;
  ScriptedConnection& operator=(const ScriptedConnection&) = delete;

  void SetMode(int mode) override {
    script_->Step(attempt_, ConnectionOp::SetMode, "SetMode(" + std::to_string(mode) + ")");
  }
  void SetConnectionString(const std::string& connectionString) override {
    script_->Step(attempt_, ConnectionOp::SetConnectionString,
                  "SetConnectionString(" + connectionString + ")");
  }
  void Cancel() override { script_->Step(attempt_, ConnectionOp::Cancel, "Cancel"); }
  void SetConnectionTimeout(int seconds) override {
    script_->Step(attempt_, ConnectionOp::SetConnectionTimeout,
                  "SetConnectionTimeout(" + std::to_string(seconds) + ")");
  }
  void SetCommandTimeout(int seconds) override {
    script_->Step(attempt_, ConnectionOp::SetCommandTimeout,
                  "SetCommandTimeout(" + std::to_string(seconds) + ")");
  }
  void Open() override {
    script_->Step(attempt_, ConnectionOp::Open, "Open");
    // Reached only if Step did not throw, so a failed Open leaves the state as it was.
    state_ = 1;
  }
  std::unique_ptr<dbaccess::Recordset> Execute(const std::string& statement, int options) override {
    // Options of -1 are left out of the log: "Execute(SELECT 1)" for -1, but "Execute(SELECT 1,
    // 128)" for 128.
    const std::string call = options == -1
                                 ? "Execute(" + statement + ")"
                                 : "Execute(" + statement + ", " + std::to_string(options) + ")";
    // Step is split here so that the hook runs between the log entry and the check. The hook can
    // therefore still set the failure or the rows that this same call will use.
    script_->Log(attempt_, call);
    if (script_->onExecute) script_->onExecute(statement);
    script_->Check(attempt_, ConnectionOp::Execute);
    return std::make_unique<ScriptedRecordset>(script_, attempt_, script_->RowsFor(attempt_));
  }
  int State() const override {
    script_->Step(attempt_, ConnectionOp::State, "State");
    return state_;
  }
  void Close() override {
    script_->Step(attempt_, ConnectionOp::Close, "Close");
    state_ = 0;
  }

 private:
  std::shared_ptr<Script> script_;
  int attempt_;
  int state_ = 0;
};

}  // namespace

ScriptedConnectionFactory::ScriptedConnectionFactory() : script_(std::make_shared<Script>()) {}

ScriptedConnectionFactory::~ScriptedConnectionFactory() = default;

void ScriptedConnectionFactory::FailOn(int attempt, ConnectionOp op, Failure failure) {
  script_->failures.insert_or_assign({attempt, op}, std::move(failure));
}

void ScriptedConnectionFactory::SetRows(int attempt, std::vector<Row> rows) {
  script_->rows[attempt] = std::move(rows);
}

void ScriptedConnectionFactory::OnExecute(std::function<void(const std::string&)> hook) {
  script_->onExecute = std::move(hook);
}

std::unique_ptr<dbaccess::Connection> ScriptedConnectionFactory::CreateConnection() {
  // The number is taken before Create can fail, so a failed creation counts too: after "1:Create"
  // throws, the next connection is attempt 2.
  const int attempt = ++script_->created;
  script_->Step(attempt, ConnectionOp::Create, "Create");
  return std::make_unique<ScriptedConnection>(script_, attempt);
}

const std::vector<std::string>& ScriptedConnectionFactory::calls() const {
  return script_->log->calls();
}

int ScriptedConnectionFactory::attempts() const {
  return script_->created;
}

void ScriptedConnectionFactory::ShareLog(SharedCallLog log) {
  // Connections reach the log through the Script, so those already open switch as well. Earlier
  // entries are not carried over, and calls() reads the new log from here on.
  script_->log = std::move(log);
}

}  // namespace torvane::support
