#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/Failure.h"
#include "discovery/DatabaseDiscovery.h"
#include "discovery/ServerDiscovery.h"
#include "support/CallLog.h"
#include "support/RecordingWindowHost.h"

namespace torvane::discovery::testing {

inline Failure TestFailure(const std::string& description) {
  return Failure(-2147467259, description, "test");
}

// The server-list side of the dialog: the list itself, the enabled states, and a log of
// every call (shared with the window operations) so that the order of the steps shows.
class RecordingServerDiscoveryHost : public support::RecordingWindowHost<ServerDiscoveryHost> {
 public:
  int selectedIndex = -1;
  std::vector<std::string> items;
  std::optional<bool> labelEnabled;
  std::optional<bool> servidorEnabled;
  // The append of this name raises a failure instead.
  std::optional<std::string> failAppendOf;

  int ProviderSelectedIndex() override { return selectedIndex; }
  void SetServidorLabelEnabled(bool enabled) override {
    labelEnabled = enabled;
    Record(std::string("SetServidorLabelEnabled(") + (enabled ? "1" : "0") + ")");
  }
  void SetServidorEnabled(bool enabled) override {
    servidorEnabled = enabled;
    Record(std::string("SetServidorEnabled(") + (enabled ? "1" : "0") + ")");
  }
  int ServerItemCount() override { return static_cast<int>(items.size()); }
  std::string ServerItem(int index) override { return items.at(static_cast<std::size_t>(index)); }
  // A list that refuses a name keeps the ones before it.
  void AppendServerItems(const std::vector<std::string>& names) override {
    std::string recorded;
    for (const std::string& name : names) recorded += (recorded.empty() ? "" : ",") + name;
    Record("AppendServerItems(" + recorded + ")");
    for (const std::string& name : names) {
      if (failAppendOf == name) throw TestFailure("append refused");
      items.push_back(name);
    }
  }
};

// An enumeration that reports fixed names, or fails where told; its objects log their
// creation, listing and release into the host's log.
class ScriptedApplicationFactory : public ApplicationFactory {
 public:
  enum class Step { Create, List, Item };

  std::vector<std::string> names;
  std::optional<std::int32_t> countOverride;
  std::optional<Step> failAt;
  std::int16_t failItemPosition = 0;
  int created = 0;

  explicit ScriptedApplicationFactory(support::SharedCallLog log) : log_(std::move(log)) {}

  std::unique_ptr<Application> CreateApplication() override;

 private:
  class List : public NameList {
   public:
    explicit List(ScriptedApplicationFactory& script) : script_(script) {}
    ~List() override { script_.log_->Add("ReleaseNameList"); }
    std::int32_t Count() override {
      return script_.countOverride.value_or(static_cast<std::int32_t>(script_.names.size()));
    }
    std::string Item(std::int16_t position) override {
      if (script_.failAt == Step::Item && position == script_.failItemPosition) {
        throw TestFailure("item unreadable");
      }
      return script_.names.at(static_cast<std::size_t>(position - 1));
    }

   private:
    ScriptedApplicationFactory& script_;
  };

  class App : public Application {
   public:
    explicit App(ScriptedApplicationFactory& script) : script_(script) {}
    ~App() override { script_.log_->Add("ReleaseApplication"); }
    std::unique_ptr<NameList> ListAvailableSQLServers() override {
      script_.log_->Add("ListAvailableSQLServers");
      if (script_.failAt == Step::List) throw TestFailure("listing failed");
      return std::make_unique<List>(script_);
    }

   private:
    ScriptedApplicationFactory& script_;
  };

  support::SharedCallLog log_;
};

inline std::unique_ptr<Application> ScriptedApplicationFactory::CreateApplication() {
  log_->Add("CreateApplication");
  ++created;
  if (failAt == Step::Create) throw TestFailure("SQL-DMO missing");
  return std::make_unique<App>(*this);
}

// The database side of the dialog: the two texts read and the database field written.
class RecordingDatabaseDiscoveryHost : public support::RecordingWindowHost<DatabaseDiscoveryHost> {
 public:
  std::string provider = "Microsoft OLE DB Provider for SQL Server";
  std::string server = "SRV1";
  std::string database = "before";

  std::string ProviderText() override { return provider; }
  std::string ServerText() override { return server; }
  void SetDatabaseText(const std::string& text) override {
    Record("SetDatabaseText(" + text + ")");
    database = text;
  }
};

}  // namespace torvane::discovery::testing
