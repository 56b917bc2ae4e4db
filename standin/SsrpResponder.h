#pragma once

#include "LoopbackAddress.h"
#include "StandinConfig.h"

namespace torvane::standin {

class EventLog;

// Answers SQL Server Resolution Protocol requests on a loopback UDP port, as many machines'
// SQL Browser services would: each configured server replies after its own delay. Replies go
// only to loopback senders.
class SsrpResponder {
 public:
  SsrpResponder(const SocketAddress& address, const StandinConfig& config, int tdsPort,
                EventLog& log);
  ~SsrpResponder();
  SsrpResponder(const SsrpResponder&) = delete;
  SsrpResponder& operator=(const SsrpResponder&) = delete;

  int port() const { return port_; }
  // Serves until the stop signal.
  void Run();

 private:
  int socket_ = -1;
  int port_ = 0;
  const StandinConfig& config_;
  int tdsPort_;
  EventLog& log_;
};

}  // namespace torvane::standin
