#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace torvane::standin {

enum class TdsPacketType : std::uint8_t {
  SqlBatch = 0x01,
  Rpc = 0x03,
  TabularResult = 0x04,
  Attention = 0x06,
  TransactionManager = 0x0E,
  Login7 = 0x10,
  Prelogin = 0x12,
};

inline constexpr std::size_t kTdsHeaderSize = 8;
inline constexpr std::uint8_t kStatusEndOfMessage = 0x01;
// Large enough for any batch a client of this stand-in sends, small enough that a hostile
// peer cannot make the server hold more than this per connection.
inline constexpr std::size_t kMaxMessageSize = 4 * 1024 * 1024;

struct TdsMessage {
  std::uint8_t type = 0;
  std::vector<std::uint8_t> payload;
};

// Turns the byte stream of one connection into whole messages (a message is one or more
// packets of the same type, the last with the end-of-message status). Raises ProtocolError
// for a header that cannot be right.
class TdsMessageAssembler {
 public:
  explicit TdsMessageAssembler(std::size_t maxMessageSize = kMaxMessageSize);

  void Feed(std::span<const std::uint8_t> bytes);
  std::optional<TdsMessage> Next();
  // True while bytes of an incomplete message are held.
  bool HasPartial() const { return !buffer_.empty() || partial_.has_value(); }

 private:
  std::size_t maxMessageSize_;
  std::vector<std::uint8_t> buffer_;
  std::optional<TdsMessage> partial_;
  std::deque<TdsMessage> ready_;

  void ExtractPackets();
};

// Splits a response into packets of at most packetSize bytes, headers included. Without the
// end of the message, the last packet too leaves the message open for more.
std::vector<std::uint8_t> Packetize(TdsPacketType type, std::span<const std::uint8_t> payload,
                                    std::size_t packetSize, std::uint16_t spid,
                                    bool endOfMessage = true);

}  // namespace torvane::standin
