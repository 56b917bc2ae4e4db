#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "discovery/SsrpApplication.h"
#include "discovery/SsrpBytes.h"
#include "discovery/SystemApplicationFactory.h"
#include "discovery/UdpDatagramSocket.h"
#include "support/LoopbackSsrpGuard.h"
#include "support/SsrpResponder.h"

namespace torvane::discovery {
namespace {

using namespace std::chrono_literals;
using support::SsrpResponder;
using ::testing::ElementsAre;
using testing::Record;
using testing::SvrResp;

std::vector<std::string> Names(NameList& list) {
  std::vector<std::string> names;
  for (int i = 1; i <= list.Count(); ++i) names.push_back(list.Item(static_cast<std::int16_t>(i)));
  return names;
}

// Real sockets: the process must have been told to keep discovery on loopback, and each test
// points it at its own responder only.
class SsrpLoopbackTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no request is sent when the
  // targets are not confined to loopback.
  void SetUp() override {
    if (const auto unsafe = support::UnsafeSsrpTargets()) {
      FAIL() << "refusing to run server discovery: " << *unsafe;
    }
  }

  static SsrpTarget Loopback(std::uint16_t port) { return SsrpTarget{{127, 0, 0, 1}, port}; }
};

TEST_F(SsrpLoopbackTest, CollectsTheRepliesOfAResponderInOrder) {
  SsrpResponder responder(
      {{0ms, SvrResp(Record("SRV1", "MSSQLSERVER"))},
       {30ms, {0x05}},
       {60ms, SvrResp(Record("SRV2", "SQLEXPRESS") + Record("srv1", "MSSQLSERVER"))}});
  SsrpApplication application(OpenUdpDatagramSocket(),
                              {{Loopback(responder.port())}, 300ms, 3000ms});

  const auto list = application.ListAvailableSQLServers();

  EXPECT_THAT(Names(*list), ElementsAre("SRV1", "SRV2\\SQLEXPRESS", "srv1"));
  EXPECT_EQ(responder.requests(), 1);
}

// The program asks ahead, while it loads, so the answers of a large network all wait in the
// socket before the first is read: four times as many as the system's default buffer holds
// (about 250 of these on Linux), and none may be lost.
TEST_F(SsrpLoopbackTest, AFloodOfAnswersWaitingToBeReadLosesNone) {
  constexpr int kServers = 1000;
  // Only a privileged process may go past the system's limit, net.core.rmem_max.
  long limit = 0;
  std::ifstream("/proc/sys/net/core/rmem_max") >> limit;
  if (::geteuid() != 0 && limit < 1024 * 1024) {
    GTEST_SKIP() << "net.core.rmem_max is " << limit
                 << " bytes: an ordinary process gets too small a buffer for " << kServers
                 << " answers";
  }
  std::vector<SsrpResponder::Reply> replies;
  for (int i = 0; i < kServers; ++i) {
    replies.push_back({0ms, SvrResp(Record("SRV" + std::to_string(i), "MSSQLSERVER"))});
  }
  SsrpResponder responder(std::move(replies));
  // A quiet long enough that no pause of a loaded machine between two sends ends the wait.
  SsrpApplication application(OpenUdpDatagramSocket(),
                              {{Loopback(responder.port())}, 2000ms, 60000ms});

  application.SendRequest();
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (responder.sent() < kServers && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(responder.sent(), kServers);
  const auto list = application.ListAvailableSQLServers();

  const std::vector<std::string> names = Names(*list);
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kServers));
  EXPECT_EQ(names.front(), "SRV0");
  EXPECT_EQ(names.back(), "SRV" + std::to_string(kServers - 1));
}

TEST_F(SsrpLoopbackTest, AClosedPortGivesNoNamesAndNoFailure) {
  SsrpApplication application(OpenUdpDatagramSocket(), {{Loopback(1)}, 100ms, 1000ms});

  EXPECT_EQ(application.ListAvailableSQLServers()->Count(), 0);
}

TEST_F(SsrpLoopbackTest, TheProgramsFactoryTakesItsTargetsFromTheEnvironment) {
  SsrpResponder responder({{0ms, SvrResp(Record("SRV9", "MSSQLSERVER"))}});
  const std::string targets = "127.0.0.1:" + std::to_string(responder.port());
  // The port is known only once the responder exists, and both variables must be set before the
  // factory is used. They stay set for the rest of the process.
  ASSERT_EQ(::setenv(kSsrpTargetsVariable, targets.c_str(), 1), 0);
  ASSERT_EQ(::setenv(kSsrpQuietVariable, "200", 1), 0);

  // The factory and the application are temporaries destroyed at the end of this statement, so the
  // list has to work without them.
  const auto names = MakeSystemApplicationFactory()->CreateApplication()->ListAvailableSQLServers();

  EXPECT_THAT(Names(*names), ElementsAre("SRV9"));
}

}  // namespace
}  // namespace torvane::discovery
