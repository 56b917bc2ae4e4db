#include "discovery/SsrpSettings.h"

#include <charconv>
#include <cstdlib>
#include <string>

#include "common/Failure.h"
#include "discovery/DiscoveryMessages.h"
#include "discovery/SsrpFailure.h"

namespace torvane::discovery {

namespace {

// A minute is more than any network needs; a larger value is a mistake, not a wish.
constexpr long kMaxMilliseconds = 60000;

std::chrono::milliseconds Milliseconds(const char* variable, std::chrono::milliseconds fallback) {
  const char* text = std::getenv(variable);
  if (text == nullptr) return fallback;
  const std::string value(text);
  long parsed = -1;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
  if (value.empty() || error != std::errc() || end != value.data() + value.size() || parsed < 0 ||
      parsed > kMaxMilliseconds) {
    throw Failure(kBadSsrpSettingNumber,
                  std::string(variable) + kBadSsrpSetting + "\"" + value + "\"", kSsrpSource);
  }
  return std::chrono::milliseconds(parsed);
}

}  // namespace

SsrpSettings SsrpSettingsFromEnvironment() {
  const char* targets = std::getenv(kSsrpTargetsVariable);
  SsrpSettings settings;
  try {
    settings.targets = ParseSsrpTargets(targets != nullptr ? targets : kDefaultSsrpTargets);
  } catch (const Failure& failure) {
    // The entry's own failure names only the entry; the variable's value may hold several.
    throw Failure(failure.number(),
                  std::string(kSsrpTargetsVariable) + kBadSsrpSetting + "\"" +
                      (targets != nullptr ? targets : "") + "\" (" + failure.description() + ")",
                  failure.source());
  }
  settings.quiet = Milliseconds(kSsrpQuietVariable, kDefaultSsrpQuiet);
  settings.wait = Milliseconds(kSsrpWaitVariable, kDefaultSsrpWait);
  return settings;
}

std::optional<std::string> SsrpSettingsWarning() {
  try {
    SsrpSettingsFromEnvironment();
  } catch (const Failure& failure) {
    return failure.description() + kSsrpSettingIgnored;
  }
  return std::nullopt;
}

}  // namespace torvane::discovery
