#pragma once

#include <chrono>
#include <functional>
#include <memory>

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

  // The distinct names in the order in which they first came, from the answers of those who
  // were asked (see Answerers). Raises a Failure when the socket fails or no request could be
  // sent at all.
  std::unique_ptr<NameList> ListAvailableSQLServers() override;

 private:
  std::unique_ptr<DatagramSocket> socket_;
  SsrpSettings settings_;
  SteadyNow now_;
};

}  // namespace torvane::discovery
