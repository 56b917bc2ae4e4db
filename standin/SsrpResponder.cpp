/*
 * Receives SSRP requests on one UDP socket and sends each reply once its delay has passed. Run
 * uses two threads: the calling one receives, logs and queues replies with their due times, while
 * the sender thread waits for the earliest and sends it. The queue and the stopping flag are
 * shared under one mutex, with the condition variable announcing changes to either. This way a
 * slow server's reply holds up neither new requests nor faster replies.
 */
#include "SsrpResponder.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

#include "BoundSocket.h"
#include "EventLog.h"
#include "SsrpProtocol.h"
#include "StopSignal.h"

namespace torvane::standin {
namespace {

using Clock = std::chrono::steady_clock;

// One reply waiting for its time. The order number settles ties, so replies due at the same
// instant leave in the order they were queued.
struct Pending {
  Clock::time_point due;
  std::uint64_t order;
  sockaddr_storage to;
  socklen_t toLength;
  std::vector<std::uint8_t> datagram;
  // With std::greater this puts the earliest due reply on top, where priority_queue would
  // otherwise keep the largest.
  bool operator>(const Pending& other) const {
    return due != other.due ? due > other.due : order > other.order;
  }
};

}  // namespace

// Only references to config and log are kept, so both must outlive this object.
SsrpResponder::SsrpResponder(const SocketAddress& address, const StandinConfig& config, int tdsPort,
                             EventLog& log)
    : config_(config), tdsPort_(tdsPort), log_(log) {
  const BoundSocket bound = BindSocket(address, SOCK_DGRAM, "bind the SSRP port");
  socket_ = bound.fd;
  port_ = bound.port;
}

// Run must have returned by now, since both of its threads use the socket.
SsrpResponder::~SsrpResponder() {
  close(socket_);
}

void SsrpResponder::Run() {
  std::mutex mutex;
  std::condition_variable wake;
  std::priority_queue<Pending, std::vector<Pending>, std::greater<>> queue;
  bool stopping = false;

  std::thread sender([&] {
    std::unique_lock lock(mutex);
    while (!stopping) {
      if (queue.empty()) {
        wake.wait(lock);
        continue;
      }
      if (Clock::now() < queue.top().due) {
        // Wakes at the due time or on a notification, then looks at the top again: while it waits
        // for a reply due in 500 ms, one due in 100 ms may have been queued.
        wake.wait_until(lock, queue.top().due);
        continue;
      }
      // Copied and popped before unlocking, because a push during the send may rearrange the
      // queue.
      const Pending next = queue.top();
      queue.pop();
      // Released during sendto so that the receiving thread can go on queuing.
      lock.unlock();
      sendto(socket_, next.datagram.data(), next.datagram.size(), 0,
             reinterpret_cast<const sockaddr*>(&next.to), next.toLength);
      lock.lock();
    }
  });

  std::uint64_t order = 0;
  while (StopSignal::WaitReadable(socket_)) {
    // Far larger than the longest valid request of 34 bytes, so a datagram cut off here would have
    // been malformed anyway.
    std::uint8_t buffer[2048];
    sockaddr_storage from{};
    socklen_t fromLength = sizeof from;
    const ssize_t got = recvfrom(socket_, buffer, sizeof buffer, 0,
                                 reinterpret_cast<sockaddr*>(&from), &fromLength);
    // Senders from elsewhere are dropped before logging and get no reply. An empty datagram passes
    // and is logged as malformed.
    if (got < 0 || !IsLoopback(from)) {
      continue;
    }
    const std::span<const std::uint8_t> request(buffer, static_cast<std::size_t>(got));
    const std::string kind = SsrpRequestName(request);
    log_.Write("ssrp",
               {{"request", kind.empty() ? "malformed" : kind}, {"peer", standin::Describe(from)}});
    // Taken once per request, so that all its replies count their delays from the same moment.
    const auto now = Clock::now();
    std::lock_guard lock(mutex);
    for (auto& reply : BuildSsrpReplies(request, config_.ssrpServers, tdsPort_)) {
      queue.push(Pending{now + std::chrono::milliseconds(reply.delayMs), order++, from, fromLength,
                         std::move(reply.datagram)});
    }
    wake.notify_one();
  }
  {
    // Set under the mutex so that the sender cannot miss it between testing the flag and starting
    // to wait. Replies not yet due are dropped.
    std::lock_guard lock(mutex);
    stopping = true;
  }
  wake.notify_one();
  // The thread refers to the locals above, so it must end before they go out of scope.
  sender.join();
}

}  // namespace torvane::standin
