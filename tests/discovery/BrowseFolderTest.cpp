/*
 * Checks how a picked folder becomes a path ending in a backslash, and how that path reaches the
 * destination field. A scripted picker gives an answer, no answer or a failure, and a recording
 * host keeps its calls as text so that their order can be compared. BrowseFolder lets a picker's
 * failure through to its caller, while ChooseDestinationFolder absorbs it and leaves the host
 * alone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/Failure.h"
#include "discovery/BrowseFolderModule.h"

namespace torvane::discovery {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Answers the folder dialog as scripted and remembers the titles it was shown with.
class ScriptedFolderPicker : public FolderPicker {
 public:
  std::optional<std::string> answer;
  bool fails = false;
  std::vector<std::string> titles;

  std::optional<std::string> PickFolder(const std::string& title) override {
    // Recorded before the failure is thrown, so a dialog that fails still counts as shown.
    titles.push_back(title);
    if (fails) throw Failure(5, "dialog unavailable", "test");
    return answer;
  }
};

class RecordingFolderChooserHost : public FolderChooserHost {
 public:
  std::vector<std::string> calls;
  void SetDestinationText(const std::string& text) override {
    calls.push_back("SetDestinationText(" + text + ")");
  }
  void SendTab() override { calls.push_back("SendTab"); }
};

struct PathCase {
  const char* chosen;
  const char* expected;
};

class BrowseFolderPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(BrowseFolderPathTest, ThePathEndsInOneBackslash) {
  ScriptedFolderPicker picker;
  picker.answer = GetParam().chosen;
  std::string path = "unchanged";

  EXPECT_TRUE(BrowseFolder(picker, "title", path));
  EXPECT_EQ(path, GetParam().expected);
  EXPECT_THAT(picker.titles, ElementsAre("title"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrowseFolderPathTest,
    ::testing::Values(PathCase{"C:\\", "C:\\"}, PathCase{"C:\\Copias", "C:\\Copias\\"},
                      PathCase{"\\\\srv\\share\\dir\\", "\\\\srv\\share\\dir\\"},
                      PathCase{"/var/backups", "/var/backups\\"}, PathCase{"/", "/\\"}));

class NoChoiceTest : public ::testing::TestWithParam<std::optional<std::string>> {};

TEST_P(NoChoiceTest, LeavesThePathAsItWas) {
  ScriptedFolderPicker picker;
  picker.answer = GetParam();
  std::string path = "unchanged";

  EXPECT_FALSE(BrowseFolder(picker, "title", path));
  EXPECT_EQ(path, "unchanged");
}

// An empty answer is treated like a cancel: the result is false and no lone backslash is written
// to the path.
INSTANTIATE_TEST_SUITE_P(CancelOrNoFileSystemPath, NoChoiceTest,
                         ::testing::Values(std::nullopt, std::string()));

TEST(BrowseFolderTest, PassesFailuresOn) {
  ScriptedFolderPicker picker;
  picker.fails = true;
  std::string path;

  EXPECT_THROW(BrowseFolder(picker, "title", path), Failure);
}

TEST(ExaminarTest, AChoiceFillsTheDestinationAndThenQueuesTheTab) {
  ScriptedFolderPicker picker;
  picker.answer = "D:\\Copias";
  RecordingFolderChooserHost host;

  ChooseDestinationFolder(host, picker);

  EXPECT_THAT(picker.titles, ElementsAre("Seleccione la carpeta de destino"));
  // The order matters here: the text has to be in the field before the tab is sent.
  EXPECT_THAT(host.calls, ElementsAre("SetDestinationText(D:\\Copias\\)", "SendTab"));
}

TEST(ExaminarTest, ACancelOrAFailureChangesNothing) {
  RecordingFolderChooserHost host;
  // With no answer set, the picker returns nullopt, which stands for a cancel. Both attempts use
  // the same host, so the single check at the end covers them together.
  ScriptedFolderPicker cancelled;
  ChooseDestinationFolder(host, cancelled);
  ScriptedFolderPicker failing;
  failing.fails = true;
  ChooseDestinationFolder(host, failing);

  EXPECT_THAT(host.calls, IsEmpty());
}

}  // namespace
}  // namespace torvane::discovery
