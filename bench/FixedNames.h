#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "discovery/ServerDiscovery.h"

namespace torvane::bench {

// A server discovery that finds the given names at once, for the benchmarks of what the
// names go into.
class FixedNames : public discovery::ApplicationFactory,
                   public discovery::Application,
                   public discovery::NameList {
 public:
  explicit FixedNames(std::vector<std::string> names) : names_(std::move(names)) {}
  std::unique_ptr<Application> CreateApplication() override {
    return std::make_unique<FixedNames>(names_);
  }
  std::unique_ptr<NameList> ListAvailableSQLServers() override {
    return std::make_unique<FixedNames>(names_);
  }
  std::int32_t Count() override { return static_cast<std::int32_t>(names_.size()); }
  std::string Item(std::int16_t position) override {
    return names_[static_cast<std::size_t>(position - 1)];
  }

 private:
  std::vector<std::string> names_;
};

}  // namespace torvane::bench
