/*
 * Builds the dialog over the fixture's registry, clock and connections, and records the message
 * boxes it raises. A test calls Store first, then form(), which constructs the window on the first
 * call and returns the same one later. Stored and StoredDestination read through the same registry
 * objects that the window was given.
 */
#include "WindowFixture.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QtTest>

namespace torvane::gui {

WindowFixture::WindowFixture(std::string argumentText, discovery::ApplicationFactory& servers,
                             dbaccess::Logins logins, dbaccess::ConnectionFactory* realConnections)
    : argumentText_(std::move(argumentText)),
      servers_(servers),
      logins_(std::move(logins)),
      realConnections_(realConnections) {}

void WindowFixture::Store(const std::string& provider, const std::string& server,
                          const std::string& database, const std::string& destination) {
  registro.EscribirValor(settings::kHkeyLocalMachine, kDataKey, "ADOProvider", provider);
  registro.EscribirValor(settings::kHkeyLocalMachine, kDataKey, "ADOServer", server);
  registro.EscribirValor(settings::kHkeyLocalMachine, kDataKey, "ADODataSource", database);
  userSettings.SaveSetting(kApplication, "Configuracion", "Destino", destination);
}

std::string WindowFixture::Stored(const std::string& name) const {
  return settings::ToText(registro.LeerValor(settings::kHkeyLocalMachine, kDataKey, name));
}

std::string WindowFixture::StoredDestination() const {
  return userSettings.GetSetting(kApplication, "Configuracion", "Destino");
}

dialog::frmConexionBaseDeDatos& WindowFixture::form() {
  if (!form_) {
    // The box is recorded before the click that dismisses it. It must have an OK button, since
    // button() returns null for one that is absent.
    auto readAndClose = [this](QMessageBox& box) {
      boxes.push_back(SeenBox{box.text(), static_cast<int>(box.icon()), box.windowTitle()});
      box.button(QMessageBox::Ok)->click();
    };
    // Services are chosen here once, so a later change to folderPicker_ does not reach the window.
    // A null realConnections_ selects the scripted connections.
    form_ = std::make_unique<dialog::frmConexionBaseDeDatos>(dialog::QtDialogServices{
        {registro, userSettings, realConnections_ != nullptr ? *realConnections_ : connections,
         clock, [logins = logins_] { return logins; }, servers_, kApplication, kApplication,
         argumentText_},
        dialog::QtMessageBox(readAndClose),
        folderPicker_});
  }
  return *form_;
}

void ShowAndActivate(QWidget& window) {
  window.show();
  window.activateWindow();
  // A failed QVERIFY records the failure and returns from this helper only; the calling test
  // carries on.
  QVERIFY(QTest::qWaitForWindowActive(&window));
}

}  // namespace torvane::gui
