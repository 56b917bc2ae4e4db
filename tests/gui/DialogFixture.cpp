#include "DialogFixture.h"

#include <QAbstractButton>
#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>

#include "dbaccess/Logins.h"

namespace torvane::gui {

namespace {

class FixedNameList : public discovery::NameList {
 public:
  explicit FixedNameList(std::vector<std::string> names) : names_(std::move(names)) {}
  std::int32_t Count() override { return static_cast<std::int32_t>(names_.size()); }
  std::string Item(std::int16_t position) override {
    return names_.at(static_cast<std::size_t>(position - 1));
  }

 private:
  std::vector<std::string> names_;
};

class FixedApplication : public discovery::Application {
 public:
  explicit FixedApplication(FixedServerList& list) : list_(list) {}
  std::unique_ptr<discovery::NameList> ListAvailableSQLServers() override {
    ++list_.enumerations;
    const QCursor* cursor = QGuiApplication::overrideCursor();
    list_.busyWhileListing = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
    return std::make_unique<FixedNameList>(list_.names);
  }

 private:
  FixedServerList& list_;
};

}  // namespace

std::unique_ptr<discovery::Application> FixedServerList::CreateApplication() {
  return std::make_unique<FixedApplication>(*this);
}

DialogFixture::DialogFixture(std::string argumentText) : argumentText_(std::move(argumentText)) {}

void DialogFixture::Store(const std::string& provider, const std::string& server,
                          const std::string& database, const std::string& destination) {
  registro.EscribirValor(settings::kHkeyLocalMachine, kDataKey, "ADOProvider", provider);
  registro.EscribirValor(settings::kHkeyLocalMachine, kDataKey, "ADOServer", server);
  registro.EscribirValor(settings::kHkeyLocalMachine, kDataKey, "ADODataSource", database);
  userSettings.SaveSetting(kApplication, "Configuracion", "Destino", destination);
}

std::string DialogFixture::Stored(const std::string& name) const {
  return settings::ToText(registro.LeerValor(settings::kHkeyLocalMachine, kDataKey, name));
}

std::string DialogFixture::StoredDestination() const {
  return userSettings.GetSetting(kApplication, "Configuracion", "Destino");
}

dialog::frmConexionBaseDeDatos& DialogFixture::form() {
  if (!form_) {
    auto readAndClose = [this](QMessageBox& box) {
      boxes.push_back(SeenBox{box.text(), static_cast<int>(box.icon()), box.windowTitle()});
      box.button(QMessageBox::Ok)->click();
    };
    form_ = std::make_unique<dialog::frmConexionBaseDeDatos>(dialog::QtDialogServices{
        registro, userSettings, connections, clock,
        [] {
          return dbaccess::Logins{{"sa", "clave-sa"}, {"sistema", "clave-sistema"}};
        },
        servers, kApplication, kApplication, argumentText_,
        dialog::QtMessageBox(dialog::MessageOutput::Box, readAndClose)});
  }
  return *form_;
}

}  // namespace torvane::gui
