/*
 * Decodes one remote procedure call from front to back in a single pass. ParseRpc reads the
 * procedure's name or number, then loops over the parameters, and ReadValue uses the type byte to
 * tell how many bytes describe the type and how many hold the value. Reader keeps the position and
 * checks each length, so every step must consume exactly its own bytes or all that follows is
 * misread. Values with no decoded form are therefore still taken, and recorded just as not null.
 */
#include "RpcRequest.h"

#include <array>

#include "AsciiCase.h"
#include "ProtocolError.h"
#include "Utf16.h"

namespace torvane::standin {
namespace {

// A cursor over bytes it does not own: the spans it hands out point into the payload and are valid
// no longer than that. Take alone moves pos_, which never exceeds the size of the data.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}

  bool AtEnd() const { return pos_ >= data_.size(); }

  std::span<const std::uint8_t> Take(std::uint64_t count) {
    // Comparing with what remains, instead of adding count to pos_, keeps a huge count from
    // wrapping past the test. The 64-bit count is narrowed only after it has passed.
    if (count > data_.size() - pos_) {
      throw ProtocolError("RPC field runs past the end of the message");
    }
    const auto out = data_.subspan(pos_, static_cast<std::size_t>(count));
    pos_ += static_cast<std::size_t>(count);
    return out;
  }

  // Little-endian, built from the last byte down: 34 12 gives 0x12, then 0x12 << 8 | 0x34 =
  // 0x1234. The result holds at most 8 bytes.
  std::uint64_t Unsigned(std::size_t bytes) {
    const auto raw = Take(bytes);
    std::uint64_t value = 0;
    for (std::size_t i = bytes; i > 0; --i) {
      value = value << 8 | raw[i - 1];
    }
    return value;
  }

  std::uint8_t U8() { return static_cast<std::uint8_t>(Unsigned(1)); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Unsigned(2)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Unsigned(4)); }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

// How SetValue stores a value: as an integer, as text converted from UTF-16, as text copied byte
// for byte, or not at all beyond clearing isNull.
enum class Encoding { Integer, Unicode, Bytes, Opaque };

// Types whose size follows from the type byte alone, with no length in the message. SIZE_MAX means
// the type is not one of them; 0 cannot serve for that, because it is the true size of the NULL
// type.
std::size_t FixedLength(std::uint8_t type) {
  switch (type) {
    case 0x1F:  // NULL
      return 0;
    case 0x30:  // TINYINT
    case 0x32:  // BIT
      return 1;
    case 0x34:  // SMALLINT
      return 2;
    case 0x38:  // INT
    case 0x3A:  // SMALLDATETIME
    case 0x3B:  // REAL
    case 0x7A:  // SMALLMONEY
      return 4;
    case 0x3C:  // MONEY
    case 0x3D:  // DATETIME
    case 0x3E:  // FLOAT
    case 0x7F:  // BIGINT
      return 8;
    default:
      return SIZE_MAX;
  }
}

// Includes the two bit types, 0x32 and 0x68, so bits arrive in the integer member as well.
bool IsIntegerType(std::uint8_t type) {
  return type == 0x30 || type == 0x34 || type == 0x38 || type == 0x7F || type == 0x26 ||
         type == 0x32 || type == 0x68;
}

// To be called only for a value that is present: a parameter starts out as null, and callers skip
// this call for NULL. An empty span thus gives an empty string for the text encodings, not NULL.
void SetValue(RpcParameter& parameter, Encoding encoding, std::span<const std::uint8_t> bytes) {
  parameter.isNull = false;
  switch (encoding) {
    case Encoding::Integer: {
      std::uint64_t value = 0;
      for (std::size_t i = bytes.size(); i > 0; --i) {
        value = value << 8 | bytes[i - 1];
      }
      if (!bytes.empty() && bytes.size() < 8 && (bytes.back() & 0x80) != 0) {
        value |= ~std::uint64_t{0} << (8 * bytes.size());
      }
      parameter.integer = static_cast<std::int64_t>(value);
      break;
    }
    case Encoding::Unicode:
      parameter.text = Utf16LeToUtf8(bytes);
      break;
    case Encoding::Bytes:
      parameter.text = std::string(bytes.begin(), bytes.end());
      break;
    case Encoding::Opaque:
      break;
  }
}

// Partially length-prefixed data: a total length, then chunks, each with its own length,
// until a chunk of length zero.
void ReadPlp(Reader& in, RpcParameter& parameter, Encoding encoding) {
  const std::uint64_t total = in.Unsigned(8);
  // All bits set means NULL, and no chunks follow. Any other total is not used; the chunks alone
  // decide the size.
  if (total == ~std::uint64_t{0}) {
    return;
  }
  // Chunks are joined before decoding because a UTF-16 character may be split between two of them.
  std::vector<std::uint8_t> value;
  while (true) {
    const std::uint32_t chunk = in.U32();
    if (chunk == 0) {
      break;
    }
    const auto bytes = in.Take(chunk);
    value.insert(value.end(), bytes.begin(), bytes.end());
  }
  SetValue(parameter, encoding, value);
}

// Expects the reader just behind the type byte and leaves it at the next parameter. NULL is shown
// by returning without SetValue.
void ReadValue(Reader& in, RpcParameter& parameter, std::uint8_t type) {
  const Encoding integer = IsIntegerType(type) ? Encoding::Integer : Encoding::Opaque;
  if (const std::size_t fixed = FixedLength(type); fixed != SIZE_MAX) {
    // The NULL type has no bytes, and SetValue would wrongly mark it as present.
    if (type != 0x1F) {
      SetValue(parameter, integer, in.Take(fixed));
    }
    return;
  }
  switch (type) {
    case 0x26:    // INTN
    case 0x68:    // BITN
    case 0x6D:    // FLTN
    case 0x6E:    // MONEYN
    case 0x6F:    // DATETIMN
    case 0x24:    // GUID
    case 0x6A:    // DECIMALN
    case 0x6C:    // NUMERICN
    case 0x28:    // DATE
    case 0x29:    // TIME
    case 0x2A:    // DATETIME2
    case 0x2B: {  // DATETIMEOFFSET
      // The bytes before the length differ by type: three for decimals, one scale byte for the
      // time types, none for DATE, one for the rest. An INTN holding 42 reads 04 04 2A 00 00 00:
      // maximum 4, length 4, then the value.
      if (type == 0x6A || type == 0x6C) {
        in.Take(3);  // maximum length, precision, scale
      } else if (type == 0x29 || type == 0x2A || type == 0x2B) {
        in.Take(1);  // scale
      } else if (type != 0x28) {
        in.Take(1);  // maximum length
      }
      const std::uint8_t length = in.U8();
      // Zero length is NULL for these types, unlike the character types below, where it is an
      // empty value.
      if (length != 0) {
        SetValue(parameter, integer, in.Take(length));
      }
      return;
    }
    case 0xE7:    // NVARCHAR
    case 0xEF:    // NCHAR
    case 0xA7:    // VARCHAR
    case 0xAF:    // CHAR
    case 0xA5:    // VARBINARY
    case 0xAD: {  // BINARY
      const bool unicode = type == 0xE7 || type == 0xEF;
      const bool character = unicode || type == 0xA7 || type == 0xAF;
      const Encoding encoding =
          unicode ? Encoding::Unicode : (character ? Encoding::Bytes : Encoding::Opaque);
      const std::uint16_t maxLength = in.U16();
      if (character) {
        in.Take(5);  // collation
      }
      // A maximum of 0xFFFF marks the (max) types, whose value comes in chunks. The collation has
      // to be consumed first, as it stands before the data in both forms.
      if (maxLength == 0xFFFF) {
        ReadPlp(in, parameter, encoding);
        return;
      }
      const std::uint16_t length = in.U16();
      // Here 0xFFFF in the length means NULL; lengths count bytes, for Unicode types too.
      if (length != 0xFFFF) {
        SetValue(parameter, encoding, in.Take(length));
      }
      return;
    }
    case 0x63:    // NTEXT
    case 0x23:    // TEXT
    case 0x22: {  // IMAGE
      in.U32();   // maximum length
      if (type != 0x22) {
        in.Take(5);  // collation
      }
      const std::uint32_t length = in.U32();
      // The same NULL rule as above, with a 32-bit length.
      if (length != 0xFFFFFFFF) {
        SetValue(
            parameter,
            type == 0x63 ? Encoding::Unicode : (type == 0x23 ? Encoding::Bytes : Encoding::Opaque),
            in.Take(length));
      }
      return;
    }
    default:
      // Without knowing the type, the length of its value is unknown too, so the rest of the
      // message cannot be read.
      throw UnsupportedRpc("parameter type " + std::to_string(type));
  }
}

}  // namespace

// The index is the procedure number, so the order of the table matters and slot 0 is only a
// filler. Numbers outside 1 to 15 give text such as "procedure 42".
std::string ProcedureNameForId(std::uint16_t id) {
  static const std::array<const char*, 16> kNames{"",
                                                  "sp_cursor",
                                                  "sp_cursoropen",
                                                  "sp_cursorprepare",
                                                  "sp_cursorexecute",
                                                  "sp_cursorprepexec",
                                                  "sp_cursorunprepare",
                                                  "sp_cursorfetch",
                                                  "sp_cursoroption",
                                                  "sp_cursorclose",
                                                  "sp_executesql",
                                                  "sp_prepare",
                                                  "sp_execute",
                                                  "sp_prepexec",
                                                  "sp_prepexecrpc",
                                                  "sp_unprepare"};
  return id < kNames.size() && id > 0 ? kNames[id] : "procedure " + std::to_string(id);
}

std::uint16_t ProcedureIdForName(const std::string& name) {
  // The bound is the last index of the table in ProcedureNameForId; a new entry there needs a
  // higher bound here, or its name is not found.
  for (std::uint16_t id = 1; id <= 15; ++id) {
    if (EqualsIgnoringAsciiCase(name, ProcedureNameForId(id))) {
      return id;
    }
  }
  return 0;
}

RpcRequest ParseRpc(std::span<const std::uint8_t> payload) {
  Reader in(payload);
  RpcRequest request;
  const std::uint16_t nameLength = in.U16();
  // This value in place of a name length says that a number follows: FF FF 0A 00 calls procedure
  // 10, sp_executesql.
  if (nameLength == 0xFFFF) {
    request.procId = in.U16();
  } else {
    // Lengths count UTF-16 units, hence the doubling: "sp_executesql" has length 13 and takes 26
    // bytes.
    request.procName = Utf16LeToUtf8(in.Take(std::uint64_t{nameLength} * 2));
    // Some clients name the system procedures instead of giving their numbers.
    request.procId = ProcedureIdForName(request.procName);
    if (request.procId != 0) {
      // Cleared so that a known procedure looks the same to callers whether it came by name or by
      // number. An unknown name stays, with procId 0.
      request.procName.clear();
    }
  }
  in.U16();  // option flags
  while (!in.AtEnd()) {
    const std::uint8_t nameUnits = in.U8();
    // These values stand where a name length would and separate calls. The exception discards the
    // call decoded so far, so nothing of such a message is carried out.
    if (nameUnits == 0x80 || nameUnits == 0xFF) {
      throw UnsupportedRpc("more than one call in a message");
    }
    RpcParameter parameter;
    parameter.name = Utf16LeToUtf8(in.Take(std::uint64_t{nameUnits} * 2));
    // Bit 0 of the status byte marks a parameter passed by reference; the other bits are ignored.
    parameter.output = (in.U8() & 0x01) != 0;
    ReadValue(in, parameter, in.U8());
    request.parameters.push_back(std::move(parameter));
  }
  return request;
}

}  // namespace torvane::standin
