#include "discovery/WinsockDatagramSocket.h"

#include <mswsock.h>
#include <winsock2.h>

#include <cstring>
#include <string>
#include <utility>

#include "common/Failure.h"
#include "discovery/SsrpFailure.h"

namespace torvane::discovery {

namespace {

// The largest UDP payload over IPv4; a longer datagram cannot exist.
constexpr std::size_t kMaxDatagram = 65507;

std::string ErrorText(int error) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length > 0 ? std::string(text, length) : "error " + std::to_string(error);
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
    message.pop_back();
  }
  return message;
}

[[noreturn]] void Fail(const std::string& what, int error) {
  throw Failure(error, what + ": " + ErrorText(error), kSsrpSource);
}

// Winsock must be started before, and released after, each socket's life.
class WinsockSession {
 public:
  WinsockSession() {
    WSADATA data{};
    const int error = WSAStartup(MAKEWORD(2, 2), &data);
    if (error != 0) Fail("WSAStartup", error);
  }
  ~WinsockSession() { WSACleanup(); }
  WinsockSession(const WinsockSession&) = delete;
  WinsockSession& operator=(const WinsockSession&) = delete;
};

class WinsockDatagramSocket final : public DatagramSocket {
 public:
  WinsockDatagramSocket() : socket_(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)) {
    if (socket_ == INVALID_SOCKET) Fail("socket", WSAGetLastError());
    // A request to a port where nothing listens comes back as an ICMP error, which Windows
    // would otherwise report as a failure of the next receive and so end the listening for
    // the replies of every other target.
    BOOL report = FALSE;
    DWORD returned = 0;
    WSAIoctl(socket_, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr,
             nullptr);
  }
  ~WinsockDatagramSocket() override { ::closesocket(socket_); }
  WinsockDatagramSocket(const WinsockDatagramSocket&) = delete;
  WinsockDatagramSocket& operator=(const WinsockDatagramSocket&) = delete;

  bool SendTo(const SsrpTarget& target, std::span<const std::uint8_t> datagram) override {
    // Broadcasting stays off unless the target is a broadcast address: the limited one is
    // known here, a directed one only to the system, which refuses it with WSAEACCES.
    if (target.IsLimitedBroadcast()) EnableBroadcast();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(target.port);
    std::memcpy(&address.sin_addr, target.address.data(), target.address.size());
    if (Send(address, datagram)) return target.IsLimitedBroadcast();
    int error = WSAGetLastError();
    if (error == WSAEACCES && !broadcast_) {
      EnableBroadcast();
      if (Send(address, datagram)) return true;
      error = WSAGetLastError();
    }
    Fail("sendto " + target.ToString(), error);
  }

  std::optional<Datagram> Receive(std::chrono::milliseconds timeout) override {
    WSAPOLLFD waiting{};
    waiting.fd = socket_;
    waiting.events = POLLRDNORM;
    const int ready = WSAPoll(&waiting, 1, static_cast<INT>(timeout.count()));
    if (ready == SOCKET_ERROR) Fail("WSAPoll", WSAGetLastError());
    if (ready == 0) return std::nullopt;
    std::vector<std::uint8_t> buffer(kMaxDatagram);
    sockaddr_in from{};
    int length = sizeof from;
    const int received =
        ::recvfrom(socket_, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()),
                   0, reinterpret_cast<sockaddr*>(&from), &length);
    if (received == SOCKET_ERROR) {
      const int error = WSAGetLastError();
      if (error == WSAECONNRESET || error == WSAEWOULDBLOCK || error == WSAEINTR) {
        return std::nullopt;
      }
      Fail("recvfrom", error);
    }
    buffer.resize(static_cast<std::size_t>(received));
    Datagram datagram{{}, std::move(buffer)};
    std::memcpy(datagram.from.address.data(), &from.sin_addr, datagram.from.address.size());
    datagram.from.port = ntohs(from.sin_port);
    return datagram;
  }

 private:
  bool Send(const sockaddr_in& address, std::span<const std::uint8_t> datagram) {
    const int sent = ::sendto(socket_, reinterpret_cast<const char*>(datagram.data()),
                              static_cast<int>(datagram.size()), 0,
                              reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return sent != SOCKET_ERROR;
  }

  void EnableBroadcast() {
    if (broadcast_) return;
    const BOOL on = TRUE;
    if (::setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on),
                     sizeof on) != 0) {
      Fail("setsockopt SO_BROADCAST", WSAGetLastError());
    }
    broadcast_ = true;
  }

  WinsockSession session_;
  SOCKET socket_;
  bool broadcast_ = false;
};

}  // namespace

std::unique_ptr<DatagramSocket> OpenWinsockDatagramSocket() {
  return std::make_unique<WinsockDatagramSocket>();
}

}  // namespace torvane::discovery
