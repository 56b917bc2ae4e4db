#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Prelogin.h"
#include "StandinConfig.h"
#include "TdsPacket.h"
#include "TdsTokenWriter.h"
#include "TsqlBatch.h"

namespace torvane::standin {

class EventLog;
class TlsChannel;
class TlsContext;

// One client connection, from PRELOGIN to disconnect, on its own thread. Anything the
// client sends that breaks the protocol ends this connection only. Without a TLS context the
// server cannot encrypt, whatever the configuration says.
class TdsSession {
 public:
  TdsSession(int socket, int connectionId, std::string peer, const StandinConfig& config,
             EventLog& log, const TlsContext* tls = nullptr);
  ~TdsSession();
  TdsSession(const TdsSession&) = delete;
  TdsSession& operator=(const TdsSession&) = delete;

  void Run() noexcept;

 private:
  enum class Wait { Ready, Timeout, Closed, Stopped };
  enum class DelayOutcome { Elapsed, Attention, Closed, Stopped };

  int socket_;
  int id_;
  std::string peer_;
  const StandinConfig& config_;
  EventLog& log_;
  const TlsContext* tls_;
  std::unique_ptr<TlsChannel> channel_;
  Protection protection_ = Protection::None;
  bool handshaking_ = false;
  bool readTls_ = false;   // the socket carries TLS records towards the server
  bool writeTls_ = false;  // and from it
  TdsMessageAssembler assembler_;
  Wait lastWait_ = Wait::Ready;
  bool preloginDone_ = false;
  bool loggedIn_ = false;
  std::uint32_t tdsVersion_ = kTds74;
  std::size_t packetSize_ = 4096;
  std::string database_ = "master";
  // Inside an RPC every statement ends with DONEINPROC, and the call itself with DONEPROC.
  bool inProcedure_ = false;
  bool viewServerState_ = false;
  std::map<std::int32_t, std::string> prepared_;
  std::int32_t nextHandle_ = 1;

  // Reads and drops everything until the client leaves (the "never answer" fault).
  void Swallow();
  Wait Fill(int timeoutMs);
  std::optional<TdsMessage> ReadMessage();
  DelayOutcome Delay(int milliseconds);
  // With a byte delay the packets go out one byte at a time, that many milliseconds apart.
  void Send(TdsPacketType type, const std::vector<std::uint8_t>& payload, int byteDelayMs = 0,
            bool endOfMessage = true);
  // Sends what the tokens hold so far as packets that leave the answer open, and empties them.
  void Flush(TdsTokenWriter& tokens);
  // The SPID of the packet headers, and session_id in sys.dm_exec_requests.
  std::uint16_t SessionId() const;
  void SendTokens(const TdsTokenWriter& tokens, int byteDelayMs = 0);
  void AnswerAttention();
  [[noreturn]] void EndAfter(DelayOutcome outcome);

  std::span<const std::uint8_t> StripHeaders(std::span<const std::uint8_t> payload) const;
  // Waits the "answer slowly" fault's time; false when the client cancelled meanwhile.
  bool AnswerDelay();
  void Handle(const TdsMessage& message);
  void HandlePrelogin(const TdsMessage& message);
  void ContinueHandshake(const TdsMessage& message);
  void HandleLogin(const TdsMessage& message);
  void HandleBatch(const TdsMessage& message);
  void HandleRpc(const TdsMessage& message);
  void HandleUnsupported(const std::string& what);
  // Logs and runs the statements of one batch or procedure call into `out`; false when the
  // client cancelled and has been answered already.
  bool RunStatements(const std::string& sql, TdsTokenWriter& out, const std::string& via);
  void EndStatement(TdsTokenWriter& out, std::uint16_t status, std::uint16_t command = 0,
                    std::uint64_t rows = 0);
  // False when the client cancelled and has been answered already.
  bool Execute(const TsqlStatement& statement, TdsTokenWriter& out, std::uint16_t more);
  bool Backup(const BackupDatabase& statement, TdsTokenWriter& out, std::uint16_t more);
  // The backup's delay, visible in sys.dm_exec_requests meanwhile; with STATS each progress
  // message goes out when it is due, and statsSent says up to which percent.
  DelayOutcome RunBackupDelay(const BackupDatabase& statement, int databaseId, int& statsSent,
                              TdsTokenWriter& out);
  void StatsMessage(int percent, TdsTokenWriter& out);
  void Restore(const RestoreFromDisk& statement, TdsTokenWriter& out, std::uint16_t more);
  void Select(const SelectColumns& statement, TdsTokenWriter& out, std::uint16_t more);
  void ServerServices(const SelectColumns& statement, TdsTokenWriter& out, std::uint16_t more);
  void SpDatabases(TdsTokenWriter& out, std::uint16_t more);

  const DatabaseConfig* FindDatabase(const std::string& name) const;
  // DB_ID: the database's place in the configuration from 1; 0 for none.
  int DatabaseId(const std::string& name) const;
  // A path as SQL Server on Linux reads it: "\" is "/", and a relative one lies in the
  // default backup folder.
  std::filesystem::path BackupPath(const std::string& literal) const;
  ServerMessage Message(std::int32_t number, std::uint8_t state, std::uint8_t severity,
                        std::string text) const;
};

}  // namespace torvane::standin
