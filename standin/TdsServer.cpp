/*
 * Accepts TDS clients on one listening socket and runs a session for each on a detached thread.
 * Run accepts until the stop signal, then waits for the count of active threads to reach zero.
 * Since nothing joins the threads, that wait is what keeps the server, its configuration and its
 * log alive for as long as they are used.
 */
#include "TdsServer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <system_error>
#include <thread>

#include "BoundSocket.h"
#include "EventLog.h"
#include "StopSignal.h"
#include "TdsSession.h"
#include "TlsChannel.h"
#include "TlsContext.h"

namespace torvane::standin {

TdsServer::TdsServer(const SocketAddress& address, const StandinConfig& config, EventLog& log)
    : config_(config), log_(log) {
  // Done before binding: the destructor does not run when a constructor throws, so a certificate
  // failure after the bind would leave the socket open.
  if (config.encryption != ServerEncryption::NotSupported) {
    tls_ = config.tlsCertificate.empty()
               ? TlsContext::SelfSigned(config.serverName)
               : TlsContext::FromFiles(config.tlsCertificate, config.tlsKey);
  }
  const BoundSocket bound = BindSocket(address, SOCK_STREAM, "listen on the TDS port");
  socket_ = bound.fd;
  port_ = bound.port;
}

TdsServer::~TdsServer() {
  if (socket_ >= 0) {
    close(socket_);
  }
}

void TdsServer::Run() {
  int nextId = 1;
  while (StopSignal::WaitReadable(socket_)) {
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    const int client =
        accept4(socket_, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
    if (client < 0) {
      continue;
    }
    if (!IsLoopback(peer)) {
      close(client);
      continue;
    }
    const int on = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // A client that stops reading must not keep its thread, and so the server, from ending.
    const timeval sendLimit{10, 0};
    setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
    {
      // Counted before the thread starts, or Run could see zero and return while a session was
      // about to begin.
      std::lock_guard lock(mutex_);
      ++active_;
    }
    try {
      std::thread([this, client, id = nextId++, peerText = Describe(peer)] {
        {
          TdsSession session(client, id, peerText, config_, log_, tls_.get());
          session.Run();
        }
        ReleaseTlsThreadState();
        // Notifying under the lock keeps Run from returning, and the server from being destroyed,
        // before idle_ has been used.
        std::lock_guard lock(mutex_);
        if (--active_ == 0) {
          idle_.notify_all();
        }
      }).detach();
    } catch (const std::system_error&) {
      // Out of threads: this client is turned away, the others go on.
      close(client);
      std::lock_guard lock(mutex_);
      --active_;
    }
  }
  close(socket_);
  socket_ = -1;
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return active_ == 0; });
}

}  // namespace torvane::standin
