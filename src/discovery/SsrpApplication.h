#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "discovery/DatagramSocket.h"
#include "discovery/ServerDiscovery.h"
#include "discovery/SsrpSettings.h"

namespace torvane::discovery {

// Lists the SQL Servers that answer the SQL Server Resolution Protocol: one CLNT_BCAST_EX
// request to every target, then every SVR_RESP that arrives until the network has been
// quiet for a while or the wait is over.
class SsrpApplication final : public Application {
 public:
  using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

  SsrpApplication(std::unique_ptr<DatagramSocket> socket, SsrpSettings settings,
                  SteadyNow now = std::chrono::steady_clock::now);

  // Sends the request now; the quiet and the whole wait count from here. Raises a Failure
  // when no request could be sent at all.
  void SendRequest();

  // The distinct names in the order in which they first came, from the answers of those who
  // were asked: from a target asked directly only, or, for a broadcast, from its port. Sends the
  // request first unless that was done already. Raises a Failure when the socket fails or no
  // request could be sent at all.
  std::unique_ptr<NameList> ListAvailableSQLServers() override;

  // A target the request went to, and whether it went there as a broadcast.
  struct Asked {
    SsrpTarget target;
    bool broadcast = false;
  };

 private:
  std::optional<std::chrono::steady_clock::time_point> sentAt_;
  std::vector<Asked> asked_;
  std::unique_ptr<DatagramSocket> socket_;
  SsrpSettings settings_;
  SteadyNow now_;
};

}  // namespace torvane::discovery
