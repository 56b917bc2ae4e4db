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

class ServerDiscoveryHost;

// An enumeration whose request may be out and whose answers nobody has collected yet. A host
// whose list nobody sees (a start without a window, which may end without ever showing it)
// keeps it, and collects only when its list is wanted.
class PendingServerList {
 public:
  explicit PendingServerList(std::unique_ptr<Application> application);

  // Collects the answers and appends to the host's list the names it does not hold yet. A
  // failure ends it silently; the names appended before it stay.
  void AppendTo(ServerDiscoveryHost& host) &&;

 private:
  std::unique_ptr<Application> application_;
};

// What server discovery needs of the dialog.
class ServerDiscoveryHost : public WindowHost {
 public:
  // The enumeration that the handler started; a list on the screen takes its names at once.
  virtual void ReceiveServers(PendingServerList servers);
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
