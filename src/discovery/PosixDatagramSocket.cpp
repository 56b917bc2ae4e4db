#include "discovery/PosixDatagramSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "common/Failure.h"
#include "discovery/SsrpFailure.h"

namespace torvane::discovery {

namespace {

// The largest UDP payload over IPv4; a longer datagram cannot exist.
constexpr std::size_t kMaxDatagram = 65507;

// Room for the answers of thousands of servers that all reply within a few milliseconds of the
// request; the default (about 200 KB) overflows at a few hundred and the kernel drops the rest.
constexpr int kReceiveBuffer = 4 * 1024 * 1024;

[[noreturn]] void Fail(const std::string& what, int error) {
  throw Failure(error, what + ": " + std::strerror(error), kSsrpSource);
}

// The kernel stamps on the wall clock; the steady clock is what the waits are measured on.
std::optional<std::chrono::steady_clock::time_point> ArrivalOf(msghdr& message) {
  for (cmsghdr* part = CMSG_FIRSTHDR(&message); part != nullptr;
       part = CMSG_NXTHDR(&message, part)) {
    if (part->cmsg_level != SOL_SOCKET || part->cmsg_type != SCM_TIMESTAMPNS) continue;
    timespec stamp{};
    std::memcpy(&stamp, CMSG_DATA(part), sizeof stamp);
    timespec wallNow{};
    ::clock_gettime(CLOCK_REALTIME, &wallNow);
    const auto age = std::chrono::seconds(wallNow.tv_sec - stamp.tv_sec) +
                     std::chrono::nanoseconds(wallNow.tv_nsec - stamp.tv_nsec);
    // A clock set back in between would put the arrival in the future: count it as now.
    return std::chrono::steady_clock::now() -
           std::max(std::chrono::steady_clock::duration::zero(),
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(age));
  }
  return std::nullopt;
}

class PosixDatagramSocket final : public DatagramSocket {
 public:
  PosixDatagramSocket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    if (fd_ < 0) Fail("socket", errno);
    // The kernel caps what an ordinary process asks for at net.core.rmem_max; a privileged one
    // may go past it. Either way a smaller buffer still works, so the answer is not checked.
    if (::setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &kReceiveBuffer, sizeof kReceiveBuffer) !=
        0) {
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
    }
    // The kernel's time of arrival of each datagram, so that answers that waited in the buffer
    // while the program was busy elsewhere count from when they came.
    const int on = 1;
    timestamps_ = ::setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) == 0;
  }
  ~PosixDatagramSocket() override { ::close(fd_); }
  PosixDatagramSocket(const PosixDatagramSocket&) = delete;
  PosixDatagramSocket& operator=(const PosixDatagramSocket&) = delete;

  bool SendTo(const SsrpTarget& target, std::span<const std::uint8_t> datagram) override {
    // Broadcasting stays off unless the target is a broadcast address: the limited one is
    // known here, a directed one only to the kernel, which refuses it with EACCES.
    if (target.IsLimitedBroadcast()) EnableBroadcast();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(target.port);
    std::memcpy(&address.sin_addr, target.address.data(), target.address.size());
    if (Send(address, datagram) == 0) return target.IsLimitedBroadcast();
    if (errno == EACCES && !broadcast_) {
      EnableBroadcast();
      if (Send(address, datagram) == 0) return true;
    }
    Fail("sendto " + target.ToString(), errno);
  }

  std::optional<std::chrono::steady_clock::time_point> LastArrival() const override {
    return lastArrival_;
  }

  std::optional<Datagram> Receive(std::chrono::milliseconds timeout) override {
    pollfd waiting{fd_, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(timeout.count()));
    if (ready < 0) {
      if (errno == EINTR) return std::nullopt;
      Fail("poll", errno);
    }
    if (ready == 0) return std::nullopt;
    // One buffer for every datagram, so that a burst of answers costs no fresh 64 KB each.
    buffer_.resize(kMaxDatagram);
    sockaddr_in from{};
    iovec piece{buffer_.data(), buffer_.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &piece;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t received = ::recvmsg(fd_, &message, MSG_DONTWAIT);
    if (received < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return std::nullopt;
      Fail("recvfrom", errno);
    }
    lastArrival_ = timestamps_ ? ArrivalOf(message) : std::nullopt;
    Datagram datagram;
    std::memcpy(datagram.from.address.data(), &from.sin_addr, datagram.from.address.size());
    datagram.from.port = ntohs(from.sin_port);
    datagram.bytes.assign(buffer_.begin(), buffer_.begin() + received);
    return datagram;
  }

 private:
  int Send(const sockaddr_in& address, std::span<const std::uint8_t> datagram) {
    const ssize_t sent = ::sendto(fd_, datagram.data(), datagram.size(), 0,
                                  reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return sent < 0 ? -1 : 0;
  }

  void EnableBroadcast() {
    if (broadcast_) return;
    const int on = 1;
    if (::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
      Fail("setsockopt SO_BROADCAST", errno);
    }
    broadcast_ = true;
  }

  int fd_;
  bool broadcast_ = false;
  std::vector<std::uint8_t> buffer_;
  bool timestamps_ = false;
  std::optional<std::chrono::steady_clock::time_point> lastArrival_;
};

}  // namespace

std::unique_ptr<DatagramSocket> OpenPosixDatagramSocket() {
  return std::make_unique<PosixDatagramSocket>();
}

}  // namespace torvane::discovery
