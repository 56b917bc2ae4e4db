/*
 * Opens nothing itself: each connection gets its own copy of the stored settings and is left for
 * the caller to open.
 */
#include "dbaccess/OdbcConnectionFactory.h"

#include <utility>

#include "dbaccess/OdbcConnection.h"

namespace torvane::dbaccess {

OdbcConnectionFactory::OdbcConnectionFactory(OdbcSettings settings)
    : settings_(std::move(settings)) {}

std::unique_ptr<Connection> OdbcConnectionFactory::CreateConnection() {
  return std::make_unique<OdbcConnection>(settings_);
}

}  // namespace torvane::dbaccess
