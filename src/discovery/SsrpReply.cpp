#include "discovery/SsrpReply.h"

#include "common/Utf8.h"

#include <algorithm>
#include <string_view>

namespace torvane::discovery {

namespace {

constexpr std::uint8_t kSvrResp = 0x05;
constexpr std::size_t kHeaderSize = 3;

// A name that would carry control characters into the list or the connection string is no
// name a server can have.
bool IsNameValue(std::string_view value) {
  if (value.empty()) return false;
  for (char c : value) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

// One record is "key;value;...;key;value" (the closing ";;" already cut off). Only the two
// keys that make a name are read; any other pair is passed over. An empty value elsewhere in
// the record ends it early at its ";;", which leaves a lone key at the end: it is harmless.
std::optional<std::string> NameOfRecord(std::string_view record) {
  std::optional<std::string_view> server;
  std::optional<std::string_view> instance;
  while (true) {
    const auto keyEnd = record.find(';');
    const auto key = record.substr(0, keyEnd);
    record.remove_prefix(keyEnd == std::string_view::npos ? record.size() : keyEnd + 1);
    const auto valueEnd = record.find(';');
    const auto value = record.substr(0, valueEnd);
    if (key == "ServerName" && !server) {
      server = value;
    } else if (key == "InstanceName" && !instance) {
      instance = value;
    }
    if (valueEnd == std::string_view::npos) break;
    record.remove_prefix(valueEnd + 1);
  }
  if (!server || !instance || !IsNameValue(*server) || !IsNameValue(*instance)) {
    return std::nullopt;
  }
  if (*instance == "MSSQLSERVER") return TextFromAnsi(*server);
  return TextFromAnsi(*server) + "\\" + TextFromAnsi(*instance);
}

}  // namespace

std::optional<std::vector<std::string>> ParseSsrpReply(std::span<const std::uint8_t> datagram) {
  if (datagram.size() < kHeaderSize || datagram[0] != kSvrResp) return std::nullopt;
  const std::size_t declared =
      static_cast<std::size_t>(datagram[1]) | (static_cast<std::size_t>(datagram[2]) << 8);
  // A shorter datagram than declared still holds the records that arrived whole; bytes past
  // the declared length belong to no record.
  const std::size_t available = std::min(declared, datagram.size() - kHeaderSize);
  std::string_view data(reinterpret_cast<const char*>(datagram.data() + kHeaderSize), available);

  std::vector<std::string> names;
  while (true) {
    const auto end = data.find(";;");
    if (end == std::string_view::npos) break;
    if (auto name = NameOfRecord(data.substr(0, end))) names.push_back(std::move(*name));
    data.remove_prefix(end + 2);
  }
  return names;
}

}  // namespace torvane::discovery
