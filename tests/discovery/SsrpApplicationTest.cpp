/*
 * Tests how SsrpApplication asks its targets for SQL servers and decides when to stop listening.
 * The scripted socket and the application read the same clock in the shared state, so waiting
 * moves that clock and elapsed times can be compared exactly. A test queues arrivals, lists the
 * servers, and then checks the names, the requests sent and the time spent. Other cases cover
 * refused targets, a failing socket, floods, and replies from the wrong source.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "common/Failure.h"
#include "discovery/ScriptedDatagramSocket.h"
#include "discovery/SsrpApplication.h"
#include "discovery/SsrpBytes.h"

namespace torvane::discovery {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::Record;
using testing::ScriptedDatagramSocket;
using testing::SvrResp;

// Positions start at 1 and are passed as 16-bit values, so the list may hold at most 32767 names
// here.
std::vector<std::string> Names(NameList& list) {
  std::vector<std::string> names;
  for (int i = 1; i <= list.Count(); ++i) names.push_back(list.Item(static_cast<std::int16_t>(i)));
  return names;
}

class SsrpApplicationTest : public ::testing::Test {
 protected:
  std::vector<std::string> Run() {
    SsrpApplication application(std::make_unique<ScriptedDatagramSocket>(state), settings,
                                [this] { return state->now; });
    return Names(*application.ListAvailableSQLServers());
  }

  // Replies must be queued in ascending time, because the fake socket looks only at the front of
  // the queue. With no source given, a reply comes from the first target that was sent a request.
  void Reply(std::chrono::milliseconds at, const std::string& server) {
    state->arrivals.push_back({at, SvrResp(Record(server, "MSSQLSERVER"))});
  }

  std::shared_ptr<ScriptedDatagramSocket::State> state =
      std::make_shared<ScriptedDatagramSocket::State>();
  // The two targets differ in both address and port, so a mix-up of either shows. Listening ends
  // after 1000 ms of quiet, or after 5000 ms in total.
  SsrpSettings settings{
      {SsrpTarget{{127, 0, 0, 1}, 1434}, SsrpTarget{{127, 0, 0, 2}, 5000}}, 1000ms, 5000ms};
};

TEST_F(SsrpApplicationTest, SendsOneClntBcastExToEveryTarget) {
  Run();

  EXPECT_THAT(state->sentTo, ElementsAre(settings.targets[0], settings.targets[1]));
  EXPECT_THAT(state->sent,
              ElementsAre(std::vector<std::uint8_t>{0x02}, std::vector<std::uint8_t>{0x02}));
}

TEST_F(SsrpApplicationTest, NoReplyEndsAfterTheQuietTime) {
  EXPECT_TRUE(Run().empty());
  EXPECT_EQ(state->Elapsed(), 1000ms);
}

// Each reply restarts the quiet time: C at 2700 ms moves the end to 3700 ms, so the reply at 3800
// ms comes too late.
TEST_F(SsrpApplicationTest, ListensUntilTheNetworkHasBeenQuietAfterTheLastReply) {
  Reply(900ms, "A");
  Reply(1800ms, "B");
  Reply(2700ms, "C");
  Reply(3800ms, "LATE");

  EXPECT_THAT(Run(), ElementsAre("A", "B", "C"));
  EXPECT_EQ(state->Elapsed(), 3700ms);
}

// The program sends the request as it starts and collects the answers when start-up asks for
// the list: the quiet and the wait count from the request, and an answer that waited in the
// socket's buffer from its arrival.
TEST_F(SsrpApplicationTest, ARequestSentAheadCountsItsTimesFromTheRequest) {
  Reply(200ms, "A");
  Reply(1100ms, "B");
  SsrpApplication application(std::make_unique<ScriptedDatagramSocket>(state), settings,
                              [this] { return state->now; });
  application.SendRequest();
  EXPECT_EQ(state->sent.size(), 2u);
  state->now += 900ms;  // the program loads the rest meanwhile

  // A, which arrived at 200 ms, keeps the listening open until 1200 ms. B falls within that at
  // 1100 ms and moves the end to 2100 ms.
  EXPECT_THAT(Names(*application.ListAvailableSQLServers()), ElementsAre("A", "B"));
  EXPECT_EQ(state->sent.size(), 2u) << "the request is not sent again";
  EXPECT_EQ(state->Elapsed(), 2100ms);
}

TEST_F(SsrpApplicationTest, AnAnswerThatWaitedInTheBufferEndsTheQuietFromItsArrival) {
  Reply(200ms, "A");
  SsrpApplication application(std::make_unique<ScriptedDatagramSocket>(state), settings,
                              [this] { return state->now; });
  application.SendRequest();
  state->now += 900ms;

  EXPECT_THAT(Names(*application.ListAvailableSQLServers()), ElementsAre("A"));
  // The end is 200 + 1000 ms. Counting from the moment the answer was read, at 900 ms, would give
  // 1900 ms.
  EXPECT_EQ(state->Elapsed(), 1200ms);
}

TEST_F(SsrpApplicationTest, StopsAtTheWaitHoweverManyRepliesKeepComing) {
  // Gaps of 400 ms never reach the quiet time, so only the total wait ends the run. The 12th reply
  // comes at 4800 ms and the 13th, at 5200 ms, is too late.
  for (int i = 1; i <= 20; ++i) Reply(std::chrono::milliseconds(i * 400), "S" + std::to_string(i));

  EXPECT_EQ(Run().size(), 12u);
  EXPECT_EQ(state->Elapsed(), 5000ms);
}

TEST_F(SsrpApplicationTest, DatagramsThatAreNoReplyDoNotExtendTheListening) {
  Reply(100ms, "A");
  // If this datagram counted as a reply, the quiet time would last until 1800 ms and B would be
  // listed.
  state->arrivals.push_back({800ms, {0x04, 0x00}});
  state->arrivals.push_back({1050ms, {}});
  Reply(1200ms, "B");

  EXPECT_THAT(Run(), ElementsAre("A"));
  EXPECT_EQ(state->Elapsed(), 1100ms);
}

// The instance MSSQLSERVER is listed under the bare server name, while another instance is added
// after a backslash. The second SRV1 reply adds nothing.
TEST_F(SsrpApplicationTest, KeepsTheNamesOfEveryReplyInTheOrderTheyFirstCame) {
  state->arrivals.push_back(
      {10ms, SvrResp(Record("SRV1", "MSSQLSERVER") + Record("SRV1", "SQLEXPRESS"))});
  Reply(20ms, "SRV2");
  Reply(30ms, "SRV1");

  EXPECT_THAT(Run(), ElementsAre("SRV1", "SRV1\\SQLEXPRESS", "SRV2"));
}

TEST_F(SsrpApplicationTest, AnUnreachableTargetDoesNotKeepTheOthersFromBeingAsked) {
  // The refused target is not recorded as sent to, so the reply below comes from the second target
  // and passes the source check.
  state->refusedPorts = {1434};
  Reply(10ms, "SRV2");

  EXPECT_THAT(Run(), ElementsAre("SRV2"));
  EXPECT_THAT(state->sentTo, ElementsAre(settings.targets[1]));
}

TEST_F(SsrpApplicationTest, FailsWhenNoTargetCouldBeAsked) {
  state->refusedPorts = {1434, 5000};

  EXPECT_THROW(Run(), Failure);
}

TEST_F(SsrpApplicationTest, FailsWhenTheSocketFails) {
  state->receiveFails = true;

  EXPECT_THROW(Run(), Failure);
}

// There are 40000 distinct names on offer. After 81 datagrams 32400 are known, and the next one
// passes the limit, so the count stops at 32768 and later arrivals stay unread. That count is one
// more than a signed 16-bit counter can hold.
TEST_F(SsrpApplicationTest, AFloodStopsOnceThereAreMoreDistinctNamesThanTheListCanHold) {
  for (int i = 0; i < 100; ++i) {
    std::string records;
    for (int k = 0; k < 400; ++k) {
      records += Record("S" + std::to_string(i) + "-" + std::to_string(k), "MSSQLSERVER");
    }
    state->arrivals.push_back({1ms * i, SvrResp(records)});
  }

  SsrpApplication application(std::make_unique<ScriptedDatagramSocket>(state), settings,
                              [this] { return state->now; });
  const auto list = application.ListAvailableSQLServers();

  EXPECT_EQ(list->Count(), 32768);
  EXPECT_FALSE(state->arrivals.empty());
}

// However many copies of a name arrive, it counts once: a flood of one name hides nobody.
TEST_F(SsrpApplicationTest, RepeatedNamesCountOnceBeforeTheLimit) {
  // These are 40000 records but a single distinct name, so the limit is not reached and SRV1 is
  // still heard.
  std::string copies;
  for (int k = 0; k < 400; ++k) copies += Record("FLOOD", "MSSQLSERVER");
  for (int i = 0; i < 100; ++i) state->arrivals.push_back({1ms * i, SvrResp(copies)});
  Reply(200ms, "SRV1");
  Reply(201ms, "FLOOD");

  EXPECT_THAT(Run(), ElementsAre("FLOOD", "SRV1"));
}

// A server asked directly answers from where it was asked; anyone else's answer is no answer.
TEST_F(SsrpApplicationTest, AServerAskedDirectlyCountsOnlyFromItsAddressAndPort) {
  const auto from = [this](std::chrono::milliseconds at, const std::string& server,
                           SsrpTarget source) {
    state->arrivals.push_back({at, SvrResp(Record(server, "MSSQLSERVER")), source});
  };
  from(10ms, "OTHERHOST", SsrpTarget{{127, 0, 0, 9}, 1434});
  from(20ms, "OTHERPORT", SsrpTarget{{127, 0, 0, 1}, 1435});
  // This pairs the second target's address with the first target's port: both were asked, but not
  // together, so the answer is dropped.
  from(30ms, "SWAPPED", SsrpTarget{{127, 0, 0, 2}, 1434});
  from(40ms, "REAL1", settings.targets[0]);
  from(50ms, "REAL2", settings.targets[1]);

  EXPECT_THAT(Run(), ElementsAre("REAL1", "REAL2"));
}

// A broadcast cannot know who will answer, so the sender's address is left open and only the port
// must match the one asked.
TEST_F(SsrpApplicationTest, ABroadcastCountsAnyAnswerFromItsPort) {
  settings.targets = {SsrpTarget{{255, 255, 255, 255}, 1434}};
  state->arrivals.push_back(
      {10ms, SvrResp(Record("LAN1", "MSSQLSERVER")), SsrpTarget{{192, 168, 1, 20}, 1434}});
  state->arrivals.push_back(
      {20ms, SvrResp(Record("ODDPORT", "MSSQLSERVER")), SsrpTarget{{192, 168, 1, 21}, 40000}});

  EXPECT_THAT(Run(), ElementsAre("LAN1"));
}

TEST_F(SsrpApplicationTest, AskingForAPositionOutsideTheListFails) {
  Reply(10ms, "SRV1");
  SsrpApplication application(std::make_unique<ScriptedDatagramSocket>(state), settings,
                              [this] { return state->now; });
  const auto list = application.ListAvailableSQLServers();

  // Positions 0 and 2 lie on either side of the only valid one.
  EXPECT_THROW(list->Item(0), Failure);
  EXPECT_THROW(list->Item(2), Failure);
  EXPECT_EQ(list->Item(1), "SRV1");
}

}  // namespace
}  // namespace torvane::discovery
