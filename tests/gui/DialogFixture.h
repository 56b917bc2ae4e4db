#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "WindowFixture.h"
#include "discovery/ServerDiscovery.h"

namespace torvane::gui {

// A server list that answers with fixed names and counts the enumerations.
class FixedServerList : public discovery::ApplicationFactory {
 public:
  std::unique_ptr<discovery::Application> CreateApplication() override;

  std::vector<std::string> names;
  int enumerations = 0;
  // What the application-wide pointer was while the servers were listed.
  bool busyWhileListing = false;
};

// A folder dialog that gives the answer set beforehand (a folder, or nothing for a cancel)
// and keeps the titles it was shown with.
class ScriptedFolderPicker : public discovery::FolderPicker {
 public:
  std::optional<std::string> PickFolder(const std::string& title) override;

  std::optional<std::string> answer;
  std::vector<std::string> titles;
};

// The real window over scripted connections, a fixed server list and a scripted folder
// dialog.
class DialogFixture : public WindowFixture {
 public:
  explicit DialogFixture(std::string argumentText = "");

  FixedServerList servers;
  ScriptedFolderPicker folders;
};

}  // namespace torvane::gui
