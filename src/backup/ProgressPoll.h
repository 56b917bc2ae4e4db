#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "dbaccess/Connection.h"

namespace torvane::backup {

struct ProgressPollTiming {
  // How often the server is asked; the first question comes after one interval, so a backup
  // that ends sooner never sees a second connection.
  std::chrono::milliseconds interval{1000};
  // Bounds the poll's own login and each of its questions, so that the run never waits long
  // for a poll that has nothing more to say once the backup has ended.
  int timeoutSeconds = 5;
};

// While it lives, asks the server on a connection of its own how far the backup of the
// database has come (percent_complete of its request in sys.dm_exec_requests) and hands every
// new whole percent to the report, on the poll's own thread. A server that cannot tell (a
// login without VIEW SERVER STATE sees no row, a server older than SQL Server 2005 has no
// such view) gives no progress, and any failure of the poll ends it silently: the backup's
// own connection and outcome are never touched.
class ProgressPoll {
 public:
  using Report = std::function<void(int percent)>;

  ProgressPoll(dbaccess::ConnectionFactory& connections, std::string connectionString,
               std::string database, Report report, ProgressPollTiming timing = {});
  // Stops the poll and waits for its thread, which is at most one question's time-out away.
  ~ProgressPoll();
  ProgressPoll(const ProgressPoll&) = delete;
  ProgressPoll& operator=(const ProgressPoll&) = delete;

 private:
  void Run();
  // Waits one interval; false when the poll is to stop.
  bool Wait();

  dbaccess::ConnectionFactory& connections_;
  std::string connectionString_;
  std::string database_;
  Report report_;
  ProgressPollTiming timing_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace torvane::backup
