/*
 * A libFuzzer target that reads the input bytes as an OLE DB connection string, parses it and
 * builds ODBC strings from the result for a Microsoft driver name and for FreeTDS. Each string is
 * read back and compared with the attributes expected from the parsed fields. A mismatch aborts
 * the process, which the fuzzer reports as a crash.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "common/Failure.h"
#include "dbaccess/Encryption.h"
#include "dbaccess/OdbcConnectionString.h"
#include "dbaccess/OdbcReadBack.h"
#include "dbaccess/OleDbConnectionString.h"
#include "dbaccess/ServerName.h"

namespace {

using torvane::dbaccess::BuildOdbcConnectionString;
using torvane::dbaccess::EncryptionAttributes;
using torvane::dbaccess::OleDbConnectionString;
using torvane::dbaccess::ServerForDriver;

// Whatever the OLE DB string holds, the ODBC string built from it must read back, by the
// driver's own rules, as exactly the attributes it was built from and no others.
void CheckRoundTrip(const OleDbConnectionString& attributes, const std::string& driver,
                    bool freeTds) {
  using Attribute = std::pair<std::string, std::string>;
  std::string odbc;
  std::vector<Attribute> expected{{"DRIVER", driver}};
  try {
    odbc = BuildOdbcConnectionString(attributes, driver, "");
    // The entries must be appended in the order the builder writes them, since the final
    // comparison is of whole vectors.
    expected.emplace_back("SERVER", ServerForDriver(attributes.server.value_or(""), driver));
    // An empty database is expected to be left out like an absent one, whereas an absent user or
    // password is expected as an empty value.
    if (attributes.database && !attributes.database->empty()) {
      expected.emplace_back("DATABASE", *attributes.database);
    }
    expected.emplace_back("UID", attributes.user.value_or(""));
    expected.emplace_back("PWD", attributes.password.value_or(""));
    if (freeTds) {
      expected.emplace_back("TDS_Version", "7.4");
      expected.emplace_back("ClientCharset", "UTF-8");
    }
    for (const auto& [keyword, value] : EncryptionAttributes({}, driver)) {
      expected.emplace_back(keyword, value);
    }
  } catch (const torvane::Failure&) {
    // Refusing a value is a valid outcome, so there is nothing to compare. Any other exception
    // escapes and counts as a crash.
    return;
  }
  const auto read = torvane::dbaccess::testing_odbc::ReadBack(odbc, freeTds);
  if (!read || *read != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  OleDbConnectionString attributes;
  try {
    attributes = OleDbConnectionString::Parse(text);
  } catch (const torvane::Failure&) {
    return 0;
  }
  CheckRoundTrip(attributes, "ODBC Driver 18 for SQL Server", false);
  CheckRoundTrip(attributes, "FreeTDS", true);
  return 0;
}
