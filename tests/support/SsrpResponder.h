/*
 * Runs a small UDP server on a background thread for the lifetime of the object. The constructor
 * sorts the replies, binds the socket and then starts the thread, which alternates between short
 * polls and sending. Requests are handled one at a time, so one that arrives while replies are
 * going out waits in the socket's queue. The counters are atomic because the test reads them while
 * the thread runs.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

namespace torvane::support {

// A SQL Server Browser on 127.0.0.1 and a free port: every CLNT_BCAST_EX it receives is
// answered with the scripted datagrams, each sent its delay after the request, as many
// servers on one network would answer one broadcast. POSIX only.
class SsrpResponder {
 public:
  struct Reply {
    std::chrono::milliseconds delay;
    std::vector<std::uint8_t> datagram;
  };

  explicit SsrpResponder(std::vector<Reply> replies) : replies_(std::move(replies)) {
    // Serve goes through the list once and sleeps until each delay, so the delays must ascend. The
    // stable sort keeps replies with equal delays in the order given.
    std::stable_sort(replies_.begin(), replies_.end(),
                     [](const Reply& a, const Reply& b) { return a.delay < b.delay; });
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero from the initialisation, so bind picks a free one and getsookname
    // below reads it back.
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ::close(fd_);
      throw std::runtime_error("bind");
    }
    port_ = ntohs(address.sin_port);
    // Started last, since Serve uses fd_ and the sorted replies.
    thread_ = std::thread([this] { Serve(); });
  }

  ~SsrpResponder() {
    // The thread must be joined before the socket is closed, as it uses fd_ until it ends. A reply
    // delay in progress is slept out first.
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }

  SsrpResponder(const SsrpResponder&) = delete;
  SsrpResponder& operator=(const SsrpResponder&) = delete;

  std::uint16_t port() const { return port_; }
  int requests() const { return requests_; }
  // The replies sent so far, to every request.
  int sent() const { return sent_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd waiting{fd_, POLLIN, 0};
      // The 20 ms limit lets the loop notice stop_ when no request comes.
      if (::poll(&waiting, 1, 20) <= 0) continue;
      std::uint8_t request[16];
      sockaddr_in client{};
      socklen_t length = sizeof client;
      const ssize_t received = ::recvfrom(fd_, request, sizeof request, 0,
                                          reinterpret_cast<sockaddr*>(&client), &length);
      // Only the single byte 0x02 is answered. Longer requests are read as more than one byte and
      // dropped.
      if (received != 1 || request[0] != 0x02) continue;
      ++requests_;
      const auto start = std::chrono::steady_clock::now();
      for (const auto& reply : replies_) {
        // Delays count from the request and do not add up: 100 ms and 150 ms are sent at 100 and
        // 150, not at 100 and 250.
        std::this_thread::sleep_until(start + reply.delay);
        if (stop_) return;
        ::sendto(fd_, reply.datagram.data(), reply.datagram.size(), 0,
                 reinterpret_cast<const sockaddr*>(&client), length);
        ++sent_;
      }
    }
  }

  std::vector<Reply> replies_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::atomic<int> sent_{0};
  std::thread thread_;
};

}  // namespace torvane::support
