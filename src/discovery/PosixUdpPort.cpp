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

#include "discovery/UdpPort.h"

namespace torvane::discovery {

namespace {

// Room for the answers of thousands of servers that all reply within a few milliseconds of the
// request; the default (about 200 KB) overflows at a few hundred and the kernel drops the rest.
constexpr int kReceiveBuffer = 4 * 1024 * 1024;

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

}  // namespace

struct UdpPort::Native {
  int fd = -1;
  bool timestamps = false;
};

UdpPort::UdpPort() : native_(std::make_unique<Native>()) {
  native_->fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (native_->fd < 0) FailedCall("socket", errno);
  // The kernel caps what an ordinary process asks for at net.core.rmem_max; a privileged one
  // may go past it. Either way a smaller buffer still works, so the answer is not checked.
  if (::setsockopt(native_->fd, SOL_SOCKET, SO_RCVBUFFORCE, &kReceiveBuffer,
                   sizeof kReceiveBuffer) != 0) {
    ::setsockopt(native_->fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
  }
  // The kernel's time of arrival of each datagram, so that answers that waited in the buffer
  // while the program was busy elsewhere count from when they came.
  const int on = 1;
  native_->timestamps = ::setsockopt(native_->fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) == 0;
}

UdpPort::~UdpPort() {
  ::close(native_->fd);
}

bool UdpPort::SendTo(const SsrpTarget& target, std::span<const std::uint8_t> datagram) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(target.port);
  std::memcpy(&address.sin_addr, target.address.data(), target.address.size());
  if (::sendto(native_->fd, datagram.data(), datagram.size(), 0,
               reinterpret_cast<const sockaddr*>(&address), sizeof address) >= 0) {
    return true;
  }
  lastError_ = errno;
  return false;
}

bool UdpPort::EnableBroadcast() {
  const int on = 1;
  if (::setsockopt(native_->fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0) return true;
  lastError_ = errno;
  return false;
}

std::optional<bool> UdpPort::Wait(std::chrono::milliseconds timeout) {
  pollfd waiting{native_->fd, POLLIN, 0};
  const int ready = ::poll(&waiting, 1, static_cast<int>(timeout.count()));
  if (ready >= 0) return ready > 0;
  lastError_ = errno;
  return std::nullopt;
}

std::optional<std::size_t> UdpPort::ReceiveFrom(
    std::span<std::uint8_t> buffer, SsrpTarget* from,
    std::optional<std::chrono::steady_clock::time_point>* arrival) {
  sockaddr_in sender{};
  iovec piece{buffer.data(), buffer.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
  msghdr message{};
  message.msg_name = &sender;
  message.msg_namelen = sizeof sender;
  message.msg_iov = &piece;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  const ssize_t received = ::recvmsg(native_->fd, &message, MSG_DONTWAIT);
  if (received < 0) {
    lastError_ = errno;
    return std::nullopt;
  }
  *arrival = native_->timestamps ? ArrivalOf(message) : std::nullopt;
  std::memcpy(from->address.data(), &sender.sin_addr, from->address.size());
  from->port = ntohs(sender.sin_port);
  return static_cast<std::size_t>(received);
}

bool UdpPort::IsAccessDenied(int error) {
  return error == EACCES;
}

bool UdpPort::IsTransient(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

std::string UdpPort::ErrorText(int error) {
  return std::strerror(error);
}

}  // namespace torvane::discovery
