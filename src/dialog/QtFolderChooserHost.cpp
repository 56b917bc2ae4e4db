/*
 * Hands the chosen destination folder and the Tab key request on to the form.
 */
#include "dialog/QtFolderChooserHost.h"

#include "dialog/frmConexionBaseDeDatos.h"

namespace torvane::dialog {

void QtFolderChooserHost::SetDestinationText(const std::string& text) {
  form_.SetDestinationText(text);
}
void QtFolderChooserHost::SendTab() {
  form_.SendTab();
}

}  // namespace torvane::dialog
