/*
 * Recognises SQL Server Resolution Protocol requests and builds the datagrams that answer them,
 * without touching a socket. SsrpRequestName is the gate: BuildSsrpReplies goes on only if it
 * returns a name, and relies on its length checks when cutting out the instance name. Each
 * server's matching instances are written as text by Describe, joined, and wrapped by Datagram.
 * The delays are passed along for the caller to apply.
 */
#include "SsrpProtocol.h"

#include <algorithm>

#include "AsciiCase.h"

namespace torvane::standin {
namespace {

// MC-SQLR limits the instance name of CLNT_UCAST_INST to 32 bytes and the answer to it to
// 1,024 bytes; the other answers fit their 16-bit length.
constexpr std::size_t kMaxInstanceName = 32;
constexpr std::size_t kMaxInstanceReply = 1024;
constexpr std::size_t kMaxReply = 65535;

std::string Describe(const SsrpServer& server, const SsrpInstance& instance, int tdsPort) {
  return "ServerName;" + server.name + ";InstanceName;" + instance.name + ";IsClustered;" +
         (instance.clustered ? "Yes" : "No") + ";Version;" + instance.version + ";tcp;" +
         std::to_string(instance.tcpPort == 0 ? tdsPort : instance.tcpPort) + ";;";
}

// Prefixes the text with the reply code and a little-endian length: 300 bytes give 05 2C 01. The
// length has two bytes, so data must not exceed kMaxReply.
std::vector<std::uint8_t> Datagram(const std::string& data) {
  std::vector<std::uint8_t> out;
  out.reserve(data.size() + 3);
  out.push_back(kSvrResp);
  out.push_back(static_cast<std::uint8_t>(data.size() & 0xFF));
  out.push_back(static_cast<std::uint8_t>(data.size() >> 8));
  for (const char c : data) {
    out.push_back(static_cast<std::uint8_t>(c));
  }
  return out;
}

}  // namespace

std::string SsrpRequestName(std::span<const std::uint8_t> request) {
  if (request.empty()) {
    return {};
  }
  switch (request[0]) {
    case kClntBcastEx:
      return request.size() == 1 ? "CLNT_BCAST_EX" : "";
    case kClntUcastEx:
      return request.size() == 1 ? "CLNT_UCAST_EX" : "";
    case kClntUcastInst:
      // Code byte, name, closing zero: 2 to 34 bytes. Asking for "SQL1" takes 6. Two bytes mean an
      // empty name, which is still well formed.
      return request.size() >= 2 && request.size() <= kMaxInstanceName + 2 && request.back() == 0
                 ? "CLNT_UCAST_INST"
                 : "";
    default:
      return {};
  }
}

std::vector<SsrpReply> BuildSsrpReplies(std::span<const std::uint8_t> request,
                                        const std::vector<SsrpServer>& servers, int tdsPort) {
  const std::string kind = SsrpRequestName(request);
  std::vector<SsrpReply> replies;
  if (kind.empty()) {
    return replies;
  }
  const bool oneInstance = kind == "CLNT_UCAST_INST";
  // Drops the code byte and the closing zero; the check in SsrpRequestName ensures that both
  // exist.
  const std::string wanted =
      oneInstance ? std::string(request.begin() + 1, request.end() - 1) : std::string();
  for (const auto& server : servers) {
    std::string data;
    for (const auto& instance : server.instances) {
      if (oneInstance && !EqualsIgnoringAsciiCase(instance.name, wanted)) {
        continue;
      }
      const std::string entry = Describe(server, instance, tdsPort);
      // Stops before an entry that would not fit, so an answer holds whole entries only and the
      // remaining instances are left out. A single requested instance that is too long yields no
      // answer.
      if (data.size() + entry.size() > (oneInstance ? kMaxInstanceReply : kMaxReply)) {
        break;
      }
      data += entry;
      if (oneInstance) {
        break;
      }
    }
    // A server with no matching instance stays silent instead of sending an empty answer.
    if (!data.empty()) {
      replies.push_back(SsrpReply{server.delayMs, Datagram(data)});
    }
  }
  return replies;
}

}  // namespace torvane::standin
