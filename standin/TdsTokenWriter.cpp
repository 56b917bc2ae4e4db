/*
 * Turns the server's answers into TDS tokens, appended to one byte buffer, out_, that the caller
 * reads through bytes() and empties with clear(); nothing here touches a socket. The order of
 * calls is the order on the wire, so ColMetadata has to come before the Row calls that rely on it,
 * with the same columns. Tokens with a 16-bit length are opened by BeginLength and closed by
 * EndLength once their body is written. The protocol version given at construction decides,
 * through Wide(), whether several fields take their older or their wider form.
 */
#include "TdsTokenWriter.h"

#include <array>
#include <bit>
#include <limits>

#include "Utf16.h"

namespace torvane::standin {
namespace {

constexpr std::uint8_t kTokenEnvChange = 0xE3;
constexpr std::uint8_t kTokenInfo = 0xAB;
constexpr std::uint8_t kTokenError = 0xAA;
constexpr std::uint8_t kTokenLoginAck = 0xAD;
constexpr std::uint8_t kTokenColMetadata = 0x81;
constexpr std::uint8_t kTokenRow = 0xD1;
constexpr std::uint8_t kTokenReturnStatus = 0x79;
constexpr std::uint8_t kTokenReturnValue = 0xAC;
constexpr std::uint8_t kTokenDone = 0xFD;
constexpr std::uint8_t kTokenDoneProc = 0xFE;
constexpr std::uint8_t kTokenDoneInProc = 0xFF;

constexpr std::uint8_t kTypeNVarChar = 0xE7;
constexpr std::uint8_t kTypeBigVarChar = 0xA7;
constexpr std::uint8_t kTypeIntN = 0x26;
constexpr std::uint8_t kTypeFltN = 0x6D;
constexpr std::uint8_t kEnvCollation = 7;

// Character data is limited to what a length prefix can describe; longer text is cut.
std::u16string Limit(std::u16string text, std::size_t maxUnits) {
  if (text.size() > maxUnits) {
    text.resize(maxUnits);
  }
  return text;
}

}  // namespace

// Five raw bytes, copied as they stand after the size of a character column; EnvChangeCollation
// puts their count in front instead.
std::vector<std::uint8_t> DefaultCollation() {
  return {0x09, 0x04, 0xD0, 0x00, 0x34};
}

TdsTokenWriter::TdsTokenWriter(std::uint32_t tdsVersion) : tdsVersion_(tdsVersion) {}

// Low byte first, as in U32 and U64: 0x1234 goes out as 34 12.
void TdsTokenWriter::U16(std::uint16_t v) {
  out_.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void TdsTokenWriter::U32(std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) {
    out_.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
  }
}

void TdsTokenWriter::U64(std::uint64_t v) {
  for (int shift = 0; shift < 64; shift += 8) {
    out_.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
  }
}

// The length byte counts UTF-16 units, not bytes, so 255 units mean 510 bytes after it. Empty text
// is a single zero byte.
void TdsTokenWriter::BVarChar(std::string_view text) {
  const auto units = Limit(Utf8ToUtf16(text), std::numeric_limits<std::uint8_t>::max());
  U8(static_cast<std::uint8_t>(units.size()));
  for (const char16_t unit : units) {
    U16(static_cast<std::uint16_t>(unit));
  }
}

// The cap of 4000 units (8000 bytes) also keeps Message within its 16-bit length: with both names
// at their longest the body is 9034 bytes.
void TdsTokenWriter::UsVarChar(std::string_view text) {
  const auto units = Limit(Utf8ToUtf16(text), 4000);
  U16(static_cast<std::uint16_t>(units.size()));
  for (const char16_t unit : units) {
    U16(static_cast<std::uint16_t>(unit));
  }
}

std::size_t TdsTokenWriter::BeginLength() {
  // An offset, not a pointer, because out_ may reallocate while the body grows.
  const std::size_t at = out_.size();
  U16(0);
  return at;
}

void TdsTokenWriter::EndLength(std::size_t at) {
  // The length leaves out its own two bytes and the token byte before it. EnvChange with "ab" and
  // "" starts at 1 and ends at size 10, so 10 - 1 - 2 = 7: type, count, four bytes of text, count.
  // A body over 65535 bytes would not fit, so callers must keep it shorter.
  const std::size_t length = out_.size() - at - 2;
  out_[at] = static_cast<std::uint8_t>(length & 0xFF);
  out_[at + 1] = static_cast<std::uint8_t>(length >> 8);
}

void TdsTokenWriter::EnvChange(std::uint8_t type, std::string_view newValue,
                               std::string_view oldValue) {
  U8(kTokenEnvChange);
  const std::size_t at = BeginLength();
  U8(type);
  BVarChar(newValue);
  BVarChar(oldValue);
  EndLength(at);
}

void TdsTokenWriter::EnvChangeCollation(const std::vector<std::uint8_t>& collation) {
  U8(kTokenEnvChange);
  const std::size_t at = BeginLength();
  U8(kEnvCollation);
  // A collation is binary, so it bypasses the UTF-16 conversion of BVarChar and is counted in
  // bytes; the zero after it is an empty old value.
  U8(static_cast<std::uint8_t>(collation.size()));
  out_.insert(out_.end(), collation.begin(), collation.end());
  U8(0);
  EndLength(at);
}

void TdsTokenWriter::Message(const ServerMessage& message) {
  U8(message.severity > 10 ? kTokenError : kTokenInfo);
  const std::size_t at = BeginLength();
  U32(static_cast<std::uint32_t>(message.number));
  U8(message.state);
  U8(message.severity);
  UsVarChar(message.text);
  BVarChar(message.serverName);
  BVarChar(message.procName);
  if (Wide()) {
    U32(static_cast<std::uint32_t>(message.line));
  } else {
    U16(static_cast<std::uint16_t>(message.line));
  }
  EndLength(at);
}

void TdsTokenWriter::LoginAck(std::string_view programName) {
  U8(kTokenLoginAck);
  const std::size_t at = BeginLength();
  U8(1);  // the T-SQL interface
  // The version travels big-endian here, unlike in LOGIN7.
  for (int shift = 24; shift >= 0; shift -= 8) {
    // 0x74000004 goes out as 74 00 00 04, where U32 would write 04 00 00 74.
    U8(static_cast<std::uint8_t>((tdsVersion_ >> shift) & 0xFF));
  }
  BVarChar(programName);
  // Program version 16.0.1000, as in the PRELOGIN answer.
  for (const std::uint8_t b : std::array<std::uint8_t, 4>{0x10, 0x00, 0x03, 0xE8}) {
    U8(b);
  }
  EndLength(at);
}

// What is declared here fixes how the client parses each Row: character types announce a 16-bit
// size and get 16-bit cell lengths, the numeric ones an 8-bit size and 8-bit lengths. A change to
// one switch needs the same change in the other.
void TdsTokenWriter::ColMetadata(const std::vector<ColumnSpec>& columns) {
  U8(kTokenColMetadata);
  U16(static_cast<std::uint16_t>(columns.size()));
  const auto collation = DefaultCollation();
  for (const auto& column : columns) {
    if (Wide()) {
      U32(0);
    } else {
      U16(0);
    }
    U16(column.nullable ? 0x0001 : 0x0000);
    switch (column.type) {
      case ColumnType::NVarChar:
        U8(kTypeNVarChar);
        // The size is in bytes even for UTF-16 text: 128 characters need maxBytes 256.
        U16(column.maxBytes);
        out_.insert(out_.end(), collation.begin(), collation.end());
        break;
      case ColumnType::VarChar:
        U8(kTypeBigVarChar);
        U16(column.maxBytes);
        out_.insert(out_.end(), collation.begin(), collation.end());
        break;
      case ColumnType::IntN:
        U8(kTypeIntN);
        U8(4);
        break;
      case ColumnType::Real:
        U8(kTypeFltN);
        U8(4);
        break;
    }
    BVarChar(column.name);
  }
}

// A row carries neither a length nor a column count, so exactly one cell must be written per
// column. A filled cell must hold the alternative its column type calls for, or std::get throws
// with the token half written.
void TdsTokenWriter::Row(const std::vector<ColumnSpec>& columns,
                         const std::vector<CellValue>& cells) {
  U8(kTokenRow);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ColumnSpec& column = columns[i];
    // Missing trailing cells become NULL and surplus ones are ignored. The conditional yields a
    // temporary, which the reference keeps alive for this iteration.
    const CellValue& cell = i < cells.size() ? cells[i] : CellValue{};
    switch (column.type) {
      case ColumnType::NVarChar: {
        if (!cell) {
          // 0xFFFF marks NULL; an empty string has length 0 instead, so the two stay distinct.
          U16(0xFFFF);
          break;
        }
        // Halving turns the byte limit into units, and the length written next doubles back to
        // bytes. With maxBytes 6, "abcd" is cut to "abc" and announced as 6. A maxBytes of 0
        // leaves no text at all.
        const auto units = Limit(Utf8ToUtf16(std::get<std::string>(*cell)), column.maxBytes / 2);
        U16(static_cast<std::uint16_t>(units.size() * 2));
        for (const char16_t unit : units) {
          U16(static_cast<std::uint16_t>(unit));
        }
        break;
      }
      case ColumnType::VarChar: {
        if (!cell) {
          U16(0xFFFF);
          break;
        }
        std::string text = std::get<std::string>(*cell);
        // This text is not converted: limit and length both count the bytes of the string as
        // stored.
        if (text.size() > column.maxBytes) {
          text.resize(column.maxBytes);
        }
        U16(static_cast<std::uint16_t>(text.size()));
        out_.insert(out_.end(), text.begin(), text.end());
        break;
      }
      case ColumnType::IntN:
        if (!cell) {
          // For the numeric types a zero length is NULL; a value of 0 still has length 4.
          U8(0);
          break;
        }
        U8(4);
        U32(static_cast<std::uint32_t>(std::get<std::int32_t>(*cell)));
        break;
      case ColumnType::Real:
        if (!cell) {
          U8(0);
          break;
        }
        U8(4);
        // Sends the bit pattern, not a converted number: 1.0f is 0x3F800000, on the wire 00 00 80
        // 3F.
        U32(std::bit_cast<std::uint32_t>(std::get<float>(*cell)));
        break;
    }
  }
}

void TdsTokenWriter::ReturnStatus(std::int32_t value) {
  U8(kTokenReturnStatus);
  U32(static_cast<std::uint32_t>(value));
}

void TdsTokenWriter::ReturnValueInt(std::uint16_t ordinal, std::string_view name,
                                    std::int32_t value) {
  U8(kTokenReturnValue);
  U16(ordinal);
  BVarChar(name);
  U8(0x01);  // an output parameter
  if (Wide()) {
    U32(0);
  } else {
    U16(0);
  }
  U16(0x0001);
  U8(kTypeIntN);
  // The first 4 is the declared size, the second the length of this value; ColMetadata and Row
  // write the same pair for an IntN column.
  U8(4);
  U8(4);
  U32(static_cast<std::uint32_t>(value));
}

// The three kinds of DONE differ only in the token byte. They have no length prefix, so the width
// of the row count must match the client's version: 13 bytes in all from TDS 7.2, 9 before, where
// only the low 32 bits of rows are kept.
void TdsTokenWriter::DoneToken(std::uint8_t token, std::uint16_t status, std::uint16_t command,
                               std::uint64_t rows) {
  U8(token);
  U16(status);
  U16(command);
  if (Wide()) {
    U64(rows);
  } else {
    U32(static_cast<std::uint32_t>(rows));
  }
}

void TdsTokenWriter::Done(std::uint16_t status, std::uint16_t command, std::uint64_t rows) {
  DoneToken(kTokenDone, status, command, rows);
}

void TdsTokenWriter::DoneInProc(std::uint16_t status, std::uint16_t command, std::uint64_t rows) {
  DoneToken(kTokenDoneInProc, status, command, rows);
}

void TdsTokenWriter::DoneProc(std::uint16_t status, std::uint16_t command, std::uint64_t rows) {
  DoneToken(kTokenDoneProc, status, command, rows);
}

}  // namespace torvane::standin
