/*
 * Tests the socket from OpenUdpDatagramSocket with real Winsock traffic on 127.0.0.1. LoopbackPeer
 * plays the remote end on a port that the system picks. Everything runs on one thread: the test
 * sends first, the peer then reads the waiting request and replies, and the socket under test
 * receives last. The cases cover a full round trip, a timeout and a target whose port is closed.
 */
#include "discovery/UdpDatagramSocket.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "common/Failure.h"

namespace torvane::discovery {
namespace {

using namespace std::chrono_literals;

SsrpTarget Loopback(std::uint16_t port) {
  return SsrpTarget{{127, 0, 0, 1}, port};
}

// A plain Winsock UDP socket on 127.0.0.1 that plays the part of a server answering SSRP.
class LoopbackPeer {
 public:
  LoopbackPeer() {
    WSADATA data{};
    WSAStartup(MAKEWORD(2, 2), &data);
    socket_ = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    // The port stays zero, which makes bind choose a free one; getsockname below finds out which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    int length = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Keeps Answer from blocking for good when no request arrives. Winsock takes this option as a
    // DWORD in milliseconds, not as a timeval.
    const DWORD timeoutMs = 5000;
    ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs),
                 sizeof timeoutMs);
  }
  ~LoopbackPeer() {
    // The socket has to be closed before WSACleanup, which balances the WSAStartup of the
    // constructor.
    Close();
    WSACleanup();
  }
  // A copy would close the same handle twice and call WSACleanup once too often.
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  std::uint16_t port() const { return port_; }

  void Close() {
    if (socket_ != INVALID_SOCKET) ::closesocket(socket_);
    // Makes a second call harmless: a test may close the peer early, and the destructor calls
    // Close again. The port number remains readable.
    socket_ = INVALID_SOCKET;
  }

  // Waits for one datagram and answers its sender with reply; returns what came in.
  std::vector<std::uint8_t> Answer(const std::vector<std::uint8_t>& reply) {
    std::vector<std::uint8_t> request(2048);
    sockaddr_in from{};
    int length = sizeof from;
    const int received = ::recvfrom(socket_, reinterpret_cast<char*>(request.data()),
                                    static_cast<int>(request.size()), 0,
                                    reinterpret_cast<sockaddr*>(&from), &length);
    // A timeout or an error gives an empty vector and sends no reply, so a comparison with the
    // expected request fails.
    if (received == SOCKET_ERROR) return {};
    request.resize(static_cast<std::size_t>(received));
    ::sendto(socket_, reinterpret_cast<const char*>(reply.data()), static_cast<int>(reply.size()),
             0, reinterpret_cast<const sockaddr*>(&from), length);
    return request;
  }

 private:
  SOCKET socket_ = INVALID_SOCKET;
  std::uint16_t port_ = 0;
};

TEST(WinsockDatagramSocketTest, RequestAndReplyTravelWhole) {
  LoopbackPeer peer;
  const auto socket = OpenUdpDatagramSocket();
  const std::array<std::uint8_t, 1> request{0x02};
  socket->SendTo(Loopback(peer.port()), request);
  const std::vector<std::uint8_t> reply{0x05, 0x03, 0x00, 'a', 'b', 'c'};
  // The request is already waiting in the peer's buffer, so no second thread is needed; the reply
  // then waits in the same way for Receive.
  EXPECT_EQ(peer.Answer(reply), std::vector<std::uint8_t>{0x02});
  const auto received = socket->Receive(5s);
  ASSERT_TRUE(received.has_value());
  EXPECT_EQ(received->bytes, reply);
  EXPECT_EQ(received->from, Loopback(peer.port())) << "the peer's own address and port";
}

TEST(WinsockDatagramSocketTest, NothingToReceiveEndsWithNothing) {
  const auto socket = OpenUdpDatagramSocket();
  // Running out of time is an ordinary result, not a failure: the optional is empty and nothing is
  // thrown.
  EXPECT_EQ(socket->Receive(50ms), std::nullopt);
}

// The system reports a request to a closed port on the next receive; the replies of the
// other targets must still come through.
TEST(WinsockDatagramSocketTest, ClosedPortDoesNotStopTheOtherReplies) {
  // Binding a port and closing it again yields a number on which nothing should be listening.
  LoopbackPeer closed;
  const std::uint16_t closedPort = closed.port();
  closed.Close();
  LoopbackPeer peer;
  const auto socket = OpenUdpDatagramSocket();
  const std::array<std::uint8_t, 1> request{0x02};
  // The closed port is asked first, so that its error report can be pending before the good reply
  // is read.
  socket->SendTo(Loopback(closedPort), request);
  socket->SendTo(Loopback(peer.port()), request);
  const std::vector<std::uint8_t> reply{0x05, 0x01, 0x00, 'x'};
  peer.Answer(reply);

  std::optional<Datagram> received;
  const auto end = std::chrono::steady_clock::now() + 5s;
  // A Receive may come back empty without the reply having arrived, so the test asks again for up
  // to five seconds; an exception fails it at once.
  while (!received && std::chrono::steady_clock::now() < end) {
    ASSERT_NO_THROW(received = socket->Receive(1s));
  }
  ASSERT_TRUE(received.has_value());
  EXPECT_EQ(received->bytes, reply);
}

}  // namespace
}  // namespace torvane::discovery
