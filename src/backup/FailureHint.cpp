/*
 * Turns a failure's number, the step it came at and the context of the run into the operator's
 * advice. FailureHint chooses a template by number; for a backup device that did not open,
 * DeviceHint refines the choice by the operating-system error read out of the description, and a
 * failed connection is told apart by step, source and form of the server name. Compose then fills
 * the template's placeholders from the context, except for two texts returned as they stand.
 * Nothing is kept between calls.
 */
#include "backup/FailureHint.h"

#include <charconv>
#include <string_view>
#include <utility>
#include <vector>

#include "backup/BackupMessages.h"
#include "common/Text.h"
#include "dbaccess/AdoErrors.h"
#include "dbaccess/Encryption.h"

namespace torvane::backup {

namespace {

// SQL Server's own numbers.
constexpr std::int32_t kCannotOpenBackupDevice = 3201;
constexpr std::int32_t kBackupTerminating = 3013;
constexpr std::int32_t kBackupSetDamaged = 3189;
constexpr std::int32_t kCannotOpenDatabase = 4060;
constexpr std::int32_t kDatabaseDoesNotExist = 911;
constexpr std::int32_t kLoginFailed = 18456;

constexpr int kAccessDenied = 5;  // the operating system's ERROR_ACCESS_DENIED
constexpr int kDefaultPort = 1433;

// Replaces each "{name}" of the template by its value; every value is the operator's own or
// the server's, so nothing in a value is read as a placeholder again, and its line breaks
// cannot start a line of the report's own.
std::string Fill(std::string_view text,
                 const std::vector<std::pair<std::string_view, std::string>>& values) {
  std::string filled;
  while (!text.empty()) {
    // With no opening brace, the second search starts at npos and finds nothing either, so one
    // test ends the loop and the remaining text is appended as it stands.
    const auto open = text.find('{');
    const auto close = text.find('}', open);
    if (open == std::string_view::npos || close == std::string_view::npos) break;
    filled.append(text.substr(0, open));
    const std::string_view name = text.substr(open + 1, close - open - 1);
    bool known = false;
    // The search goes on after a match, so the keys must be distinct: a repeated key would append
    // both its values.
    for (const auto& [key, value] : values) {
      if (key == name) {
        filled += LineFeedsOnly(value);
        known = true;
      }
    }
    // An unknown name stays in the text, braces included: with only "servidor" = "SRV" given,
    // "{servidor}: {x}" becomes "SRV: {x}".
    if (!known) filled.append(text.substr(open, close - open + 1));
    text.remove_prefix(close + 1);
  }
  filled.append(text);
  return filled;
}

// A placeholder added to a template needs its pair here, or it is shown literally. The port is
// empty unless the caller passes one, which only UnreachableHint does, and an unknown service
// account also becomes empty text.
std::string Compose(const char* text, const HintContext& context, std::string port = {}) {
  return Fill(text, {{"servidor", context.server},
                     {"puerto", std::move(port)},
                     {"carpeta", context.destination},
                     {"base", context.database},
                     {"usuario", context.user},
                     {"archivo", context.origin.path},
                     {"cuenta", context.serviceAccount.value_or("")}});
}

// Takes the Windows error code: 2 and 3 are a file and a path not found, 32 a sharing violation,
// 112 a full disk. Other codes give no hint.
std::optional<std::string> DeviceHint(int osError, const HintContext& context) {
  switch (osError) {
    case 2:
    case 3:
      return Compose(kHintFolderNotOnServer, context);
    case kAccessDenied:
      return Compose(context.serviceAccount ? kHintServiceAccountNamed : kHintServiceAccount,
                     context);
    case 32:
      return Compose(kHintFileInUse, context);
    case 112:
      return Compose(kHintDiskFull, context);
    default:
      return std::nullopt;
  }
}

const char* LoginHint(dbaccess::LoginOriginKind kind) {
  switch (kind) {
    case dbaccess::LoginOriginKind::Variables:
      return kHintLoginFromVariables;
    case dbaccess::LoginOriginKind::NamedFile:
      return kHintLoginFromNamedFile;
    case dbaccess::LoginOriginKind::UserFile:
      return kHintLoginFromUserFile;
    case dbaccess::LoginOriginKind::MachineFile:
      return kHintLoginFromMachineFile;
    // Leaves the switch for the final return, which also answers for a value outside the
    // enumerators.
    case dbaccess::LoginOriginKind::BuiltIn:
      break;
  }
  return kHintLoginBuiltIn;
}

bool IsNamedInstance(const std::string& server) {
  return server.find('\\') != std::string::npos;
}

// The server names as the operator writes them: "host\instance" is found through the SQL
// Server Browser; "host,port" names its port; a bare host is a default instance on 1433.
std::string UnreachableHint(const HintContext& context) {
  const std::string& server = context.server;
  // Tested before the port, so "host\instance,1500" gets the instance hint and its port is not
  // read.
  if (IsNamedInstance(server)) return Compose(kHintUnreachableInstance, context);
  std::string port = std::to_string(kDefaultPort);
  if (const auto comma = server.rfind(','); comma != std::string::npos) {
    // In "host, 1500" the comma is at 4, first is 6 and last is 9, which gives "1500". When only
    // spaces or nothing follow the comma, first is npos and 1433 stays.
    const auto first = server.find_first_not_of(' ', comma + 1);
    const auto last = server.find_last_not_of(' ');
    if (first != std::string::npos) port = server.substr(first, last - first + 1);
  }
  return Compose(
      context.encryptionDeclined ? kHintUnreachableOrEncryptionDeclined : kHintUnreachable, context,
      port);
}

}  // namespace

std::optional<int> OperatingSystemError(const std::string& description) {
  constexpr std::string_view kMarker = "Operating system error ";
  const auto at = description.find(kMarker);
  if (at == std::string::npos) return std::nullopt;
  const char* first = description.data() + at + kMarker.size();
  const char* last = description.data() + description.size();
  int number = 0;
  // Parsing stops at the first character that is no digit, so "5(Access is denied.)" gives 5.
  // Missing digits and a number too large for int both set the error and give std::nullopt.
  const auto [end, error] = std::from_chars(first, last, number);
  if (error != std::errc() || end == first) return std::nullopt;
  return number;
}

// Must agree with the path from FailureHint to the access-denied case of DeviceHint. A description
// without an error code yields std::nullopt, which compares unequal to 5.
bool HintNamesServiceAccount(const Failure& failure) {
  return failure.number() == kCannotOpenBackupDevice &&
         OperatingSystemError(failure.description()) == kAccessDenied;
}

std::optional<std::string> FailureHint(const Failure& failure, const HintContext& context) {
  switch (failure.number()) {
    case kCannotOpenBackupDevice:
      if (const auto osError = OperatingSystemError(failure.description())) {
        return DeviceHint(*osError, context);
      }
      return std::nullopt;
    case kBackupTerminating:
      return Compose(kHintBackupTerminated, context);
    case kBackupSetDamaged:
      return Compose(kHintBackupDamaged, context);
    case kCannotOpenDatabase:
      return Compose(kHintDatabaseNotOpened, context);
    case kDatabaseDoesNotExist:
      return Compose(kHintDatabaseMissing, context);
    case kLoginFailed:
      return Compose(LoginHint(context.origin.kind), context);
    case dbaccess::kErrorProviderNotFound:
      // Returned without Compose, so a placeholder in this text would not be filled.
      return std::string(kHintNoDriver);
    case dbaccess::kErrorTimeout:
      // FreeTDS waits for the SQL Server Browser's answer until the login time-out.
      if (context.step == FailedStep::Connecting) {
        return Compose(
            IsNamedInstance(context.server) ? kHintUnreachableInstance : kHintLoginTimeout,
            context);
      }
      // A time-out at FailedStep::Other has no hint.
      if (context.step == FailedStep::Statement) return Compose(kHintStatementTimeout, context);
      return std::nullopt;
    case dbaccess::kErrorUnspecified:
      if (context.step != FailedStep::Connecting) return std::nullopt;
      // The order matters: the unreachable-server hint is the fallback, so the provider's source
      // and an encryption refusal must be ruled out first.
      if (failure.source() == dbaccess::kOdbcProviderSource) {
        return std::string(kHintNotSqlServerProvider);
      }
      if (dbaccess::IsEncryptionRefusal(failure)) {
        return Compose(kHintEncryption, context);
      }
      return UnreachableHint(context);
    default:
      return std::nullopt;
  }
}

}  // namespace torvane::backup
