#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/WindowHost.h"

namespace torvane::discovery {

// The list of reachable servers, positions 1 to Count().
class NameList {
 public:
  virtual ~NameList() = default;
  virtual std::int32_t Count() = 0;
  virtual std::string Item(std::int16_t position) = 0;
};

// Enumerates the reachable SQL Servers; raises a Failure when it cannot.
class Application {
 public:
  virtual ~Application() = default;
  virtual std::unique_ptr<NameList> ListAvailableSQLServers() = 0;
};

// Creates an enumerator; raises a Failure when none can be had.
class ApplicationFactory {
 public:
  virtual ~ApplicationFactory() = default;
  virtual std::unique_ptr<Application> CreateApplication() = 0;
  // Starts, ahead of time, the enumeration that the next CreateApplication returns, so that
  // the servers answer while the program loads the rest; a failure is left for that call.
  virtual void Prepare() {}
};

// What server discovery needs of the dialog.
class ServerDiscoveryHost : public WindowHost {
 public:
  virtual int ProviderSelectedIndex() = 0;  // -1 while nothing is selected
  virtual void SetServidorLabelEnabled(bool enabled) = 0;
  virtual void SetServidorEnabled(bool enabled) = 0;
  virtual int ServerItemCount() = 0;
  virtual std::string ServerItem(int index) = 0;  // 0-based
  // Appends the names at the end of the list, in their order, in one go.
  virtual void AppendServerItems(const std::vector<std::string>& names) = 0;
};

// What a pick in the provider list does: enables the server field for the SQL Server provider
// and appends the servers that answer discovery to its list; no failure leaves it.
void ListServers(ServerDiscoveryHost& host, ApplicationFactory& applications);

}  // namespace torvane::discovery
