#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace torvane::standin {

inline constexpr std::uint32_t kTds71 = 0x71000001;
inline constexpr std::uint32_t kTds72 = 0x72090002;
inline constexpr std::uint32_t kTds74 = 0x74000004;

inline constexpr std::uint16_t kDoneFinal = 0x0000;
inline constexpr std::uint16_t kDoneMore = 0x0001;
inline constexpr std::uint16_t kDoneError = 0x0002;
inline constexpr std::uint16_t kDoneCount = 0x0010;
inline constexpr std::uint16_t kDoneAttention = 0x0020;

inline constexpr std::uint16_t kCmdSelect = 0x00C1;
inline constexpr std::uint16_t kCmdExecute = 0x00E0;

enum class ColumnType { NVarChar, VarChar, IntN, Real };

struct ColumnSpec {
  std::string name;
  ColumnType type = ColumnType::NVarChar;
  std::uint16_t maxBytes = 0;  // character columns only
  bool nullable = false;
};

using CellValue = std::optional<std::variant<std::string, std::int32_t, float>>;

struct ServerMessage {
  std::int32_t number = 0;
  std::uint8_t state = 1;
  std::uint8_t severity = 0;  // below 11 an INFO token, from 11 an ERROR token
  std::string text;
  std::string serverName;
  std::string procName;
  std::int32_t line = 1;
};

// Builds the token stream of one response. The layout of several tokens changed with TDS
// 7.2 (row counts, line numbers, user types widened), so it is fixed per connection.
class TdsTokenWriter {
 public:
  explicit TdsTokenWriter(std::uint32_t tdsVersion);

  void EnvChange(std::uint8_t type, std::string_view newValue, std::string_view oldValue);
  void EnvChangeCollation(const std::vector<std::uint8_t>& collation);
  void Message(const ServerMessage& message);
  void LoginAck(std::string_view programName);
  void ColMetadata(const std::vector<ColumnSpec>& columns);
  void Row(const std::vector<ColumnSpec>& columns, const std::vector<CellValue>& cells);
  void ReturnStatus(std::int32_t value);
  // An int output parameter of an RPC, such as the handle sp_prepexec gives back.
  void ReturnValueInt(std::uint16_t ordinal, std::string_view name, std::int32_t value);
  void Done(std::uint16_t status, std::uint16_t command, std::uint64_t rows);
  void DoneInProc(std::uint16_t status, std::uint16_t command, std::uint64_t rows);
  void DoneProc(std::uint16_t status, std::uint16_t command, std::uint64_t rows);

  const std::vector<std::uint8_t>& bytes() const { return out_; }
  bool empty() const { return out_.empty(); }
  void clear() { out_.clear(); }

 private:
  std::uint32_t tdsVersion_;
  std::vector<std::uint8_t> out_;

  bool Wide() const { return tdsVersion_ >= kTds72; }
  void U8(std::uint8_t v) { out_.push_back(v); }
  void U16(std::uint16_t v);
  void U32(std::uint32_t v);
  void U64(std::uint64_t v);
  void BVarChar(std::string_view text);
  void UsVarChar(std::string_view text);
  void DoneToken(std::uint8_t token, std::uint16_t status, std::uint16_t command,
                 std::uint64_t rows);
  // Writes a 16-bit length placeholder and returns where to patch it.
  std::size_t BeginLength();
  void EndLength(std::size_t at);
};

// SQL_Latin1_General_CP1_CI_AS, the collation of a default SQL Server installation.
std::vector<std::uint8_t> DefaultCollation();

}  // namespace torvane::standin
