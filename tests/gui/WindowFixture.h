#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "dbaccess/Connection.h"
#include "dbaccess/Logins.h"
#include "dialog/frmConexionBaseDeDatos.h"
#include "discovery/ServerDiscovery.h"
#include "support/MemoryServices.h"

namespace torvane::gui {

inline constexpr const char* kApplication = "torvane-copia";
inline constexpr const char* kDataKey = "Software\\Torvane2000_001\\ConexionDatos";
inline constexpr const char* kJet = "Microsoft Jet 4.0 OLE DB Provider";
inline constexpr const char* kSqlServer = "Microsoft OLE DB Provider for SQL Server";

// A box the window showed, as the operator saw it before pressing OK.
struct SeenBox {
  QString text;
  int icon;
  QString title;
};

// The real window over an in-memory registry, a fixed clock and scripted connections (or
// the connections given), listing the servers of the discovery given. The window is made
// when first asked for; every box is read and closed as soon as it is up.
class WindowFixture : public support::MemoryServices {
 public:
  void Store(const std::string& provider, const std::string& server, const std::string& database,
             const std::string& destination);
  std::string Stored(const std::string& name) const;
  std::string StoredDestination() const;

  dialog::frmConexionBaseDeDatos& form();
  // The form behind the window, as the core's routines reach it.
  form::FormController& controller() { return form().Controller(); }
  template <class Widget>
  Widget* Find(const char* name) {
    return form().findChild<Widget*>(name);
  }

  std::vector<SeenBox> boxes;

 protected:
  // The servers may be a member of the derived fixture: they are not used before form().
  WindowFixture(std::string argumentText, discovery::ApplicationFactory& servers,
                dbaccess::Logins logins, dbaccess::ConnectionFactory* realConnections = nullptr);

  // None: the toolkit's own folder dialog.
  discovery::FolderPicker* folderPicker_ = nullptr;

 private:
  std::string argumentText_;
  discovery::ApplicationFactory& servers_;
  dbaccess::Logins logins_;
  dbaccess::ConnectionFactory* realConnections_;
  std::unique_ptr<dialog::frmConexionBaseDeDatos> form_;
};

// Shows the window and waits until it is the active one; a test failure when it never is.
void ShowAndActivate(QWidget& window);

}  // namespace torvane::gui
