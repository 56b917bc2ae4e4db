#include "discovery/UdpDatagramSocket.h"

#include <vector>

#include "common/Failure.h"
#include "discovery/SsrpFailure.h"
#include "discovery/UdpPort.h"

namespace torvane::discovery {

namespace {

// The largest UDP payload over IPv4; a longer datagram cannot exist.
constexpr std::size_t kMaxDatagram = 65507;

class UdpDatagramSocket final : public DatagramSocket {
 public:
  bool SendTo(const SsrpTarget& target, std::span<const std::uint8_t> datagram) override {
    // Broadcasting stays off unless the target is a broadcast address: the limited one is
    // known here, a directed one only to the system, which refuses it as access denied.
    if (target.IsLimitedBroadcast()) EnableBroadcast();
    if (port_.SendTo(target, datagram)) return target.IsLimitedBroadcast();
    int error = port_.LastError();
    if (UdpPort::IsAccessDenied(error) && !broadcast_) {
      EnableBroadcast();
      if (port_.SendTo(target, datagram)) return true;
      error = port_.LastError();
    }
    FailedCall("sendto " + target.ToString(), error);
  }

  std::optional<Datagram> Receive(std::chrono::milliseconds timeout) override {
    const std::optional<bool> ready = port_.Wait(timeout);
    if (!ready) Ignore("poll");
    if (!ready.value_or(false)) return std::nullopt;
    // One buffer for every datagram, so that a burst of answers costs no fresh 64 KB each.
    buffer_.resize(kMaxDatagram);
    Datagram datagram;
    const std::optional<std::size_t> received =
        port_.ReceiveFrom(buffer_, &datagram.from, &lastArrival_);
    if (!received) {
      Ignore("recvfrom");
      return std::nullopt;
    }
    datagram.bytes.assign(buffer_.begin(),
                          buffer_.begin() + static_cast<std::ptrdiff_t>(*received));
    return datagram;
  }

  std::optional<std::chrono::steady_clock::time_point> LastArrival() const override {
    return lastArrival_;
  }

 private:
  void EnableBroadcast() {
    if (broadcast_) return;
    if (!port_.EnableBroadcast()) FailedCall("setsockopt SO_BROADCAST", port_.LastError());
    broadcast_ = true;
  }

  // A failed call whose error leaves the socket working counts as nothing received.
  void Ignore(const char* call) const {
    if (!UdpPort::IsTransient(port_.LastError())) FailedCall(call, port_.LastError());
  }

  UdpPort port_;
  bool broadcast_ = false;
  std::vector<std::uint8_t> buffer_;
  std::optional<std::chrono::steady_clock::time_point> lastArrival_;
};

}  // namespace

void FailedCall(const std::string& call, int error) {
  throw Failure(error, call + ": " + UdpPort::ErrorText(error), kSsrpSource);
}

std::unique_ptr<DatagramSocket> OpenUdpDatagramSocket() {
  return std::make_unique<UdpDatagramSocket>();
}

}  // namespace torvane::discovery
