#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dbaccess/OdbcCheck.h"
#include "dbaccess/OdbcHandle.h"

namespace torvane::dbaccess {

// The driver manager's environment that the connections of one factory share. unixODBC reads
// its configuration (odbcinst.ini, a dozen times over) when an environment is made, when its
// drivers are listed and when a driver is first connected through it; a later connection of
// the same environment finds all of it in place. Connections on several threads may share it.
class OdbcEnvironment {
 public:
  // Made at the first call; a failure is raised as the connection's own, and the next call
  // tries again.
  const OdbcHandle& Handle(const FailureContext& context);
  // The installed drivers, listed at the first call.
  const std::vector<std::string>& InstalledDrivers(const FailureContext& context);

 private:
  const OdbcHandle& HandleLocked(const FailureContext& context);

  std::mutex mutex_;
  OdbcHandle handle_;
  std::optional<std::vector<std::string>> drivers_;
};

}  // namespace torvane::dbaccess
