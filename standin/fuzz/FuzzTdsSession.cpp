#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <thread>
#include <vector>

#include "standin/EventLog.h"
#include "standin/StandinConfig.h"
#include "standin/TdsPacket.h"
#include "standin/TdsSession.h"
#include "standin/TdsTokenWriter.h"

namespace {

using namespace torvane::standin;

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) {
    out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// A LOGIN7 for "sa" with an empty password, so that the fuzzed bytes reach the requests a
// logged-in client sends.
std::vector<std::uint8_t> Login(std::uint32_t version) {
  std::vector<std::uint8_t> login(94, 0);
  Put32(login, 0, 98);
  Put32(login, 4, version);
  Put32(login, 8, 4096);
  login[40] = 94;  // user name: 2 characters at offset 94
  login[42] = 2;
  for (const char c : {'s', 'a'}) {
    login.push_back(static_cast<std::uint8_t>(c));
    login.push_back(0);
  }
  return Packetize(TdsPacketType::Login7, login, 4096, 0);
}

// With no database configured every BACKUP fails before it reaches the file system, so the
// fuzzer cannot write files wherever its statements point.
const StandinConfig& Config() {
  static const StandinConfig config = [] {
    StandinConfig c;
    c.accounts = {{"sa", ""}};
    c.defaultBackupFolder = "/nonexistent";
    c.ssrpServers.clear();
    return c;
  }();
  return config;
}

}  // namespace

// The whole server side of a connection: PRELOGIN and LOGIN7, then the fuzzer's bytes as the
// client's packets, with the answers read and dropped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  std::vector<std::uint8_t> stream = Login((data[0] & 1) != 0 ? kTds71 : kTds74);
  stream.insert(stream.end(), data + 1, data + size);

  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    return 0;
  }
  std::thread client([&stream, fd = fds[0]] {
    std::size_t sent = 0;
    while (sent < stream.size()) {
      const ssize_t n = send(fd, stream.data() + sent, stream.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) {
        break;
      }
      sent += static_cast<std::size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    char sink[4096];
    while (recv(fd, sink, sizeof sink, 0) > 0) {
    }
  });
  static EventLog log("");
  {
    TdsSession session(fds[1], 1, "fuzz", Config(), log);
    session.Run();
  }
  client.join();
  close(fds[0]);
  return 0;
}
