#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/Failure.h"
#include "dbaccess/OdbcConnectionString.h"
#include "dbaccess/OdbcReadBack.h"
#include "dbaccess/OleDbConnectionString.h"

namespace {

using torvane::dbaccess::BuildOdbcConnectionString;
using torvane::dbaccess::OleDbConnectionString;

// Whatever the OLE DB string holds, the ODBC string built from it must read back, by the
// driver's own rules, as exactly the attributes it was built from and no others.
void CheckRoundTrip(const OleDbConnectionString& attributes, const std::string& driver,
                    bool freeTds) {
  std::string odbc;
  try {
    odbc = BuildOdbcConnectionString(attributes, driver, "");
  } catch (const torvane::Failure&) {
    return;
  }
  const auto read = torvane::dbaccess::testing_odbc::ReadBack(odbc, freeTds);
  if (!read) std::abort();
  std::size_t i = 2;
  if (read->size() < 2 || (*read)[0].first != "DRIVER" || (*read)[1].first != "SERVER") {
    std::abort();
  }
  if (!freeTds && (*read)[1].second != attributes.server.value_or("")) std::abort();
  if (attributes.database && !attributes.database->empty()) {
    if (read->size() <= i ||
        (*read)[i] != std::pair<std::string, std::string>{"DATABASE", *attributes.database}) {
      std::abort();
    }
    ++i;
  }
  const std::pair<std::string, std::string> uid{"UID", attributes.user.value_or("")};
  const std::pair<std::string, std::string> pwd{"PWD", attributes.password.value_or("")};
  if (read->size() <= i + 1 || (*read)[i] != uid || (*read)[i + 1] != pwd) std::abort();
  if (read->size() != i + 2 + (freeTds ? 2 : 0)) std::abort();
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
