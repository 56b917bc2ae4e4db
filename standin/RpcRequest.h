#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvane::standin {

struct RpcParameter {
  std::string name;
  bool output = false;
  bool isNull = true;
  std::optional<std::string> text;      // character types, UTF-8
  std::optional<std::int64_t> integer;  // integer types
};

// A remote procedure call, as ODBC drivers send prepared and parameterised statements.
struct RpcRequest {
  std::string procName;      // empty when called by number
  std::uint16_t procId = 0;  // 10 sp_executesql, 11 sp_prepare, 12 sp_execute, ...
  std::vector<RpcParameter> parameters;
};

// A well-formed call the stand-in cannot decode (a parameter type it has no use for); it is
// answered with an error, unlike malformed input.
class UnsupportedRpc : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decodes the first call of an RPC message (after the ALL_HEADERS of TDS 7.2 and later,
// which the caller strips). Raises ProtocolError for lengths that leave the message.
RpcRequest ParseRpc(std::span<const std::uint8_t> payload);

// The name of a procedure called by number, for messages and the event log, and back (0 for
// a name that has no number).
std::string ProcedureNameForId(std::uint16_t id);
std::uint16_t ProcedureIdForName(const std::string& name);

}  // namespace torvane::standin
