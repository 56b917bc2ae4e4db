/*
 * Keeps a process-wide set of the requests now running, so that one session can list those of all
 * the others. An object enters the set when constructed and leaves it when destroyed. The listing
 * copies rows out under the same mutex, so a listed object cannot go away midway.
 */
#include "RunningRequests.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

namespace torvane::standin {
namespace {

std::mutex& Mutex() {
  static std::mutex mutex;
  return mutex;
}

std::set<const RunningRequest*>& Running() {
  static std::set<const RunningRequest*> running;
  return running;
}

}  // namespace

RunningRequest::RunningRequest(int sessionId, std::string command, int databaseId,
                               std::chrono::milliseconds expected)
    : sessionId_(sessionId),
      command_(std::move(command)),
      databaseId_(databaseId),
      started_(std::chrono::steady_clock::now()),
      expected_(expected) {
  std::lock_guard lock(Mutex());
  Running().insert(this);
}

RunningRequest::~RunningRequest() {
  std::lock_guard lock(Mutex());
  Running().erase(this);
}

RequestRow RunningRequest::Now() const {
  const double elapsed =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_)
          .count();
  // An expected time of zero counts as complete, which also avoids dividing by zero. 500 ms into
  // an expected 2000 gives 25 percent; an overrun stays at 100.
  const double share =
      expected_.count() > 0 ? elapsed / static_cast<double>(expected_.count()) : 1.0;
  return RequestRow{sessionId_, command_, databaseId_,
                    static_cast<float>(std::clamp(share, 0.0, 1.0) * 100.0)};
}

std::vector<RequestRow> RunningRequestRows() {
  std::lock_guard lock(Mutex());
  std::vector<RequestRow> rows;
  for (const RunningRequest* request : Running()) {
    rows.push_back(request->Now());
  }
  return rows;
}

}  // namespace torvane::standin
