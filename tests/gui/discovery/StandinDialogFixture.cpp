/*
 * Wraps the program's own server discovery so that a call of ListAvailableSQLServers leaves a line
 * in a call log that the connections share, which lets a test read the order of both.
 * LoggedSystemDiscovery puts a LoggedApplication around what the system factory creates, and
 * StandinDialogFixture hands that factory to the window. PointDiscoveryAt sets environment
 * variables for the whole process, so it belongs before the discovery it has to steer.
 */
#include "StandinDialogFixture.h"

#include <QComboBox>
#include <cstdlib>

#include "discovery/SsrpSettings.h"
#include "discovery/SystemApplicationFactory.h"
#include "support/LoopbackSsrpGuard.h"

namespace torvane::gui {

namespace {

class LoggedApplication : public discovery::Application {
 public:
  LoggedApplication(support::SharedCallLog log, std::unique_ptr<discovery::Application> inner)
      : log_(std::move(log)), inner_(std::move(inner)) {}

  std::unique_ptr<discovery::NameList> ListAvailableSQLServers() override {
    log_->Add("ListAvailableSQLServers");
    return inner_->ListAvailableSQLServers();
  }

 private:
  support::SharedCallLog log_;
  std::unique_ptr<discovery::Application> inner_;
};

}  // namespace

LoggedSystemDiscovery::LoggedSystemDiscovery(support::SharedCallLog log)
    : log_(std::move(log)), system_(discovery::MakeSystemApplicationFactory()) {}

std::unique_ptr<discovery::Application> LoggedSystemDiscovery::CreateApplication() {
  return std::make_unique<LoggedApplication>(log_, system_->CreateApplication());
}

// The member servers is built only after the WindowFixture base, so the base constructor may keep
// a reference to it but not call it. In the class, log has to stay declared before servers, which
// copies it.
StandinDialogFixture::StandinDialogFixture(std::string argumentText,
                                           dbaccess::ConnectionFactory* realConnections)
    : WindowFixture(std::move(argumentText), servers,
                    // As the program has them from its variables.
                    dbaccess::Logins{
                        {"sa", "Clave-sa-1", {dbaccess::LoginOriginKind::Variables, {}}},
                        {"sistema", "Clave-sistema-1", {dbaccess::LoginOriginKind::Variables, {}}}},
                    realConnections) {
  // Puts connection calls in the log that already takes the enumerations.
  connections.ShareLog(log);
}

void StandinDialogFixture::PointDiscoveryAt(int port) {
  const std::string target = "127.0.0.1:" + std::to_string(port);
  ::setenv(discovery::kSsrpTargetsVariable, target.c_str(), 1);
  ::setenv(discovery::kSsrpQuietVariable, "300", 1);
}

std::vector<QString> StandinDialogFixture::ServerItems() {
  auto* list = Find<QComboBox>("cboServidor");
  std::vector<QString> items;
  for (int i = 0; i < list->count(); ++i) items.push_back(list->itemText(i));
  return items;
}

dbaccess::OdbcSettings FreeTdsSettings() {
  dbaccess::OdbcSettings settings;
  settings.driver = "FreeTDS";
  return settings;
}

QString UnsafeDiscoveryEnvironment() {
  const auto unsafe = support::UnsafeSsrpTargets();
  return unsafe ? QString::fromStdString(*unsafe) : QString();
}

}  // namespace torvane::gui
