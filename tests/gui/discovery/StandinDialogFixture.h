#pragma once

#include <QString>
#include <vector>

#include "WindowFixture.h"
#include "dbaccess/OdbcSettings.h"
#include "discovery/ServerDiscovery.h"
#include "support/CallLog.h"
#include "support/StandinProcess.h"

namespace torvane::gui {

// Server discovery as the program does it, over SSRP and the real sockets, with a line in a
// shared log for every enumeration, so that its order against the connections shows.
class LoggedSystemDiscovery : public discovery::ApplicationFactory {
 public:
  explicit LoggedSystemDiscovery(support::SharedCallLog log);
  std::unique_ptr<discovery::Application> CreateApplication() override;

 private:
  support::SharedCallLog log_;
  std::unique_ptr<discovery::ApplicationFactory> system_;
};

// The real window with the program's own server discovery, pointed at a stand-in's SSRP
// port (or a closed one), over an in-memory registry and scripted connections.
class StandinDialogFixture : public WindowFixture {
 public:
  // With realConnections, the window connects through them (the real ODBC driver, for one);
  // otherwise through the scripted ones.
  explicit StandinDialogFixture(std::string argumentText = "",
                                dbaccess::ConnectionFactory* realConnections = nullptr);

  // Points discovery in this process at 127.0.0.1:port only; the quiet time stays short
  // because every reply here comes from loopback.
  static void PointDiscoveryAt(int port);

  std::vector<QString> ServerItems();

  support::SharedCallLog log = support::NewCallLog();
  LoggedSystemDiscovery servers{log};
};

// The real ODBC driver that the stand-in is tested with.
dbaccess::OdbcSettings FreeTdsSettings();

// Why discovery must not run in this process, or empty when it may.
QString UnsafeDiscoveryEnvironment();

}  // namespace torvane::gui
