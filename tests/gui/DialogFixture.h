#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "common/HostTypes.h"
#include "dialog/ServerDiscovery.h"
#include "dialog/frmConexionBaseDeDatos.h"
#include "settings/NumberLocale.h"
#include "settings/UserSettings.h"
#include "settings/modRegistro.h"
#include "support/FixedClock.h"
#include "support/MemoryRegistry.h"
#include "support/ScriptedConnection.h"

namespace torvane::gui {

inline constexpr const char* kApplication = "torvane-copia";
inline constexpr const char* kDataKey = "Software\\Torvane2000_001\\ConexionDatos";
inline constexpr const char* kJet = "Microsoft Jet 4.0 OLE DB Provider";
inline constexpr const char* kSqlServer = "Microsoft OLE DB Provider for SQL Server";

// A server list that answers with fixed names and counts the enumerations.
class FixedServerList : public discovery::ApplicationFactory {
 public:
  std::unique_ptr<discovery::Application> CreateApplication() override;

  std::vector<std::string> names;
  int enumerations = 0;
  // What the application-wide pointer was while the servers were listed.
  bool busyWhileListing = false;
};

// A box the window showed, as the operator saw it before pressing OK.
struct SeenBox {
  QString text;
  int icon;
  QString title;
};

// The real window over an in-memory registry, scripted connections and a fixed server list.
// Every box is read and closed as soon as it is up.
class DialogFixture {
 public:
  explicit DialogFixture(std::string argumentText = "");

  void Store(const std::string& provider, const std::string& server, const std::string& database,
             const std::string& destination);
  std::string Stored(const std::string& name) const;
  std::string StoredDestination() const;

  dialog::frmConexionBaseDeDatos& form();
  template <class Widget>
  Widget* Find(const char* name) {
    return form().findChild<Widget*>(name);
  }

  support::MemoryRegistry memory;
  settings::NumberLocale locale;
  settings::modRegistro registro{memory, locale};
  settings::UserSettings userSettings{memory};
  support::ScriptedConnectionFactory connections;
  support::FixedClock clock;
  FixedServerList servers;
  std::vector<SeenBox> boxes;

 private:
  std::string argumentText_;
  std::unique_ptr<dialog::frmConexionBaseDeDatos> form_;
};

}  // namespace torvane::gui
