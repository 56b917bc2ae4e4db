/*
 * Carries start-up's calls to the form: installation number, registry key, caption, field texts,
 * pointer and event handling. Each call is passed on at once and nothing is kept here, so a text
 * read back is whatever the form gives then. The backup and the program's end are also started
 * through the form.
 */
#include "dialog/QtStartupHost.h"

#include "dialog/frmConexionBaseDeDatos.h"

namespace torvane::dialog {

void QtStartupHost::SetNumeroDeInstalacion(std::uint8_t number) {
  form_.SetNumeroDeInstalacion(number);
}
void QtStartupHost::SetClaveRegistro(const std::string& path) {
  form_.SetClaveRegistro(path);
}
void QtStartupHost::SetEjecucionAutomatica(bool value) {
  form_.SetEjecucionAutomatica(value);
}
std::string QtStartupHost::InstalacionCaption() {
  return form_.InstalacionCaption();
}
void QtStartupHost::SetInstalacionCaption(const std::string& caption) {
  form_.SetInstalacionCaption(caption);
}
void QtStartupHost::RepaintInstalacion() {
  form_.RepaintInstalacion();
}
void QtStartupHost::SetApplicationPointer(Pointer pointer) {
  form_.SetApplicationPointer(pointer);
}
void QtStartupHost::DoEvents() {
  form_.DoEvents();
}
// The provider is chosen by its text, not by its position in the list.
void QtStartupHost::ApplyProvider(const std::string& description) {
  form_.SetProviderText(description);
}
void QtStartupHost::SetServerText(const std::string& text) {
  form_.SetServerText(text);
}
void QtStartupHost::SetDestinationText(const std::string& text) {
  form_.SetDestinationText(text);
}
void QtStartupHost::SetDatabaseText(const std::string& text) {
  form_.SetDatabaseText(text);
}
std::string QtStartupHost::ServerText() {
  return form_.ServerText();
}
std::string QtStartupHost::DestinationText() {
  return form_.DestinationText();
}
std::string QtStartupHost::DatabaseText() {
  return form_.DatabaseText();
}
// Start-up runs the same handler as the accept button and returns its result.
bool QtStartupHost::RunBackup() {
  return form_.cmdAceptar_Click();
}
// The exit status is passed on unchanged; the form carries out the ending.
void QtStartupHost::EndProgram(int exitStatus) {
  form_.EndProgram(exitStatus);
}

}  // namespace torvane::dialog
