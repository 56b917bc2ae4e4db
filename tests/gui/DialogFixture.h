#pragma once

#include <memory>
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

// The real window over scripted connections and a fixed server list.
class DialogFixture : public WindowFixture {
 public:
  explicit DialogFixture(std::string argumentText = "");

  FixedServerList servers;
};

}  // namespace torvane::gui
