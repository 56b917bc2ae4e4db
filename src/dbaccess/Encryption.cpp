/*
 * Turns the optional texts of the encryption settings into checked values, and those into
 * connection attributes for a given ODBC driver. Parsing refuses unknown words and contradictory
 * settings; building the attributes then refuses what that driver cannot do. When a connection
 * fails, one function wraps the driver's failure in a text naming the settings, and another
 * recognises it by that text's opening words, so both must keep using the same constant.
 */
#include "dbaccess/Encryption.h"

#include <array>
#include <string_view>

#include "common/Failure.h"
#include "common/Text.h"
#include "dbaccess/AdoErrors.h"
#include "dbaccess/ConnectionMessages.h"
#include "dbaccess/OdbcConnectionString.h"

namespace torvane::dbaccess {

namespace {

struct ModeWord {
  std::string_view word;
  EncryptMode mode;
};

// The order matters: EncryptModeName returns the first word listed for a mode, so "mandatory" must
// stay ahead of "yes" and "no" ahead of "false".
constexpr std::array<ModeWord, 7> kModeWords{{
    {"optional", EncryptMode::Optional},
    {"mandatory", EncryptMode::Mandatory},
    {"yes", EncryptMode::Mandatory},
    {"true", EncryptMode::Mandatory},
    {"strict", EncryptMode::Strict},
    {"no", EncryptMode::No},
    {"false", EncryptMode::No},
}};

[[noreturn]] void Refuse(const std::string& text, const std::string& source) {
  throw Failure(kErrorInvalidSetting, text, source);
}

// A blank text counts as unset, so a value of only spaces keeps the default instead of being
// refused as an unknown word.
bool IsSet(const std::optional<std::string>& value) {
  return value && !TrimBlanks(*value).empty();
}

bool IsMicrosoft18(const std::string& driver) {
  const std::string lower = AsciiLower(driver);
  return lower.find("odbc driver 18") != std::string::npos ||
         lower.find("msodbcsql18") != std::string::npos ||
         lower.find("msodbcsql.18") != std::string::npos;
}

}  // namespace

const char* EncryptModeName(EncryptMode mode) {
  for (const ModeWord& entry : kModeWords) {
    // data() can serve as a C string only because each word views a whole string literal.
    if (entry.mode == mode) return entry.word.data();
  }
  return "optional";
}

EncryptionSettings ParseEncryptionSettings(const std::optional<std::string>& mode,
                                           const std::optional<std::string>& trust,
                                           const std::optional<std::string>& caFile) {
  EncryptionSettings settings;
  if (IsSet(mode)) {
    const std::string word = AsciiLower(TrimBlanks(*mode));
    bool known = false;
    for (const ModeWord& entry : kModeWords) {
      if (entry.word == word) {
        settings.mode = entry.mode;
        known = true;
      }
    }
    if (!known) Refuse(std::string(kEncryptValueText) + *mode + ".", kSettingsSource);
  }
  if (IsSet(trust)) {
    const std::string word = AsciiLower(TrimBlanks(*trust));
    if (word == "yes" || word == "true") {
      settings.trustServerCertificate = true;
    } else if (word == "no" || word == "false") {
      settings.trustServerCertificate = false;
    } else {
      Refuse(std::string(kTrustValueText) + *trust + ".", kSettingsSource);
    }
  }
  if (IsSet(caFile)) settings.caFile = std::string(TrimBlanks(*caFile));
  // An unset trust setting does not conflict with a CA file; only an explicit "yes" or "true"
  // does.
  if (!settings.caFile.empty() && settings.trustServerCertificate.value_or(false)) {
    Refuse(kTrustAndCaFileText, kSettingsSource);
  }
  // This has to follow the storing of both the trust setting and the CA file, since either can ask
  // for the check.
  if (settings.mode == EncryptMode::No && settings.ChecksCertificate()) {
    Refuse(kCheckWithoutEncryptionText, kSettingsSource);
  }
  return settings;
}

std::vector<std::pair<std::string, std::string>> EncryptionAttributes(
    const EncryptionSettings& settings, const std::string& driver) {
  std::vector<std::pair<std::string, std::string>> attributes;
  const bool validate = settings.ChecksCertificate();
  const EncryptMode mode = settings.EffectiveMode();
  if (IsFreeTdsDriver(driver)) {
    switch (mode) {
      case EncryptMode::Optional:
        attributes.emplace_back("Encryption", "request");
        break;
      case EncryptMode::Mandatory:
        attributes.emplace_back("Encryption", "require");
        break;
      case EncryptMode::Strict:
        // Refuse does not return, so control cannot run on into the No case.
        Refuse(kStrictNotSupportedText, driver);
      case EncryptMode::No:
        attributes.emplace_back("Encryption", "off");
        break;
    }
    // FreeTDS gets only the Encryption attribute from here; a requested certificate check adds
    // nothing to the list.
    return attributes;
  }
  if (!settings.caFile.empty()) Refuse(kCaFileNotSupportedText, driver);
  const bool driver18 = IsMicrosoft18(driver);
  switch (mode) {
    case EncryptMode::Optional:
    case EncryptMode::No:
      // Optional and No give the same attribute here, whereas FreeTDS gets "request" for one and
      // "off" for the other.
      attributes.emplace_back("Encrypt", driver18 ? "Optional" : "no");
      break;
    case EncryptMode::Mandatory:
      attributes.emplace_back("Encrypt", driver18 ? "Mandatory" : "yes");
      break;
    case EncryptMode::Strict:
      if (!driver18) Refuse(kStrictNotSupportedText, driver);
      // Strict always checks the certificate; TrustServerCertificate means nothing there.
      attributes.emplace_back("Encrypt", "Strict");
      return attributes;
  }
  // Written out even when no check is wanted, so the driver's own default does not decide:
  // Mandatory without a check gives driver 18 Encrypt=Mandatory and TrustServerCertificate=yes.
  attributes.emplace_back("TrustServerCertificate", validate ? "no" : "yes");
  return attributes;
}

// The driver's number and source are kept, so callers can still tell a time-out from other
// failures.
Failure EncryptionRefusal(const EncryptionSettings& settings, const Failure& driverFailure) {
  std::string demanded;
  const auto name = [&demanded](const std::string& setting) {
    demanded += demanded.empty() ? "" : ", ";
    demanded += setting;
  };
  if (settings.mode != EncryptMode::Optional) {
    name(std::string(kEncryptVariable) + "=" + EncryptModeName(settings.mode));
  }
  // An unset optional does not equal false, so the setting is named only when it was given as "no"
  // or "false".
  if (settings.trustServerCertificate == false) name(std::string(kTrustVariable) + "=no");
  if (!settings.caFile.empty()) name(std::string(kCaFileVariable) + "=" + settings.caFile);
  return Failure(driverFailure.number(),
                 std::string(kEncryptionFailedText) + demanded + kEncryptionFailedHint +
                     driverFailure.description(),
                 driverFailure.source());
}

bool IsEncryptionRefusal(const Failure& failure) {
  // A wrapped failure with another number, such as a time-out, does not count, even though its
  // text begins the same way.
  return failure.number() == kErrorUnspecified &&
         failure.description().rfind(kEncryptionFailedText, 0) == 0;
}

}  // namespace torvane::dbaccess
