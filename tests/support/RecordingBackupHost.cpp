/*
 * Each getter records its own name before it hands out the scripted value, so the log keeps field
 * reads in order with the window calls.
 */
#include "support/RecordingBackupHost.h"

namespace torvane::support {

std::string RecordingBackupHost::ProviderText() {
  Record("ProviderText");
  return provider.Read();
}

std::string RecordingBackupHost::ServerText() {
  Record("ServerText");
  return server.Read();
}

std::string RecordingBackupHost::DatabaseText() {
  Record("DatabaseText");
  return database.Read();
}

std::string RecordingBackupHost::DestinationText() {
  Record("DestinationText");
  return destination.Read();
}

std::string RecordingBackupHost::ClaveRegistro() {
  Record("ClaveRegistro");
  return claveRegistro;
}

bool RecordingBackupHost::EjecucionAutomatica() {
  Record("EjecucionAutomatica");
  return ejecucionAutomatica;
}

// The call log gets only the name; the text is kept in logged.
void RecordingBackupHost::LogSuccess(const std::string& text) {
  Record("LogSuccess");
  logged.push_back(text);
}

}  // namespace torvane::support
