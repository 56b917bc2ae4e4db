#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "StandinConfig.h"

namespace torvane::standin {

inline constexpr std::uint8_t kClntBcastEx = 0x02;
inline constexpr std::uint8_t kClntUcastEx = 0x03;
inline constexpr std::uint8_t kClntUcastInst = 0x04;
inline constexpr std::uint8_t kSvrResp = 0x05;

struct SsrpReply {
  int delayMs = 0;
  std::vector<std::uint8_t> datagram;
};

// The name of a request kind for the event log, or empty for a datagram that is none.
std::string SsrpRequestName(std::span<const std::uint8_t> request);

// The SVR_RESP datagrams a request earns: one per configured server that has a matching
// instance, each carrying all its instances (or, for CLNT_UCAST_INST, the one asked for),
// as "ServerName;..;InstanceName;..;IsClustered;..;Version;..;tcp;<port>;;". Malformed
// requests earn nothing.
std::vector<SsrpReply> BuildSsrpReplies(std::span<const std::uint8_t> request,
                                        const std::vector<SsrpServer>& servers, int tdsPort);

}  // namespace torvane::standin
