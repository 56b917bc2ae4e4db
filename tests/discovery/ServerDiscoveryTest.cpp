/*
 * Runs ListServers against a recording host and a scripted application factory, with no window and
 * no network. A test sets the selected index, the items already listed and the names to report,
 * calls ListServers, then checks the host's state and often the call log. Host and factory write
 * to the same log, so the order of calls across both can be compared as one sequence. A second
 * host keeps the pending enumeration instead of collecting it, which separates what the handler
 * does at once from what happens on collection. Parameterized cases cover merging of names,
 * failures at various steps and the limits of a signed 16-bit counter.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "discovery/DiscoveryFakes.h"
#include "discovery/ServerDiscovery.h"
#include "support/CallOrder.h"

namespace torvane::discovery {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::RecordingServerDiscoveryHost;
using testing::ScriptedApplicationFactory;
using Step = ScriptedApplicationFactory::Step;

class ServerDiscoveryTest : public ::testing::Test {
 protected:
  // The host joins the log in the constructor body, after the members are built; without it the
  // host's calls would be missing from the sequence that the tests compare.
  ServerDiscoveryTest() { host.ShareLog(log); }

  // Must stay declared before applications, whose initializer reads it: members are built in the
  // order of their declaration.
  support::SharedCallLog log = support::NewCallLog();
  RecordingServerDiscoveryHost host;
  ScriptedApplicationFactory applications{log};
};

// The parameter is the selected index.
class NoEnumerationTest : public ServerDiscoveryTest, public ::testing::WithParamInterface<int> {};

TEST_P(NoEnumerationTest, DisablesTheServerFieldAndContactsNothing) {
  host.selectedIndex = GetParam();
  host.items = {"SRV1"};
  // A name that differs from the listed one: had an enumeration run, SRV2 would show up among the
  // items.
  applications.names = {"SRV2"};

  ListServers(host, applications);

  // ElementsAre compares the whole log, so an additional call fails the test just as a missing one
  // does.
  EXPECT_THAT(log->calls(), ElementsAre("SetServidorLabelEnabled(0)", "SetServidorEnabled(0)",
                                        "SetPointer(0)", "Repaint", "DoEvents"));
  EXPECT_EQ(applications.created, 0);
  EXPECT_THAT(host.items, ElementsAre("SRV1"));
}

INSTANTIATE_TEST_SUITE_P(JetOrNothingSelected, NoEnumerationTest, ::testing::Values(0, -1));

TEST_F(ServerDiscoveryTest, SqlServerEnablesTheFieldAndEnumeratesBetweenThePointers) {
  host.selectedIndex = 1;
  applications.names = {"SRV1", "SRV2"};

  ListServers(host, applications);

  // The pointer changes before the slow work and returns to 0 after it, each time followed by a
  // repaint and DoEvents. The name list is released before the application that supplied it, and
  // both before the pointer is restored.
  EXPECT_THAT(log->calls(),
              ElementsAre("SetServidorLabelEnabled(1)", "SetServidorEnabled(1)", "SetPointer(11)",
                          "Repaint", "DoEvents", "CreateApplication", "ListAvailableSQLServers",
                          "AppendServerItems(SRV1,SRV2)", "ReleaseNameList", "ReleaseApplication",
                          "SetPointer(0)", "Repaint", "DoEvents"));
}

struct AppendCase {
  const char* name;
  std::vector<std::string> items;
  std::vector<std::string> reported;
  std::vector<std::string> expected;
};

// The host's list before the call is items, the enumeration reports reported, and expected is the
// entire list afterwards, old entries first.
class AppendTest : public ServerDiscoveryTest, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(AppendTest, AppendsEachNameTheListDoesNotHoldYetInTheOrderReported) {
  host.selectedIndex = 1;
  host.items = GetParam().items;
  applications.names = GetParam().reported;

  ListServers(host, applications);

  EXPECT_THAT(host.items, ElementsAreArray(GetParam().expected));
}

// Names are compared exactly, so case and blanks make a different name. A reported name is skipped
// if the list holds it by then, whether from before or from this run: SRV1 plus SRV1, SRV2, SRV2
// gives SRV1, SRV2. Existing entries are left alone even when repeated: A, A plus A, B, A gives A,
// A, B. The lambda turns the name field into the test's name, so it may hold only letters, digits
// and underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppendTest,
    ::testing::Values(
        AppendCase{"NoServerFound", {"SRV1"}, {}, {"SRV1"}},
        AppendCase{"OrderKept", {}, {"C", "A", "B"}, {"C", "A", "B"}},
        AppendCase{
            "KnownAndRepeatedNamesOnce", {"SRV1"}, {"SRV1", "SRV2", "SRV2"}, {"SRV1", "SRV2"}},
        AppendCase{"LetterCaseMakesANewName", {"SRV1"}, {"srv1"}, {"SRV1", "srv1"}},
        AppendCase{"NothingTrimmed", {"SRV1"}, {"SRV1 ", " SRV1"}, {"SRV1", "SRV1 ", " SRV1"}},
        AppendCase{"DuplicateItemsAlreadyThereStay", {"A", "A"}, {"A", "B", "A"}, {"A", "A", "B"}},
        AppendCase{
            "InstanceNames", {"SRV1"}, {"SRV1\\SQLEXPRESS", "SRV1"}, {"SRV1", "SRV1\\SQLEXPRESS"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ServerDiscoveryTest, ChoosingAgainAppendsOnlyWhatIsNewAndRemovesNothing) {
  host.selectedIndex = 1;
  applications.names = {"SRV1", "SRV2"};
  ListServers(host, applications);
  host.selectedIndex = 0;
  ListServers(host, applications);
  EXPECT_EQ(host.servidorEnabled, false);
  EXPECT_THAT(host.items, ElementsAre("SRV1", "SRV2"));

  host.selectedIndex = 1;
  // The known names come back in another order and after the new one; the old entries must keep
  // their places and only SRV3 goes to the end.
  applications.names = {"SRV3", "SRV2", "SRV1"};
  ListServers(host, applications);

  // Three calls but two applications: the call with index 0 creates none.
  EXPECT_EQ(applications.created, 2);
  EXPECT_EQ(host.labelEnabled, true);
  EXPECT_EQ(host.servidorEnabled, true);
  EXPECT_THAT(host.items, ElementsAre("SRV1", "SRV2", "SRV3"));
}

// A list that nobody sees yet: the host keeps the enumeration and collects it only when asked.
class KeepingHost : public RecordingServerDiscoveryHost {
 public:
  // Empty until ListServers hands an enumeration over, which lets the tests assert that the
  // handover took place.
  std::optional<PendingServerList> kept;
  void ReceiveServers(PendingServerList servers) override { kept.emplace(std::move(servers)); }
};

class KeptEnumerationTest : public ::testing::Test {
 protected:
  KeptEnumerationTest() { host.ShareLog(log); }

  support::SharedCallLog log = support::NewCallLog();
  KeepingHost host;
  ScriptedApplicationFactory applications{log};
};

TEST_F(KeptEnumerationTest, TheHandlerEndsWithoutListingAndTheNamesComeWhenCollected) {
  host.selectedIndex = 1;
  host.items = {"SRV1"};
  applications.names = {"SRV1", "SRV2"};

  ListServers(host, applications);

  // The application is created while the handler runs, but neither listed nor released: the kept
  // enumeration still needs it. The pointer is back to 0 before any name has been read.
  EXPECT_THAT(log->calls(),
              ElementsAre("SetServidorLabelEnabled(1)", "SetServidorEnabled(1)", "SetPointer(11)",
                          "Repaint", "DoEvents", "CreateApplication", "SetPointer(0)", "Repaint",
                          "DoEvents"));
  ASSERT_TRUE(host.kept.has_value());
  // Marks where the handler's calls end, so that the comparison below sees just those made by the
  // collection.
  const auto before = static_cast<std::ptrdiff_t>(log->calls().size());

  // AppendTo is called on an rvalue, as it uses the enumeration up. The release must be logged
  // while host.kept still holds the moved-from object, so it cannot wait for that object's
  // destruction.
  std::move(*host.kept).AppendTo(host);

  EXPECT_THAT(std::vector<std::string>(log->calls().begin() + before, log->calls().end()),
              ElementsAre("ListAvailableSQLServers", "AppendServerItems(SRV2)", "ReleaseNameList",
                          "ReleaseApplication"));
  EXPECT_THAT(host.items, ElementsAre("SRV1", "SRV2"));
}

TEST_F(KeptEnumerationTest, AListingThatFailsWhenCollectedEndsSilently) {
  host.selectedIndex = 1;
  applications.names = {"SRV1"};
  // The listing step is first reached on collection, so ListServers itself still succeeds and
  // hands the enumeration over.
  applications.failAt = Step::List;

  ListServers(host, applications);
  ASSERT_TRUE(host.kept.has_value());
  std::move(*host.kept).AppendTo(host);

  EXPECT_TRUE(host.items.empty());
  EXPECT_TRUE(host.messages().empty());
  EXPECT_EQ(log->calls().back(), "ReleaseApplication");
}

struct FailureCase {
  const char* name;
  // Unset when no step of the application is scripted to fail, as in the cases about the count or
  // the host's append.
  std::optional<Step> failAt;
  // Counted from 1: position 2 fails after SRV1 was appended. It is 0 in the cases that do not
  // fail at an item.
  std::int16_t failItemPosition;
  std::optional<std::int32_t> count;
  std::optional<std::string> failAppendOf;
  std::vector<std::string> expected;
  // True where the listing succeeded, so that a name list exists and has to be released even
  // though the run fails later.
  bool releasesList;
};

class FailureTest : public ServerDiscoveryTest,
                    public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, EndsSilentlyWithTheNormalPointerKeepingWhatWasAppended) {
  const auto& param = GetParam();
  host.selectedIndex = 1;
  host.items = {"OLD"};
  applications.names = {"SRV1", "SRV2", "SRV3"};
  applications.failAt = param.failAt;
  applications.failItemPosition = param.failItemPosition;
  applications.countOverride = param.count;
  host.failAppendOf = param.failAppendOf;

  ListServers(host, applications);

  EXPECT_THAT(host.items, ElementsAreArray(param.expected));
  EXPECT_EQ(host.labelEnabled, true);
  EXPECT_EQ(host.servidorEnabled, true);
  EXPECT_TRUE(host.messages().empty());
  // Built from the end backwards by inserting at the front. NameUnreadable gives ReleaseNameList,
  // ReleaseApplication, SetPointer(0), Repaint, DoEvents; EnumeratorMissing has nothing to release
  // and keeps the last three.
  std::vector<std::string> tail = {"SetPointer(0)", "Repaint", "DoEvents"};
  if (param.failAt != Step::Create) tail.insert(tail.begin(), "ReleaseApplication");
  if (param.releasesList) tail.insert(tail.begin(), "ReleaseNameList");
  EXPECT_TRUE(support::InOrder(log->calls(), tail)) << "released, then the normal pointer";
  EXPECT_EQ(log->calls().back(), "DoEvents");
}

// 32768 and -32769 lie one step outside the signed 16-bit range of -32768 to 32767, so the run
// ends before the first name. The last two cases fail at SRV2 and keep SRV1: names appended
// earlier are not rolled back.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailureTest,
    ::testing::Values(FailureCase{"EnumeratorMissing", Step::Create, 0, {}, {}, {"OLD"}, false},
                      FailureCase{"ListingFails", Step::List, 0, {}, {}, {"OLD"}, false},
                      FailureCase{"CountAbove32767", {}, 0, 32768, {}, {"OLD"}, true},
                      FailureCase{"CountBelowTheCounter", {}, 0, -32769, {}, {"OLD"}, true},
                      FailureCase{"NameUnreadable", Step::Item, 2, {}, {}, {"OLD", "SRV1"}, true},
                      FailureCase{"AppendRefused", {}, 0, {}, "SRV2", {"OLD", "SRV1"}, true}),
    [](const auto& test) { return std::string(test.param.name); });

// Unlike -32769, a count of -1 fits 16 bits, but there is no position from 1 up to -1, so SRV1 is
// not appended.
TEST_F(ServerDiscoveryTest, ANegativeCountThatFitsTheCounterEnumeratesNothing) {
  host.selectedIndex = 1;
  applications.names = {"SRV1"};
  applications.countOverride = -1;

  ListServers(host, applications);

  EXPECT_TRUE(host.items.empty());
}

TEST_F(ServerDiscoveryTest, AListGrownPastTheCounterEndsTheRun) {
  host.selectedIndex = 1;
  for (int i = 0; i < 32766; ++i) host.items.push_back("S" + std::to_string(i));
  applications.names = {"N1", "N2", "N3"};

  ListServers(host, applications);

  // 32,766 items fit the counter before N1, 32,767 before N2; 32,768 before N3 do not.
  ASSERT_EQ(host.items.size(), 32768u);
  EXPECT_EQ(host.items.back(), "N2");
  // Running past the counter must restore the pointer like any other end of the run.
  EXPECT_EQ(host.pointer(), Pointer::Default);
}

// 32767 is the largest count that fits the counter. The reported names are N0 to N19999, then N0
// to N12766 again. N5 and N7 are listed beforehand and stay in front, so the result holds 20,000
// names: those two and the 19,998 others in the order first reported.
TEST_F(ServerDiscoveryTest, TheLargestEnumerationGivesTheResultOfAFullScan) {
  host.selectedIndex = 1;
  host.items = {"N5", "N7"};
  std::vector<std::string> expected = host.items;
  for (int i = 0; i < 32767; ++i) {
    applications.names.push_back("N" + std::to_string(i % 20000));
    // Leaves out the second round of names and the two that the list already starts with.
    if (i >= 20000 || i == 5 || i == 7) continue;
    expected.push_back(applications.names.back());
  }

  ListServers(host, applications);

  EXPECT_EQ(host.items, expected);
}

}  // namespace
}  // namespace torvane::discovery
