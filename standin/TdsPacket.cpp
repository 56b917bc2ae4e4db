/*
 * Converts between the TDS byte stream and whole messages, in both directions. Feed buffers
 * incoming bytes, cuts complete packets out of them and joins their bodies until one carries the
 * end-of-message bit; Next then hands out the finished messages in order of arrival. Packetize
 * goes the other way and gives each slice of a payload its own header.
 */
#include "TdsPacket.h"

#include <algorithm>
#include <string>

#include "ProtocolError.h"

namespace torvane::standin {

TdsMessageAssembler::TdsMessageAssembler(std::size_t maxMessageSize)
    : maxMessageSize_(maxMessageSize) {}

// The bytes may end anywhere, even inside a header. One call can finish no message or several, so
// the caller takes them with Next until it returns nothing. After a ProtocolError the buffer is
// left untrimmed, and the assembler must not be fed again.
void TdsMessageAssembler::Feed(std::span<const std::uint8_t> bytes) {
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  ExtractPackets();
}

std::optional<TdsMessage> TdsMessageAssembler::Next() {
  if (ready_.empty()) {
    return std::nullopt;
  }
  TdsMessage message = std::move(ready_.front());
  ready_.pop_front();
  return message;
}

void TdsMessageAssembler::ExtractPackets() {
  std::size_t pos = 0;
  while (buffer_.size() - pos >= kTdsHeaderSize) {
    const std::uint8_t type = buffer_[pos];
    const std::uint8_t status = buffer_[pos + 1];
    // The length is big-endian and includes the header: bytes 0x01 0x2C mean 300, a body of 292.
    const std::size_t length = static_cast<std::size_t>(buffer_[pos + 2] << 8 | buffer_[pos + 3]);
    // A smaller length would make bodySize wrap around, and a length of 0 would never move pos
    // forward.
    if (length < kTdsHeaderSize) {
      throw ProtocolError("packet length " + std::to_string(length) + " is below the header size");
    }
    if (buffer_.size() - pos < length) {
      break;
    }
    if (partial_ && partial_->type != type) {
      throw ProtocolError("packet of type " + std::to_string(type) + " inside a message of type " +
                          std::to_string(partial_->type));
    }
    if (!partial_) {
      partial_ = TdsMessage{type, {}};
    }
    const std::size_t bodySize = length - kTdsHeaderSize;
    // The limit applies to the joined bodies of all packets of the message and is checked before
    // copying.
    if (partial_->payload.size() + bodySize > maxMessageSize_) {
      throw ProtocolError("message larger than " + std::to_string(maxMessageSize_) + " bytes");
    }
    const auto body = buffer_.begin() + static_cast<std::ptrdiff_t>(pos + kTdsHeaderSize);
    partial_->payload.insert(partial_->payload.end(), body,
                             body + static_cast<std::ptrdiff_t>(bodySize));
    pos += length;
    if ((status & kStatusEndOfMessage) != 0) {
      ready_.push_back(std::move(*partial_));
      partial_.reset();
    }
  }
  // Trimmed once after the loop, so the remaining bytes are not moved for every packet.
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos));
}

// With a packetSize of 4096, a payload of 5000 bytes becomes packets of 4096 and 920 bytes. Sizes
// below 512 are raised to 512. An empty payload still yields one packet, a bare header.
std::vector<std::uint8_t> Packetize(TdsPacketType type, std::span<const std::uint8_t> payload,
                                    std::size_t packetSize, std::uint16_t spid, bool endOfMessage) {
  const std::size_t bodyMax = std::max<std::size_t>(packetSize, 512) - kTdsHeaderSize;
  std::vector<std::uint8_t> out;
  std::size_t offset = 0;
  std::uint8_t packetId = 1;
  do {
    const std::size_t chunk = std::min(bodyMax, payload.size() - offset);
    const bool last = offset + chunk == payload.size();
    const std::size_t length = chunk + kTdsHeaderSize;
    out.push_back(static_cast<std::uint8_t>(type));
    out.push_back(last && endOfMessage ? kStatusEndOfMessage : 0);
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(length & 0xFF));
    out.push_back(static_cast<std::uint8_t>(spid >> 8));
    out.push_back(static_cast<std::uint8_t>(spid & 0xFF));
    out.push_back(packetId++);
    out.push_back(0);
    out.insert(out.end(), payload.begin() + static_cast<std::ptrdiff_t>(offset),
               payload.begin() + static_cast<std::ptrdiff_t>(offset + chunk));
    offset += chunk;
  } while (offset < payload.size());
  return out;
}

}  // namespace torvane::standin
