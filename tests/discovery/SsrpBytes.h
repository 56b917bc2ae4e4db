#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace torvane::discovery::testing {

// One instance record as SQL Server Browser writes it.
inline std::string Record(const std::string& server, const std::string& instance) {
  return "ServerName;" + server + ";InstanceName;" + instance +
         ";IsClustered;No;Version;15.0.2000.5;tcp;1433;;";
}

// An SVR_RESP datagram around the records; the length field is cut to 16 bits as on the wire.
inline std::vector<std::uint8_t> SvrResp(const std::string& records) {
  std::vector<std::uint8_t> datagram(3 + records.size());
  datagram[0] = 0x05;
  datagram[1] = static_cast<std::uint8_t>(records.size() & 0xFF);
  datagram[2] = static_cast<std::uint8_t>((records.size() >> 8) & 0xFF);
  std::copy(records.begin(), records.end(), datagram.begin() + 3);
  return datagram;
}

}  // namespace torvane::discovery::testing
