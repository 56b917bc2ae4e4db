/*
 * Implements the host as a log plus plain fields. Setters append an entry with their argument and
 * then store the value; getters and actions append just their name, and the getters return the
 * stored field. Tests compare these entries as exact strings, so a change in their wording breaks
 * the order checks.
 */
#include "RecordingStartupHost.h"

#include "common/Failure.h"

namespace torvane::startup {

void RecordingStartupHost::SetNumeroDeInstalacion(std::uint8_t number) {
  // The number is promoted to int, so 1 is logged as the digit "1" and not as a character code.
  calls.push_back("SetNumeroDeInstalacion(" + std::to_string(number) + ")");
  numero = number;
}
void RecordingStartupHost::SetClaveRegistro(const std::string& path) {
  calls.push_back("SetClaveRegistro(" + path + ")");
  clave = path;
}
void RecordingStartupHost::SetEjecucionAutomatica(bool value) {
  calls.push_back(value ? "SetEjecucionAutomatica(true)" : "SetEjecucionAutomatica(false)");
  automatica = value;
}
std::string RecordingStartupHost::InstalacionCaption() {
  calls.push_back("InstalacionCaption");
  return caption;
}
void RecordingStartupHost::SetInstalacionCaption(const std::string& text) {
  calls.push_back("SetInstalacionCaption(" + text + ")");
  caption = text;
}
void RecordingStartupHost::RepaintInstalacion() {
  calls.push_back("RepaintInstalacion");
}
void RecordingStartupHost::SetApplicationPointer(Pointer pointer) {
  // The pointer is logged by its numeric value, which is what the tests spell out, as in
  // "SetApplicationPointer(0)".
  calls.push_back("SetApplicationPointer(" + std::to_string(static_cast<int>(pointer)) + ")");
}
void RecordingStartupHost::DoEvents() {
  calls.push_back("DoEvents");
}
void RecordingStartupHost::ApplyProvider(const std::string& description) {
  calls.push_back("ApplyProvider(" + description + ")");
  // The entry is already logged when this throws, and provider keeps its former value. Empty text
  // is refused like any other unknown description.
  if (description != "Microsoft Jet 4.0 OLE DB Provider" &&
      description != "Microsoft OLE DB Provider for SQL Server") {
    throw Failure(380, "El valor de la propiedad no es v\u00e1lido", "frmConexionBaseDeDatos");
  }
  provider = description;
}
void RecordingStartupHost::SetServerText(const std::string& text) {
  calls.push_back("SetServerText(" + text + ")");
  server = text;
}
void RecordingStartupHost::SetDestinationText(const std::string& text) {
  calls.push_back("SetDestinationText(" + text + ")");
  destination = text;
}
void RecordingStartupHost::SetDatabaseText(const std::string& text) {
  calls.push_back("SetDatabaseText(" + text + ")");
  database = text;
}
std::string RecordingStartupHost::ServerText() {
  calls.push_back("ServerText");
  return server;
}
std::string RecordingStartupHost::DestinationText() {
  calls.push_back("DestinationText");
  return destination;
}
std::string RecordingStartupHost::DatabaseText() {
  calls.push_back("DatabaseText");
  return database;
}
bool RecordingStartupHost::RunBackup() {
  calls.push_back("RunBackup");
  return backupSucceeds;
}
// Control returns to the caller, so a call wrongly made after the end would still show up in the
// log.
void RecordingStartupHost::EndProgram(int status) {
  calls.push_back("EndProgram(" + std::to_string(status) + ")");
  exitStatus = status;
}

}  // namespace torvane::startup
