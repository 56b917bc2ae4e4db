/*
 * Polls the server from a background thread that the constructor starts and the destructor ends.
 * Run waits one interval, opens its connection, then alternates query, report and Wait until told
 * to stop. The destructor reaches it only through stopping_, guarded by mutex_, and wake_.
 */
#include "backup/ProgressPoll.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <utility>

#include "backup/BackupStatement.h"
#include "common/Failure.h"
#include "common/Wipe.h"
#include "dbaccess/AdoConstants.h"

namespace torvane::backup {

namespace {

// The server's real as text, read the same in every locale.
std::optional<double> Percent(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  double value = 0;
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, value);
  // The whole text must be a number: "42.5" passes, "42.5%" gives std::nullopt.
  if (error != std::errc() || stop != end) return std::nullopt;
  return std::clamp(value, 0.0, 100.0);
}

}  // namespace

// thread_ is declared last in the class, so the mutex, condition and flag that Run uses exist
// before it starts. The factory is held by reference and must outlive the poll.
ProgressPoll::ProgressPoll(dbaccess::ConnectionFactory& connections, std::string connectionString,
                           std::string database, Report report, ProgressPollTiming timing)
    : connections_(connections),
      connectionString_(std::move(connectionString)),
      database_(std::move(database)),
      report_(std::move(report)),
      timing_(timing),
      thread_([this] { Run(); }) {}

ProgressPoll::~ProgressPoll() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  // Only after the join, because Run reads and wipes the same string without a lock.
  Wipe(connectionString_);
}

bool ProgressPoll::Wait() {
  std::unique_lock lock(mutex_);
  // The predicate is tested before sleeping, so a stop signalled between two waits is not missed.
  return !wake_.wait_for(lock, timing_.interval, [this] { return stopping_; });
}

void ProgressPoll::Run() {
  if (!Wait()) return;
  try {
    const std::unique_ptr<dbaccess::Connection> connection = connections_.CreateConnection();
    connection->SetMode(dbaccess::kModeRead);
    connection->SetConnectionString(connectionString_);
    connection->SetConnectionTimeout(timing_.timeoutSeconds);
    connection->SetCommandTimeout(timing_.timeoutSeconds);
    {
      // The login is the string's only use: its password goes as soon as the login ends.
      const WipeOnExit wipeString(connectionString_);
      connection->Open();
    }
    const std::string query = ProgressQuery(database_);
    // Starting at -1 lets 0 be reported, while an answer without a percentage, also -1, is not.
    // Readings of 41.2, 41.9 and 40.0 report 41 once.
    int shown = -1;
    do {
      const auto rows = connection->Execute(query, dbaccess::kOptionUnspecified);
      std::optional<double> furthest;
      for (; !rows->Eof(); rows->MoveNext()) {
        if (const auto percent = Percent(rows->Field("percent_complete"))) {
          furthest = std::max(furthest.value_or(0.0), *percent);
        }
      }
      const int whole = furthest ? static_cast<int>(*furthest) : -1;
      if (whole > shown) {
        shown = whole;
        report_(whole);
      }
    } while (Wait());
  } catch (const Failure&) {
    // No progress is all that a poll the server refuses costs.
  }
}

}  // namespace torvane::backup
