#pragma once

#include <memory>
#include <string>

#include "dbaccess/Connection.h"
#include "dbaccess/OdbcSettings.h"

namespace torvane::dbaccess {

class OdbcEnvironment;

// A Connection over ODBC that takes the SQL Server OLE DB provider's connection strings and
// reports its failures as ADO would: the server's own number and text where it sent one.
class OdbcConnection final : public Connection {
 public:
  // With an environment of its own.
  explicit OdbcConnection(OdbcSettings settings);
  // With the environment that other connections share.
  OdbcConnection(OdbcSettings settings, std::shared_ptr<OdbcEnvironment> environment);
  ~OdbcConnection() override;

  OdbcConnection(OdbcConnection&&) noexcept;
  OdbcConnection& operator=(OdbcConnection&&) noexcept;
  OdbcConnection(const OdbcConnection&) = delete;
  OdbcConnection& operator=(const OdbcConnection&) = delete;

  void SetMode(int mode) override;
  void SetConnectionString(const std::string& connectionString) override;
  void SetCommandTimeout(int seconds) override;
  void SetConnectionTimeout(int seconds) override;
  void Open() override;
  std::unique_ptr<Recordset> Execute(const std::string& statement,
                                     int options = kOptionUnspecified) override;
  void Cancel() override;
  int State() const override;
  void Close() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace torvane::dbaccess
