#include <cstddef>
#include <cstdint>
#include <span>

#include "standin/Login7.h"
#include "standin/Prelogin.h"
#include "standin/ProtocolError.h"
#include "standin/RpcRequest.h"
#include "standin/SsrpProtocol.h"
#include "standin/TdsPacket.h"
#include "standin/TsqlBatch.h"
#include "standin/TsqlTokenizer.h"
#include "standin/Utf16.h"

// Everything a client can send before the server trusts it: the packet stream, PRELOGIN,
// LOGIN7, RPC calls, the batch text and its statements, and SSRP requests.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace torvane::standin;
  const std::span<const std::uint8_t> input(data, size);
  try {
    TdsMessageAssembler assembler(64 * 1024);
    // Split the input at an arbitrary point so that reassembly across reads is exercised.
    const std::size_t cut = size == 0 ? 0 : data[0] % size;
    assembler.Feed(input.first(cut));
    assembler.Feed(input.subspan(cut));
    while (auto message = assembler.Next()) {
      try {
        ParsePrelogin(message->payload);
      } catch (const ProtocolError&) {
      }
      try {
        ParseLogin7(message->payload);
      } catch (const ProtocolError&) {
      }
      try {
        ParseRpc(message->payload);
      } catch (const ProtocolError&) {
      } catch (const UnsupportedRpc&) {
      }
      try {
        ParseBatch(Utf16LeToUtf8(message->payload));
      } catch (const TsqlSyntaxError&) {
      }
    }
  } catch (const ProtocolError&) {
  }
  const std::vector<SsrpServer> servers{{"FUZZ", 0, {SsrpInstance{}, SsrpInstance{"SQLEXPRESS"}}}};
  BuildSsrpReplies(input, servers, 1433);
  return 0;
}
