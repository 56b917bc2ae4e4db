#include "discovery/SsrpTarget.h"

#include <charconv>
#include <string_view>

#include "common/Failure.h"
#include "common/Text.h"
#include "discovery/DiscoveryMessages.h"
#include "discovery/SsrpFailure.h"

namespace torvane::discovery {

namespace {

[[noreturn]] void Malformed(std::string_view entry) {
  throw Failure(kBadSsrpSettingNumber,
                std::string(kBadSsrpTarget) + "\"" + std::string(entry) + "\"", kSsrpSource);
}

// Plain decimal digits only: from_chars alone would also take a sign or leave trailing text.
template <typename Number>
bool ParseDecimal(std::string_view text, Number max, Number& value) {
  // Five digits reach at most 99999, which fits an unsigned long, so from_chars cannot overflow
  // below and its result needs no check. Leading zeros count towards the five.
  if (text.empty() || text.size() > 5) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  unsigned long parsed = 0;
  std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (parsed > static_cast<unsigned long>(max)) return false;
  value = static_cast<Number>(parsed);
  return true;
}

SsrpTarget ParseOne(std::string_view entry) {
  SsrpTarget target;
  target.port = kSsrpPort;
  std::string_view host = entry;
  if (const auto colon = entry.find(':'); colon != std::string_view::npos) {
    host = entry.substr(0, colon);
    // The port is everything after the first colon, so a second colon fails as a non-digit. Port 0
    // parses as a number and needs its own refusal.
    if (!ParseDecimal<std::uint16_t>(entry.substr(colon + 1), 65535, target.port) ||
        target.port == 0) {
      Malformed(entry);
    }
  }
  std::size_t octet = 0;
  while (true) {
    const auto dot = host.find('.');
    // The count is tested first, so a fifth part, as in "1.2.3.4.5", is refused before address[4]
    // would be touched.
    if (octet == 4 ||
        !ParseDecimal<std::uint8_t>(host.substr(0, dot), 255, target.address[octet])) {
      Malformed(entry);
    }
    ++octet;
    if (dot == std::string_view::npos) break;
    host.remove_prefix(dot + 1);
  }
  // Too few parts end the loop normally: "10.1" arrives here with octet at 2.
  if (octet != 4) Malformed(entry);
  return target;
}

}  // namespace

std::string SsrpTarget::ToString() const {
  return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." +
         std::to_string(address[2]) + "." + std::to_string(address[3]) + ":" + std::to_string(port);
}

std::vector<SsrpTarget> ParseSsrpTargets(const std::string& text) {
  std::vector<SsrpTarget> targets;
  std::string_view rest = text;
  while (true) {
    const auto comma = rest.find(',');
    targets.push_back(ParseOne(TrimBlanks(rest.substr(0, comma))));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return targets;
}

}  // namespace torvane::discovery
