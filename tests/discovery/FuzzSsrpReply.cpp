#include <cstddef>
#include <cstdint>
#include <span>

#include "discovery/SsrpReply.h"

// Whatever arrives on the socket goes through the parser; the sanitizers catch any read past
// the datagram, and the names must stay free of control characters.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto names = torvane::discovery::ParseSsrpReply(std::span<const std::uint8_t>(data, size));
  if (names) {
    for (const auto& name : *names) {
      if (name.empty()) __builtin_trap();
      for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x20) __builtin_trap();
      }
    }
  }
  return 0;
}
