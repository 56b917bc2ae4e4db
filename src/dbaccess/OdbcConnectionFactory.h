#pragma once

#include <memory>

#include "dbaccess/Connection.h"
#include "dbaccess/OdbcSettings.h"

namespace torvane::dbaccess {

class OdbcEnvironment;

// Its connections share one driver manager's environment, so that the driver manager's
// configuration is read once for all of them.
class OdbcConnectionFactory final : public ConnectionFactory {
 public:
  explicit OdbcConnectionFactory(OdbcSettings settings = OdbcSettings::FromEnvironment());

  std::unique_ptr<Connection> CreateConnection() override;

 private:
  OdbcSettings settings_;
  std::shared_ptr<OdbcEnvironment> environment_;
};

}  // namespace torvane::dbaccess
