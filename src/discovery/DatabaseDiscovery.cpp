#include "discovery/DatabaseDiscovery.h"

#include <exception>
#include <memory>

#include "common/Failure.h"
#include "common/Text.h"
#include "common/Wipe.h"
#include "dbaccess/AdoConstants.h"
#include "dbaccess/ConnectionStrings.h"
#include "discovery/DiscoveryMessages.h"

namespace torvane::discovery {

namespace {

void SetNormalPointer(DatabaseDiscoveryHost& host) {
  host.SetPointer(Pointer::Default);
  host.Repaint();
  host.DoEvents();
}

}  // namespace

void FindApplicationDatabase(DatabaseDiscoveryHost& host, dbaccess::ConnectionFactory& connections,
                             const dbaccess::LoginSource& logins,
                             const std::string& applicationTitle) {
  if (!dbaccess::IsSqlServerProvider(host.ProviderText())) return;
  // Both stay alive until the run ends, also after a failure, and are then dropped without
  // an explicit Close.
  std::unique_ptr<dbaccess::Connection> connection;
  std::unique_ptr<dbaccess::Recordset> databases;
  try {
    std::string connectionString =
        dbaccess::ServerOnlyConnectionString(host.ServerText(), logins().primary);
    const WipeOnExit wipeConnectionString(connectionString);
    host.SetPointer(Pointer::Busy);
    host.Repaint();
    host.DoEvents();

    connection = connections.CreateConnection();
    connection->SetMode(dbaccess::kModeRead);
    connection->SetConnectionString(connectionString);
    connection->Open();
    databases = connection->Execute("sp_databases", dbaccess::kOptionUnspecified);
    while (!databases->Eof()) {
      const auto name = databases->Field("Database_name");
      if (name && ToUpperLocale(*name).find("TORV") != std::string::npos) {
        host.SetDatabaseText(*name);
      }
      databases->MoveNext();
    }
    databases->Close();
    databases.reset();
    connection->Close();
    connection.reset();
    SetNormalPointer(host);
  } catch (const Failure& failure) {
    SetNormalPointer(host);
    host.ShowMessage(std::string(kDatabaseListFailure) + "\r\n" + failure.description(),
                     MessageIcon::Warning, applicationTitle);
  } catch (const std::exception& failure) {
    SetNormalPointer(host);
    host.ShowMessage(std::string(kDatabaseListFailure) + "\r\n" + failure.what(),
                     MessageIcon::Warning, applicationTitle);
  }
}

}  // namespace torvane::discovery
