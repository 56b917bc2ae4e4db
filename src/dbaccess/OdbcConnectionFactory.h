/*
 * Hands out ODBC connections that share one set of settings, read from the environment when the
 * factory is constructed without any.
 */
#pragma once

#include <memory>

#include "dbaccess/Connection.h"
#include "dbaccess/OdbcSettings.h"

namespace torvane::dbaccess {

class OdbcConnectionFactory final : public ConnectionFactory {
 public:
  explicit OdbcConnectionFactory(OdbcSettings settings = OdbcSettings::FromEnvironment());

  std::unique_ptr<Connection> CreateConnection() override;

 private:
  OdbcSettings settings_;
};

}  // namespace torvane::dbaccess
