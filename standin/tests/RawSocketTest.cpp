#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ClientProgram.h"
#include "support/StandinProcess.h"

namespace torvane::standin::clients {
namespace {

using support::StandinOptions;
using support::StandinProcess;

class Socket {
 public:
  // A failed connect is only recorded, so TCP tests must check connected() before they send. For a
  // datagram socket, connect sends nothing and just fixes the peer, which lets both kinds use send
  // and recv without an address.
  Socket(int type, int port) : fd_(socket(AF_INET, type, 0)) {
    timeval limit{5, 0};
    // Without this limit a server that neither answers nor closes would hang the test; with it
    // recv fails after five seconds.
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Socket() { close(fd_); }
  // The destructor closes the descriptor, so a copy would close it a second time.
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  bool connected() const { return connected_; }
  void Send(const std::vector<std::uint8_t>& bytes) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // kills the test program. A failed ASSERT returns from Send only, not from the calling test.
    ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  // Reads until the peer closes; false when it did not within the time limit.
  bool ReadsUntilClosed() {
    char buffer[4096];
    while (true) {
      const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
      if (got == 0) {
        return true;
      }
      if (got < 0) {
        return false;
      }
    }
  }
  std::string ReceiveDatagram() {
    char buffer[65536];
    const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
    // Skips the one-byte type and two-byte length in front of the text. A timeout or a shorter
    // datagram gives an empty string.
    return got < 3 ? std::string() : std::string(buffer + 3, static_cast<std::size_t>(got) - 3);
  }

 private:
  int fd_;
  bool connected_ = false;
};

std::vector<std::uint8_t> Packet(std::uint8_t type, const std::vector<std::uint8_t>& body) {
  // The length counts the 8 header bytes and is stored high byte first: a body of 4 gives 12, so
  // bytes 0 and 12.
  const std::size_t length = body.size() + 8;
  std::vector<std::uint8_t> out(length, 0);
  out[0] = type;
  out[1] = 0x01;
  out[2] = static_cast<std::uint8_t>(length >> 8);
  out[3] = static_cast<std::uint8_t>(length & 0xFF);
  out[6] = 1;
  std::copy(body.begin(), body.end(), out.begin() + 8);
  return out;
}

std::vector<std::uint8_t> HostileLogin() {
  // Length and version are plausible and the other fields stay zero, so the user name is the only
  // field pointing outside.
  std::vector<std::uint8_t> body(94, 0);
  body[0] = 94;
  body[4] = 0x04;
  body[7] = 0x74;
  body[40] = 0xF0;  // user name at offset 0xFFF0, far outside the message
  body[41] = 0xFF;
  body[42] = 0x10;
  return Packet(0x10, body);
}

struct HostileCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
};

class HostileInput : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, ClosesThatConnectionOnlyAndTheServerGoesOn) {
  StandinProcess server;
  // Must be opened before the hostile socket, because the check at the end relies on it being
  // connection 1.
  Socket other(SOCK_STREAM, server.port());
  ASSERT_TRUE(other.connected());
  {
    Socket hostile(SOCK_STREAM, server.port());
    ASSERT_TRUE(hostile.connected());
    hostile.Send(GetParam().bytes);
    EXPECT_TRUE(hostile.ReadsUntilClosed());
  }
  EXPECT_TRUE(server.WaitForEvent("protocol_error"));
  // A full login and query afterwards shows that new clients are still served.
  const auto result = RunTsql(server.port(), "sa", "Clave-sa-1", "sp_databases\ngo\n");
  EXPECT_NE(result.output.find("Torvane2k"), std::string::npos) << result.output;
  // The connection opened before the hostile one (the first) is still up.
  for (const auto& event : server.events("disconnect")) {
    EXPECT_NE(event["connection"], 1) << event.dump();
  }
}

// LengthBelowHeader announces 2 bytes although the header alone takes 8. The prelogin body names
// an option at offset 16 in a body of 5 bytes and lacks the 0xFF that ends the table.
INSTANTIATE_TEST_SUITE_P(
    Packets, HostileInput,
    ::testing::Values(HostileCase{"LengthBelowHeader", {0x12, 0x01, 0x00, 0x02, 0, 0, 0, 0}},
                      HostileCase{"LoginFieldOutside", HostileLogin()},
                      HostileCase{"BatchBeforeLogin", Packet(0x01, {'s', 0, 'p', 0})},
                      HostileCase{"PreloginWithoutTerminator",
                                  Packet(0x12, {0x00, 0x00, 0x10, 0x00, 0x06})},
                      HostileCase{"UnknownPacketType", Packet(0x99, {1, 2, 3})}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Ssrp, AnswersEveryRequestKindWithThePortsOfItsServers) {
  StandinOptions options;
  options.ssrpServers = {{"TORVSRV1", 0, {"MSSQLSERVER", "SQLEXPRESS"}}};
  StandinProcess server(options);
  Socket udp(SOCK_DGRAM, server.ssrpPort());
  const std::string port = std::to_string(server.port());
  const std::string both =
      "ServerName;TORVSRV1;InstanceName;MSSQLSERVER;IsClustered;No;Version;"
      "16.0.1000.6;tcp;" +
      port +
      ";;ServerName;TORVSRV1;InstanceName;"
      "SQLEXPRESS;IsClustered;No;Version;16.0.1000.6;tcp;" +
      port + ";;";
  // Requests 3 and 2 both list all instances; request 4 carries a zero-terminated name and gets
  // that instance alone.
  udp.Send({0x03});
  EXPECT_EQ(udp.ReceiveDatagram(), both);
  udp.Send({0x02});
  EXPECT_EQ(udp.ReceiveDatagram(), both);
  udp.Send({0x04, 'S', 'Q', 'L', 'E', 'X', 'P', 'R', 'E', 'S', 'S', 0});
  EXPECT_EQ(udp.ReceiveDatagram(),
            "ServerName;TORVSRV1;InstanceName;SQLEXPRESS;IsClustered;No;Version;16.0.1000.6;tcp;" +
                port + ";;");
}

TEST(Ssrp, ServersAnswerInTheOrderOfTheirDelaysAndMalformedRequestsGetNothing) {
  StandinOptions options;
  // The list order differs from the delay order, so replies sent in list order would fail.
  options.ssrpServers = {{"SLOW", 400}, {"FAST", 0}, {"MIDDLE", 150}};
  StandinProcess server(options);
  Socket udp(SOCK_DGRAM, server.ssrpPort());
  // Sent first, so that a reply to it would arrive in the place of an expected one.
  udp.Send({0x07, 0x01});
  udp.Send({0x03});
  EXPECT_NE(udp.ReceiveDatagram().find("ServerName;FAST;"), std::string::npos);
  EXPECT_NE(udp.ReceiveDatagram().find("ServerName;MIDDLE;"), std::string::npos);
  EXPECT_NE(udp.ReceiveDatagram().find("ServerName;SLOW;"), std::string::npos);
  const auto requests = server.events("ssrp");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0]["request"], "malformed");
  EXPECT_EQ(requests[1]["request"], "CLNT_UCAST_EX");
}

class BindAddresses : public ::testing::TestWithParam<const char*> {};

TEST_P(BindAddresses, BeyondLoopbackAreRefused) {
  const auto result = RunProgram(
      {TORVANE_STANDIN_PATH, "--bind", GetParam(), "--port", "0", "--ssrp-port", "0"}, "");
  EXPECT_EQ(result.exitCode, 2) << result.output;
  EXPECT_NE(result.output.find("refusing to listen"), std::string::npos) << result.output;
}

INSTANTIATE_TEST_SUITE_P(Addresses, BindAddresses,
                         ::testing::Values("0.0.0.0", "192.168.1.10", "::", "localhost",
                                           "255.255.255.255", "128.0.0.1"));

}  // namespace
}  // namespace torvane::standin::clients
