/*
 * Builds each connection from a copy of the stored settings and a shared pointer to the one
 * environment its constructor creates, with no ODBC call made here.
 */
#include "dbaccess/OdbcConnectionFactory.h"

#include <utility>

#include "dbaccess/OdbcConnection.h"
#include "dbaccess/OdbcEnvironment.h"

namespace torvane::dbaccess {

OdbcConnectionFactory::OdbcConnectionFactory(OdbcSettings settings)
    : settings_(std::move(settings)), environment_(std::make_shared<OdbcEnvironment>()) {}

std::unique_ptr<Connection> OdbcConnectionFactory::CreateConnection() {
  return std::make_unique<OdbcConnection>(settings_, environment_);
}

}  // namespace torvane::dbaccess
