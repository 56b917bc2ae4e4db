#include "dbaccess/OdbcFailure.h"

#include <array>
#include <string_view>

#include "common/Text.h"
#include "dbaccess/AdoErrors.h"

namespace torvane::dbaccess {

namespace {

// Summaries that the server sends after the message naming the cause.
constexpr std::array<std::int32_t, 2> kSummaries{
    3013,   // BACKUP DATABASE is terminating abnormally.
    18456,  // Login failed for user ...
};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The driver's and the driver manager's own account of the link and the clock, whatever
// native number they attach (FreeTDS gives its 200xx numbers there). Other connection states
// can carry a server's message: FreeTDS files 911 under "08004".
bool IsLinkState(const std::string& state) {
  return state == "08S01" || state == "08001" || StartsWith(state, "HYT") ||
         StartsWith(state, "IM");
}

bool IsServerError(const DiagnosticRecord& record) {
  return IsError(record) && record.native != 0 && !IsLinkState(record.state);
}

bool IsSummary(const DiagnosticRecord& record) {
  for (const std::int32_t summary : kSummaries) {
    if (record.native == summary) return true;
  }
  return false;
}

// Lower ranks are better causes.
int Rank(const DiagnosticRecord& record) {
  if (IsServerError(record)) return IsSummary(record) ? 1 : 0;
  if (!IsError(record)) return 5;
  if (record.native != 0) return 2;
  // "08001" is the driver's closing word on any failed connection attempt.
  return record.state == "08001" ? 4 : 3;
}

std::int32_t NumberFor(const DiagnosticRecord& record) {
  if (IsServerError(record)) return record.native;
  if (StartsWith(record.state, "HYT")) return kErrorTimeout;
  return kErrorUnspecified;
}

std::string Join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (!joined.empty()) joined += ", ";
    joined += part;
  }
  return joined;
}

}  // namespace

MessageParts SplitMessage(const std::string& message) {
  MessageParts parts;
  std::size_t i = 0;
  while (i < message.size() && message[i] == '[') {
    const std::size_t close = message.find(']', i);
    if (close == std::string::npos) break;
    parts.components.push_back(message.substr(i + 1, close - i - 1));
    i = close + 1;
  }
  while (i < message.size() && message[i] == ' ') ++i;
  parts.text = message.substr(i);
  return parts;
}

Failure FailureFromDiagnostics(const Diagnostics& records, const std::string& driver,
                               const std::string& passwordAttribute) {
  const DiagnosticRecord* best = nullptr;
  for (const DiagnosticRecord& record : records) {
    if (best == nullptr || Rank(record) < Rank(*best)) best = &record;
  }
  if (best == nullptr) return Failure(kErrorUnspecified, kUnspecifiedText, driver);
  if (!passwordAttribute.empty() && best->message.find(passwordAttribute) != std::string::npos) {
    return Failure(NumberFor(*best), kEchoWithheldText, driver);
  }
  const MessageParts parts = SplitMessage(best->message);
  const std::string source = parts.components.empty() ? driver : Join(parts.components);
  return Failure(NumberFor(*best), LineFeedsOnly(parts.text), LineFeedsOnly(source));
}

}  // namespace torvane::dbaccess
