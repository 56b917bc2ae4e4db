#pragma once

#include <memory>
#include <string>

namespace torvane::dbaccess {

// FreeTDS's ODBC driver checks a server's certificate only for a server that it finds as a
// section of its configuration file (the connection string's "Servername="), a section that
// holds the address, "encryption = require", "ca file" and "check certificate hostname = yes";
// it ignores a "CA file" in the connection string and one in the file's [global] section.
//
// This object is such a section of the program's own: a freetds.conf (and a copy of the CA
// file, so that no path has to survive that file's syntax) in a folder that only this account
// can enter, made in $XDG_RUNTIME_DIR when that is this account's own and in /tmp otherwise,
// and named by FREETDSCONF, which FreeTDS reads before any other configuration file. Nothing
// in it is secret: the logins stay in the connection string. While it lives it holds a
// process-wide lock, so that two connections never see each other's FREETDSCONF; the
// destructor removes the files and restores the variable. It must outlive the driver's
// connect call, which reads both files.
class FreeTdsServerSection {
 public:
  // server: as ServerForDriver writes it for FreeTDS ("host,port" or "host\instance");
  // caFile: a PEM file, or empty for the system's authorities. Raises a Failure with a
  // sentence when the CA file cannot be read, the name cannot be written into the file or the
  // files cannot be made; on Windows it always does (the check is not offered there).
  FreeTdsServerSection(const std::string& server, const std::string& caFile,
                       const std::string& driver);
  ~FreeTdsServerSection();
  FreeTdsServerSection(const FreeTdsServerSection&) = delete;
  FreeTdsServerSection& operator=(const FreeTdsServerSection&) = delete;

  // The value for "Servername=".
  static const char* Name();

 private:
  struct Files;
  std::unique_ptr<Files> files_;
};

}  // namespace torvane::dbaccess
