#include "StandinDialogFixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QMessageBox>
#include <cstdlib>

#include "dialog/SsrpSettings.h"
#include "dialog/SystemApplicationFactory.h"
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

StandinDialogFixture::StandinDialogFixture(std::string argumentText,
                                           dbaccess::ConnectionFactory* realConnections)
    : argumentText_(std::move(argumentText)), realConnections_(realConnections) {
  connections.ShareLog(log);
}

void StandinDialogFixture::PointDiscoveryAt(int port) {
  const std::string target = "127.0.0.1:" + std::to_string(port);
  ::setenv(discovery::kSsrpTargetsVariable, target.c_str(), 1);
  ::setenv(discovery::kSsrpQuietVariable, "300", 1);
}

dialog::frmConexionBaseDeDatos& StandinDialogFixture::form() {
  if (!form_) {
    auto readAndClose = [this](QMessageBox& box) {
      boxes.push_back(SeenBox{box.text(), static_cast<int>(box.icon()), box.windowTitle()});
      box.button(QMessageBox::Ok)->click();
    };
    form_ = std::make_unique<dialog::frmConexionBaseDeDatos>(dialog::QtDialogServices{
        registro, userSettings, realConnections_ ? *realConnections_ : connections, clock,
        [] {
          return dbaccess::Logins{{"sa", "Clave-sa-1"}, {"sistema", "Clave-sistema-1"}};
        },
        servers, kApplication, kApplication, argumentText_,
        dialog::QtMessageBox(dialog::MessageOutput::Box, readAndClose)});
  }
  return *form_;
}

std::vector<QString> StandinDialogFixture::ServerItems() {
  auto* list = Find<QComboBox>("cboServidor");
  std::vector<QString> items;
  for (int i = 0; i < list->count(); ++i) items.push_back(list->itemText(i));
  return items;
}

void StandinDialogFixture::Store(const std::string& provider, const std::string& server,
                                 const std::string& database, const std::string& destination) {
  registro.EscribirValor(settings::kHkeyLocalMachine, kDataKey, "ADOProvider", provider);
  registro.EscribirValor(settings::kHkeyLocalMachine, kDataKey, "ADOServer", server);
  registro.EscribirValor(settings::kHkeyLocalMachine, kDataKey, "ADODataSource", database);
  userSettings.SaveSetting(kApplication, "Configuracion", "Destino", destination);
}

QString UnsafeDiscoveryEnvironment() {
  const auto unsafe = support::UnsafeSsrpTargets();
  return unsafe ? QString::fromStdString(*unsafe) : QString();
}

}  // namespace torvane::gui
