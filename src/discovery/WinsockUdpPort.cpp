#include <mswsock.h>
#include <winsock2.h>

#include <cstring>

#include "discovery/UdpPort.h"

namespace torvane::discovery {

// Winsock must be started before, and released after, each socket's life.
struct UdpPort::Native {
  Native() {
    WSADATA data{};
    const int error = WSAStartup(MAKEWORD(2, 2), &data);
    if (error != 0) FailedCall("WSAStartup", error);
  }
  ~Native() {
    if (socket != INVALID_SOCKET) ::closesocket(socket);
    WSACleanup();
  }
  Native(const Native&) = delete;
  Native& operator=(const Native&) = delete;

  SOCKET socket = INVALID_SOCKET;
};

UdpPort::UdpPort() : native_(std::make_unique<Native>()) {
  native_->socket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (native_->socket == INVALID_SOCKET) FailedCall("socket", WSAGetLastError());
  // A request to a port where nothing listens comes back as an ICMP error, which Windows
  // would otherwise report as a failure of the next receive and so end the listening for
  // the replies of every other target.
  BOOL report = FALSE;
  DWORD returned = 0;
  WSAIoctl(native_->socket, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned,
           nullptr, nullptr);
}

UdpPort::~UdpPort() = default;

bool UdpPort::SendTo(const SsrpTarget& target, std::span<const std::uint8_t> datagram) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(target.port);
  std::memcpy(&address.sin_addr, target.address.data(), target.address.size());
  if (::sendto(native_->socket, reinterpret_cast<const char*>(datagram.data()),
               static_cast<int>(datagram.size()), 0, reinterpret_cast<const sockaddr*>(&address),
               sizeof address) != SOCKET_ERROR) {
    return true;
  }
  lastError_ = WSAGetLastError();
  return false;
}

bool UdpPort::EnableBroadcast() {
  const BOOL on = TRUE;
  if (::setsockopt(native_->socket, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on),
                   sizeof on) == 0) {
    return true;
  }
  lastError_ = WSAGetLastError();
  return false;
}

std::optional<bool> UdpPort::Wait(std::chrono::milliseconds timeout) {
  WSAPOLLFD waiting{};
  waiting.fd = native_->socket;
  waiting.events = POLLRDNORM;
  const int ready = WSAPoll(&waiting, 1, static_cast<INT>(timeout.count()));
  if (ready != SOCKET_ERROR) return ready > 0;
  lastError_ = WSAGetLastError();
  return std::nullopt;
}

std::optional<std::size_t> UdpPort::ReceiveFrom(
    std::span<std::uint8_t> buffer, SsrpTarget* from,
    std::optional<std::chrono::steady_clock::time_point>* arrival) {
  sockaddr_in sender{};
  int length = sizeof sender;
  const int received =
      ::recvfrom(native_->socket, reinterpret_cast<char*>(buffer.data()),
                 static_cast<int>(buffer.size()), 0, reinterpret_cast<sockaddr*>(&sender), &length);
  if (received == SOCKET_ERROR) {
    lastError_ = WSAGetLastError();
    return std::nullopt;
  }
  // Winsock keeps no time of arrival.
  *arrival = std::nullopt;
  std::memcpy(from->address.data(), &sender.sin_addr, from->address.size());
  from->port = ntohs(sender.sin_port);
  return static_cast<std::size_t>(received);
}

bool UdpPort::IsAccessDenied(int error) {
  return error == WSAEACCES;
}

bool UdpPort::IsTransient(int error) {
  return error == WSAECONNRESET || error == WSAEWOULDBLOCK || error == WSAEINTR;
}

std::string UdpPort::ErrorText(int error) {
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

}  // namespace torvane::discovery
