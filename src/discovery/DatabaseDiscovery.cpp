#include "discovery/DatabaseDiscovery.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string_view>

#include "common/Failure.h"
#include "common/Text.h"
#include "common/Wipe.h"
#include "dbaccess/AdoConstants.h"
#include "dbaccess/ConnectionStrings.h"
#include "discovery/DiscoveryMessages.h"

namespace torvane::discovery {

namespace {

constexpr std::string_view kApplicationMark = "TORV";

// The name, upper-cased by the user's locale, holds the mark. The locale upper-cases ASCII
// letters as ASCII in every locale (a Turkish "i" too), so an ASCII name, the usual kind, is
// tested in place without a copy.
bool IsApplicationDatabase(const std::string& name) {
  const bool ascii = std::all_of(name.begin(), name.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) return ToUpperLocale(name).find(kApplicationMark) != std::string::npos;
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; };
  return std::search(name.begin(), name.end(), kApplicationMark.begin(), kApplicationMark.end(),
                     [&](char c, char mark) { return upper(c) == mark; }) != name.end();
}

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
      if (name && IsApplicationDatabase(*name)) {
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
