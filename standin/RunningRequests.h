#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace torvane::standin {

// A row of sys.dm_exec_requests as the stand-in shows it.
struct RequestRow {
  int sessionId = 0;
  std::string command;  // "BACKUP DATABASE", "SELECT", ...
  int databaseId = 0;
  float percentComplete = 0;
};

// A long request of one session, visible to every session's sys.dm_exec_requests while this
// object lives. Its percent_complete advances with the time it has run against the time it
// is meant to take, as SQL Server's does for a backup.
class RunningRequest {
 public:
  RunningRequest(int sessionId, std::string command, int databaseId,
                 std::chrono::milliseconds expected);
  ~RunningRequest();
  RunningRequest(const RunningRequest&) = delete;
  RunningRequest& operator=(const RunningRequest&) = delete;

  RequestRow Now() const;

 private:
  int sessionId_;
  std::string command_;
  int databaseId_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::milliseconds expected_;
};

// The rows of every running request of the server, at this moment.
std::vector<RequestRow> RunningRequestRows();

}  // namespace torvane::standin
