#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "LoopbackAddress.h"
#include "StandinConfig.h"

namespace torvane::standin {

class EventLog;
class TlsContext;

// Accepts TDS connections on a loopback port, each served by its own thread. Unless the
// configuration says it cannot encrypt, it holds the TLS certificate from the start.
class TdsServer {
 public:
  TdsServer(const SocketAddress& address, const StandinConfig& config, EventLog& log);
  ~TdsServer();
  TdsServer(const TdsServer&) = delete;
  TdsServer& operator=(const TdsServer&) = delete;

  int port() const { return port_; }
  // Serves until the stop signal, then waits for every connection to finish (each one
  // removes its unfinished backup on the way out).
  void Run();

 private:
  std::unique_ptr<TlsContext> tls_;
  int socket_ = -1;
  int port_ = 0;
  const StandinConfig& config_;
  EventLog& log_;
  std::mutex mutex_;
  std::condition_variable idle_;
  int active_ = 0;
};

}  // namespace torvane::standin
