/*
 * Serves one client connection speaking TDS, from prelogin to disconnect, imitating SQL Server.
 * Run pulls whole messages out of the assembler and Handle dispatches them by type and connection
 * state: prelogin, TLS handshake, login, then batches and remote calls. Statements from both of
 * the latter go through RunStatements and Execute, which append tokens to a writer that the caller
 * sends. Delay keeps reading the socket while a statement waits, so an attention, a disconnect or
 * the stop signal can cut it short. ConnectionEnd or ProtocolError unwinds to Run, which logs the
 * reason.
 */
#include "TdsSession.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <set>
#include <type_traits>

#include "AsciiCase.h"
#include "BackupFile.h"
#include "EventLog.h"
#include "Login7.h"
#include "Prelogin.h"
#include "ProtocolError.h"
#include "RpcRequest.h"
#include "RunningRequests.h"
#include "StopSignal.h"
#include "TlsChannel.h"
#include "TlsContext.h"
#include "TsqlTokenizer.h"
#include "Utf16.h"

namespace torvane::standin {
namespace {

// Leaves the session's loop; the text says why in the disconnect event.
struct ConnectionEnd {
  std::string reason;
};

// These codes go out on the wire as the type of an ENVCHANGE token, so they are fixed by the TDS
// protocol and cannot be renumbered.
constexpr std::uint8_t kEnvDatabase = 1;
constexpr std::uint8_t kEnvLanguage = 2;
constexpr std::uint8_t kEnvPacketSize = 4;
// HandleLogin clamps the packet size a client asks for into this range.
constexpr std::size_t kMinPacketSize = 512;
constexpr std::size_t kMaxPacketSize = 32767;
constexpr double kPageBytes = 8192.0;

// Two backups into one file at once would interleave their sets; SQL Server keeps the
// device locked, and so does this.
class DeviceClaim {
 public:
  // insert().second is false when another session already holds the path. The object still exists
  // then, merely unclaimed, so callers have to test claimed() before they touch the file.
  explicit DeviceClaim(std::string path) : path_(std::move(path)) {
    std::lock_guard lock(Mutex());
    claimed_ = Paths().insert(path_).second;
  }
  ~DeviceClaim() {
    // Only the holder may erase the path. A refused claim that erased it would release the other
    // session's lock and let a third backup into the same file.
    if (claimed_) {
      std::lock_guard lock(Mutex());
      Paths().erase(path_);
    }
  }
  // A copy would erase the path on destruction while the original still relied on it.
  DeviceClaim(const DeviceClaim&) = delete;
  DeviceClaim& operator=(const DeviceClaim&) = delete;
  bool claimed() const { return claimed_; }

 private:
  std::string path_;
  bool claimed_ = false;

  // A function-local static is initialised once even when several connection threads arrive
  // together. Paths() is shared in the same way and may be touched only while this mutex is held.
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::set<std::string>& Paths() {
    static std::set<std::string> paths;
    return paths;
  }
};

// Names the version for the login event only. An unlisted value is shown as eight hex digits; with
// the prefix and the terminator that takes 11 of the 16 bytes.
std::string TdsVersionName(std::uint32_t version) {
  switch (version) {
    case kTds71:
      return "7.1";
    case kTds72:
      return "7.2";
    case 0x730A0003:
      return "7.3A";
    case 0x730B0003:
      return "7.3B";
    case kTds74:
      return "7.4";
    default: {
      char text[16];
      std::snprintf(text, sizeof text, "0x%08X", version);
      return text;
    }
  }
}

const char* ProtectionName(Protection protection) {
  switch (protection) {
    case Protection::None:
      return "none";
    case Protection::LoginOnly:
      return "login only";
    case Protection::Everything:
      return "everything";
    case Protection::Refused:
      return "refused";
  }
  // The switch has no default, so a compiler can warn when a new enumerator is left out. This
  // return serves a value outside the enumeration.
  return "refused";
}

// Keeps three decimals for the times and rates in the backup summary, so 1.5 becomes "1.500".
std::string Fixed3(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

}  // namespace

// The session owns the socket from here on and closes it in its destructor. tls may be null;
// HandlePrelogin then answers that encryption is not supported.
TdsSession::TdsSession(int socket, int connectionId, std::string peer, const StandinConfig& config,
                       EventLog& log, const TlsContext* tls)
    : socket_(socket),
      id_(connectionId),
      peer_(std::move(peer)),
      config_(config),
      log_(log),
      tls_(tls) {}

TdsSession::~TdsSession() {
  close(socket_);
}

// This is the outermost frame for the connection's errors. It is noexcept, so an exception that
// got past the handlers would end the whole process and not just this connection.
void TdsSession::Run() noexcept {
  std::string reason = "client closed the connection";
  try {
    log_.Write("connect", {{"connection", id_}, {"peer", peer_}});
    if (config_.faults.neverAnswer) {
      Swallow();
    } else {
      // The loop ends when ReadMessage returns nothing, which happens on a closed socket and on
      // the stop signal alike.
      while (auto message = ReadMessage()) {
        Handle(*message);
      }
    }
    // lastWait_ still holds the result of the last wait, the one thing that tells a server stop
    // from a client that went away. Deliberate ends arrive as ConnectionEnd instead and bring
    // their own text.
    if (lastWait_ == Wait::Stopped) {
      reason = "server stopping";
    }
  } catch (const ProtocolError& e) {
    reason = std::string("protocol error: ") + e.what();
    log_.Write("protocol_error", {{"connection", id_}, {"detail", e.what()}});
  } catch (const ConnectionEnd& e) {
    // ConnectionEnd has no std::exception base, so the handler below would not catch it.
    reason = e.reason;
  } catch (const std::exception& e) {
    reason = std::string("internal error: ") + e.what();
  }
  try {
    log_.Write("disconnect", {{"connection", id_}, {"reason", reason}});
  } catch (...) {
    // A full disk must not take the server down with the connection.
  }
}

// Used by the neverAnswer fault. It goes on reading and discarding, so the client can keep writing
// and simply never gets a reply. It returns only when the connection closes or the server stops,
// and leaves the cause in lastWait_ for Run.
void TdsSession::Swallow() {
  while (true) {
    // The entries are rebuilt on each round, so after an interrupted poll both revents are zero
    // and the loop just waits again.
    pollfd entries[2] = {{socket_, POLLIN, 0}, {StopSignal::fd(), POLLIN, 0}};
    if (poll(entries, 2, -1) < 0 && errno != EINTR) {
      lastWait_ = Wait::Closed;
      return;
    }
    if ((entries[1].revents & POLLIN) != 0) {
      lastWait_ = Wait::Stopped;
      return;
    }
    if (entries[0].revents != 0) {
      char sink[4096];
      if (recv(socket_, sink, sizeof sink, 0) <= 0) {
        lastWait_ = Wait::Closed;
        return;
      }
    }
  }
}

// Performs one wait and at most one recv, and records the result in lastWait_ as well as returning
// it. Ready means only that bytes arrived, not that a message is complete, so callers go back to
// the assembler and call again. A timeout of -1 waits without limit.
TdsSession::Wait TdsSession::Fill(int timeoutMs) {
  pollfd entries[2] = {{socket_, POLLIN, 0}, {StopSignal::fd(), POLLIN, 0}};
  const int ready = poll(entries, 2, timeoutMs);
  if (ready < 0) {
    // An interrupted poll counts as a timeout: ReadMessage then polls again, and Delay works out
    // the time left afresh.
    lastWait_ = errno == EINTR ? Wait::Timeout : Wait::Closed;
  } else if (ready == 0) {
    lastWait_ = Wait::Timeout;
  } else if ((entries[1].revents & POLLIN) != 0) {
    // The stop signal is tested before the socket, so a client that keeps sending cannot hold up
    // the shutdown.
    lastWait_ = Wait::Stopped;
  } else {
    std::uint8_t buffer[16384];
    const ssize_t got = recv(socket_, buffer, sizeof buffer, 0);
    if (got <= 0) {
      lastWait_ = Wait::Closed;
    } else {
      const std::span<const std::uint8_t> bytes(buffer, static_cast<std::size_t>(got));
      // Bytes go through TLS only once readTls_ is set. Handshake data comes before that, wrapped
      // in ordinary Prelogin packets, so the assembler has to see it raw; ContinueHandshake hands
      // the unwrapped payload to the channel.
      assembler_.Feed(readTls_ ? channel_->Decrypt(bytes)
                               : std::vector(bytes.begin(), bytes.end()));
      lastWait_ = Wait::Ready;
    }
  }
  return lastWait_;
}

std::optional<TdsMessage> TdsSession::ReadMessage() {
  while (true) {
    // The assembler is asked first because one recv may have delivered several messages. Waiting
    // on the socket first could block while a complete request already lies in memory.
    if (auto message = assembler_.Next()) {
      return message;
    }
    const Wait wait = Fill(-1);
    if (wait == Wait::Closed || wait == Wait::Stopped) {
      return std::nullopt;
    }
  }
}

// Waits while still listening to the client. An attention ends the wait early, and any other
// message is a protocol error because the running request has no answer yet. With zero or less it
// returns at once without looking at the assembler, so an attention already queued there is left
// for the main loop.
TdsSession::DelayOutcome TdsSession::Delay(int milliseconds) {
  if (milliseconds <= 0) {
    return DelayOutcome::Elapsed;
  }
  // A fixed deadline on the steady clock keeps the total right even if partial packets or signals
  // wake the wait many times, and clock changes do not affect it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (true) {
    if (auto message = assembler_.Next()) {
      if (message->type != static_cast<std::uint8_t>(TdsPacketType::Attention)) {
        throw ProtocolError("a new request arrived before the running one was answered");
      }
      return DelayOutcome::Attention;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return DelayOutcome::Elapsed;
    }
    // duration_cast drops the fraction, so one millisecond is added: with 5.7 ms left the count is
    // 5 and the poll lasts up to 6. Without it the poll would wake before the deadline and need
    // another round.
    switch (Fill(static_cast<int>(left.count()) + 1)) {
      case Wait::Closed:
        return DelayOutcome::Closed;
      case Wait::Stopped:
        return DelayOutcome::Stopped;
      case Wait::Ready:
      case Wait::Timeout:
        break;
    }
  }
}

// Never returns. Callers use it after a wait that cannot be followed by an answer, and rely on the
// throw to unwind their locals, among them a half-written backup and its claim.
void TdsSession::EndAfter(DelayOutcome outcome) {
  throw ConnectionEnd{outcome == DelayOutcome::Stopped ? "server stopping"
                                                       : "client closed the connection"};
}

// Connection 1 becomes session 51. The remainder keeps the result between 50 and 30049 for
// connection numbers from zero up, which fits 16 bits; numbers 30000 apart share a session id.
std::uint16_t TdsSession::SessionId() const {
  return static_cast<std::uint16_t>(50 + id_ % 30000);
}

// Splits the payload into packets of the agreed size and writes them all, or throws. With a byte
// delay it sends one byte at a time and pauses between them, so N bytes take N-1 pauses.
// endOfMessage is false when more of the same answer will follow.
void TdsSession::Send(TdsPacketType type, const std::vector<std::uint8_t>& payload, int byteDelayMs,
                      bool endOfMessage) {
  const auto clear = Packetize(type, payload, packetSize_, SessionId(), endOfMessage);
  // Packets are built first and encrypted afterwards, so TLS records carry whole TDS packets.
  // During the handshake it is the other way round: TLS data travels inside Prelogin packets, and
  // writeTls_ is still false.
  const auto packets = writeTls_ ? channel_->Encrypt(clear) : clear;
  std::size_t sent = 0;
  while (sent < packets.size()) {
    if (byteDelayMs > 0 && sent > 0) {
      if (const auto outcome = Delay(byteDelayMs); outcome != DelayOutcome::Elapsed) {
        EndAfter(outcome);
      }
    }
    const std::size_t chunk = byteDelayMs > 0 ? 1 : packets.size() - sent;
    // MSG_NOSIGNAL turns a write to a closed connection into an error return. Without it SIGPIPE
    // could end the process, and every other session with it. send may also take fewer bytes than
    // offered, hence the loop over sent.
    const ssize_t n = send(socket_, packets.data() + sent, chunk, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      throw ConnectionEnd{"client closed the connection"};
    }
    sent += static_cast<std::size_t>(n);
  }
}

void TdsSession::SendTokens(const TdsTokenWriter& tokens, int byteDelayMs) {
  Send(TdsPacketType::TabularResult, tokens.bytes(), byteDelayMs);
}

// Sends what has been gathered so far without ending the message, so the client reads it as the
// first part of a longer answer. Clearing the writer afterwards keeps those tokens from being sent
// a second time.
void TdsSession::Flush(TdsTokenWriter& tokens) {
  if (!tokens.empty()) {
    Send(TdsPacketType::TabularResult, tokens.bytes(), 0, false);
    tokens.clear();
  }
}

// Builds its own writer, so results the cancelled statement had gathered but not flushed are
// dropped. The client waits for a DONE with the attention bit before it uses the connection again,
// so this is sent for an attention that finds nothing running as well.
void TdsSession::AnswerAttention() {
  log_.Write("attention", {{"connection", id_}});
  TdsTokenWriter tokens(tdsVersion_);
  tokens.Done(kDoneAttention, 0, 0);
  SendTokens(tokens);
}

// State comes before severity: Message(3013, 1, 16, ...) has state 1 and severity 16. Both are of
// the same type, so the compiler does not notice a swap.
ServerMessage TdsSession::Message(std::int32_t number, std::uint8_t state, std::uint8_t severity,
                                  std::string text) const {
  return ServerMessage{number, state, severity, std::move(text), config_.serverName, "", 1};
}

// The result points into the configuration's own list and is null for an unknown name. Callers
// take the name from it, so clients see the configured spelling whatever case they typed.
const DatabaseConfig* TdsSession::FindDatabase(const std::string& name) const {
  for (const auto& database : config_.databases) {
    if (EqualsIgnoringAsciiCase(database.name, name)) {
      return &database;
    }
  }
  return nullptr;
}

// An id is the position in the configured list plus one, so the second database has id 2. Zero
// means unknown and never belongs to a configured database; Select relies on this.
int TdsSession::DatabaseId(const std::string& name) const {
  for (std::size_t i = 0; i < config_.databases.size(); ++i) {
    if (EqualsIgnoringAsciiCase(config_.databases[i].name, name)) {
      return static_cast<int>(i) + 1;
    }
  }
  return 0;
}

std::filesystem::path TdsSession::BackupPath(const std::string& literal) const {
  // SQL Server on Linux reads "\" as "/"; a relative path lies in the default folder.
  std::string text = literal;
  // The replacement has to come before the test for a relative path: "\data\a.bak" becomes
  // "/data/a.bak" and stays absolute, while "sub\a.bak" ends up as sub/a.bak under the default
  // folder.
  std::replace(text.begin(), text.end(), '\\', '/');
  std::filesystem::path path(text);
  if (path.is_relative()) {
    path = config_.defaultBackupFolder / path;
  }
  return path;
}

// The order of the branches is the connection's state machine. A message that fits no branch in
// the current state, such as a second prelogin without a handshake or a login in the middle of
// one, ends the connection with a protocol error.
void TdsSession::Handle(const TdsMessage& message) {
  const auto type = static_cast<TdsPacketType>(message.type);
  if (type == TdsPacketType::Attention && loggedIn_) {
    AnswerAttention();
  } else if (!loggedIn_ && type == TdsPacketType::Prelogin && !preloginDone_) {
    // Prelogin packets serve two purposes: the first one negotiates, and those after it carry TLS
    // handshake data. preloginDone_ and handshaking_ tell them apart.
    HandlePrelogin(message);
  } else if (handshaking_ && type == TdsPacketType::Prelogin) {
    ContinueHandshake(message);
  } else if (!loggedIn_ && !handshaking_ && type == TdsPacketType::Login7) {
    if (protection_ != Protection::None && !readTls_) {
      throw ProtocolError("a login in clear text where encryption was agreed");
    }
    HandleLogin(message);
  } else if (loggedIn_ && type == TdsPacketType::SqlBatch) {
    HandleBatch(message);
  } else if (loggedIn_ && type == TdsPacketType::Rpc) {
    HandleRpc(message);
  } else if (loggedIn_ && type == TdsPacketType::TransactionManager) {
    // Answered with an error message rather than a protocol error, so the session stays usable.
    HandleUnsupported("transaction manager requests");
  } else {
    throw ProtocolError("unexpected message of type " + std::to_string(message.type) +
                        (loggedIn_ ? " after login" : " before login"));
  }
}

void TdsSession::HandlePrelogin(const TdsMessage& message) {
  const PreloginRequest request = ParsePrelogin(message.payload);
  preloginDone_ = true;
  // Without a TLS context the configured mode cannot be honoured, so the negotiation is run as if
  // the server had no encryption.
  const ServerEncryption server =
      tls_ != nullptr ? config_.encryption : ServerEncryption::NotSupported;
  const EncryptionAgreement agreement = NegotiateEncryption(server, request.encryption);
  protection_ = agreement.protection;
  log_.Write("prelogin", {{"connection", id_},
                          {"client_encryption",
                           request.encryption ? EncryptionName(*request.encryption) : "absent"},
                          {"server_encryption", EncryptionName(agreement.answer)},
                          {"protection", ProtectionName(protection_)}});
  // The answer goes out even when the agreement is a refusal, so the client learns the server's
  // setting before the connection closes.
  Send(TdsPacketType::TabularResult, BuildPreloginResponse(agreement.answer));
  if (protection_ == Protection::Refused) {
    throw ConnectionEnd{
        "encryption refused: the client asked for " +
        std::string(request.encryption ? EncryptionName(*request.encryption) : "absent") +
        ", the server answered " + EncryptionName(agreement.answer)};
  }
  if (protection_ != Protection::None) {
    // tls_ is not null here as long as negotiating with NotSupported yields either None or
    // Refused; a change to the negotiation has to keep to that.
    channel_ = std::make_unique<TlsChannel>(*tls_);
    handshaking_ = true;
  }
}

void TdsSession::ContinueHandshake(const TdsMessage& message) {
  const std::vector<std::uint8_t> answer = channel_->Handshake(message.payload);
  if (!answer.empty()) {
    // The reply has to leave before the flags below change, since with writeTls_ set this last
    // piece of the handshake would itself be encrypted.
    Send(TdsPacketType::Prelogin, answer);
  }
  if (channel_->established()) {
    handshaking_ = false;
    readTls_ = true;
    // With LoginOnly only the client's login is encrypted, so the server's side stays in clear
    // text and even the login answer is sent unencrypted.
    writeTls_ = protection_ == Protection::Everything;
    log_.Write("tls", {{"connection", id_},
                       {"protocol", channel_->protocol()},
                       {"cipher", channel_->cipher()},
                       {"protection", ProtectionName(protection_)}});
  }
}

void TdsSession::HandleLogin(const TdsMessage& message) {
  // Saved for the login event, because LoginOnly clears readTls_ just below.
  const bool encrypted = readTls_;
  if (protection_ == Protection::LoginOnly) {
    // Both sides go back to clear text once the login has passed.
    readTls_ = false;
  }
  const Login7 login = ParseLogin7(message.payload);
  if (login.tdsVersion < kTds71) {
    throw ProtocolError("TDS version " + std::to_string(login.tdsVersion) + " is older than 7.1");
  }
  // The lower of the two versions decides how StripHeaders reads requests and how the token
  // writers are set up. A client newer than 7.4 is served as 7.4, while the event shows the
  // version it sent.
  tdsVersion_ = std::min(login.tdsVersion, kTds74);
  // Zero asks for the server's default, 4096. Other values are clamped: 100 becomes 512 and 40000
  // becomes 32767. Send uses the new size from the login answer onwards.
  packetSize_ = login.packetSize == 0
                    ? 4096
                    : std::clamp<std::size_t>(login.packetSize, kMinPacketSize, kMaxPacketSize);

  if (const auto outcome = Delay(config_.loginDelayMs); outcome != DelayOutcome::Elapsed) {
    if (outcome == DelayOutcome::Attention) {
      throw ProtocolError("attention during login");
    }
    EndAfter(outcome);
  }

  const auto account =
      std::find_if(config_.accounts.begin(), config_.accounts.end(), [&](const Account& candidate) {
        // The user name ignores ASCII case, the password has to match exactly.
        return EqualsIgnoringAsciiCase(candidate.user, login.userName) &&
               candidate.password == login.password;
      });
  const bool accountOk = account != config_.accounts.end();
  const DatabaseConfig* database = login.database.empty() ? nullptr : FindDatabase(login.database);
  // An empty database name is no error: the session then keeps the value database_ already had.
  const bool databaseOk = login.database.empty() || database != nullptr;

  nlohmann::json event = {{"connection", id_},
                          {"user", login.userName},
                          {"database", login.database},
                          {"host", login.hostName},
                          {"application", login.appName},
                          {"tds_version", TdsVersionName(login.tdsVersion)},
                          {"encrypted", encrypted},
                          {"protection", ProtectionName(protection_)}};
  TdsTokenWriter tokens(tdsVersion_);
  const std::string failed = "Login failed for user '" + login.userName + "'.";
  if (config_.faults.loginRefusalLength > 0) {
    event["accepted"] = false;
    event["reason"] = "fault: long refusal";
    log_.Write("login", event);
    // A message's length is a 16-bit count of bytes, so a longer text takes several.
    constexpr std::size_t kCharactersPerMessage = 30000;
    std::string text = failed;
    // resize both pads and cuts, so the whole text has exactly the configured length. A length of
    // 70000 gives messages of 30000, 30000 and 10000 characters; 30000 characters of UTF-16 take
    // 60000 bytes, which leaves room below 65535 for the message's other fields.
    text.resize(static_cast<std::size_t>(config_.faults.loginRefusalLength), 'x');
    for (std::size_t at = 0; at < text.size(); at += kCharactersPerMessage) {
      tokens.Message(Message(18456, 1, 14, text.substr(at, kCharactersPerMessage)));
    }
    tokens.Done(kDoneError, 0, 0);
    SendTokens(tokens);
    throw ConnectionEnd{"login refused"};
  }
  // The account is checked before the database, so a client with wrong credentials is not told
  // whether a database exists.
  if (!accountOk) {
    event["accepted"] = false;
    event["reason"] = "credentials not accepted";
    log_.Write("login", event);
    tokens.Message(Message(18456, 1, 14, failed));
    tokens.Done(kDoneError, 0, 0);
    SendTokens(tokens);
    throw ConnectionEnd{"login refused"};
  }
  if (!databaseOk) {
    event["accepted"] = false;
    event["reason"] = "unknown database";
    log_.Write("login", event);
    tokens.Message(Message(4060, 1, 11,
                           "Cannot open database \"" + login.database +
                               "\" requested by the login. The login failed."));
    tokens.Message(Message(18456, 1, 14, failed));
    tokens.Done(kDoneError, 0, 0);
    SendTokens(tokens);
    throw ConnectionEnd{"login refused"};
  }
  if (database != nullptr) {
    database_ = database->name;
  }
  event["accepted"] = true;
  log_.Write("login", event);
  // Kept for the whole session: it decides which rows Select shows and whether ServerServices
  // answers at all.
  viewServerState_ = account->viewServerState;

  tokens.EnvChange(kEnvDatabase, database_, "master");
  tokens.Message(Message(5701, 2, 0, "Changed database context to '" + database_ + "'."));
  tokens.EnvChangeCollation(DefaultCollation());
  tokens.EnvChange(kEnvLanguage, "us_english", "");
  tokens.Message(Message(5703, 1, 0, "Changed language setting to us_english."));
  tokens.LoginAck("Microsoft SQL Server");
  const std::string size = std::to_string(packetSize_);
  // Reports the clamped size, which may differ from the one the client asked for, so both sides go
  // on with the same value.
  tokens.EnvChange(kEnvPacketSize, size, size);
  tokens.Done(kDoneFinal, 0, 0);
  SendTokens(tokens, config_.faults.trickleLoginMs);
  // Set only after the answer has gone out in full; a failure while sending, or during the
  // trickle, throws before this point.
  loggedIn_ = true;
  if (config_.faults.closeAfterLogin) {
    throw ConnectionEnd{"fault: close after login"};
  }
}

// From TDS 7.2 a request starts with a block of headers whose first four bytes give its total
// length, little-endian and counting themselves. Bytes 16 00 00 00 in hex mean 22, so the request
// proper begins at offset 22. The result is a view into the payload and is valid only as long as
// the message is.
std::span<const std::uint8_t> TdsSession::StripHeaders(
    std::span<const std::uint8_t> payload) const {
  if (tdsVersion_ < kTds72) {
    return payload;
  }
  if (payload.size() < 4) {
    throw ProtocolError("request without its headers");
  }
  const std::size_t headers =
      static_cast<std::size_t>(payload[0]) | static_cast<std::size_t>(payload[1]) << 8 |
      static_cast<std::size_t>(payload[2]) << 16 | static_cast<std::size_t>(payload[3]) << 24;
  // Less than 4 would not cover the length field itself, and more than the payload would make
  // subspan run past its end.
  if (headers < 4 || headers > payload.size()) {
    throw ProtocolError("request headers of length " + std::to_string(headers) +
                        " do not fit the message");
  }
  return payload.subspan(headers);
}

// Returns false once an attention has been answered. The caller then has to return without sending
// its tokens, or the client would get a second answer to the same request. A closed connection or
// a server stop throws.
bool TdsSession::AnswerDelay() {
  const auto outcome = Delay(config_.faults.answerDelayMs);
  if (outcome == DelayOutcome::Attention) {
    AnswerAttention();
    return false;
  }
  if (outcome != DelayOutcome::Elapsed) {
    EndAfter(outcome);
  }
  return true;
}

void TdsSession::HandleBatch(const TdsMessage& message) {
  const auto text = StripHeaders(message.payload);
  if (text.size() % 2 != 0) {
    throw ProtocolError("SQL batch text of odd length");
  }
  TdsTokenWriter tokens(tdsVersion_);
  // HandleRpc leaves this flag set when an attention makes it return early, so it is reset here.
  // Otherwise the next batch would end its statements with DONEINPROC and no closing DONE.
  inProcedure_ = false;
  if (RunStatements(Utf16LeToUtf8(text), tokens, "")) {
    SendTokens(tokens);
  }
}

// Logs, parses and runs a text and appends the results to out. True means the caller still has to
// send out; false means an attention was answered and out must be dropped. via names the procedure
// that carried the text and is empty for a plain batch.
bool TdsSession::RunStatements(const std::string& sql, TdsTokenWriter& out,
                               const std::string& via) {
  nlohmann::json event = {{"connection", id_}, {"text", sql}};
  if (!via.empty()) {
    event["rpc"] = via;
  }
  log_.Write("batch", event);
  if (config_.faults.closeBeforeAnswer) {
    throw ConnectionEnd{"fault: close before answer"};
  }
  if (!AnswerDelay()) {
    return false;
  }
  std::vector<TsqlStatement> statements;
  try {
    // The whole text is parsed before anything runs, so a syntax error in the last statement keeps
    // the first from running too.
    statements = ParseBatch(sql);
  } catch (const TsqlSyntaxError& e) {
    out.Message(Message(e.number(), 1, 15, e.what()));
    EndStatement(out, kDoneError);
    return true;
  }
  // An empty batch still needs one DONE, or the client would wait for an answer. Inside a
  // procedure, HandleRpc's closing DONEPROC does that.
  if (statements.empty() && !inProcedure_) {
    out.Done(kDoneFinal, 0, 0);
  }
  for (std::size_t i = 0; i < statements.size(); ++i) {
    // All statements but the last announce that more follows: of three, the first two get
    // kDoneMore. An error does not stop the loop, because Execute returns false only for a
    // cancelled backup.
    const std::uint16_t more = i + 1 < statements.size() ? kDoneMore : kDoneFinal;
    if (!Execute(statements[i], out, more)) {
      return false;
    }
  }
  return true;
}

void TdsSession::EndStatement(TdsTokenWriter& out, std::uint16_t status, std::uint16_t command,
                              std::uint64_t rows) {
  if (inProcedure_) {
    // Inside a procedure the return status and DONEPROC are still to come, so the "more" bit is
    // set whatever status the statement passed.
    out.DoneInProc(static_cast<std::uint16_t>(status | kDoneMore), command, rows);
  } else {
    out.Done(status, command, rows);
  }
}

void TdsSession::HandleRpc(const TdsMessage& message) {
  RpcRequest call;
  try {
    call = ParseRpc(StripHeaders(message.payload));
  } catch (const UnsupportedRpc& e) {
    HandleUnsupported(std::string("remote procedure calls with ") + e.what());
    return;
  }
  const std::string name = call.procName.empty() ? ProcedureNameForId(call.procId) : call.procName;
  // Both helpers give nothing for a missing parameter or one of another kind. The branches below
  // test for that, so a malformed call falls through to the last one and is answered with error
  // 2812.
  auto text = [&](std::size_t index) -> std::optional<std::string> {
    return index < call.parameters.size() ? call.parameters[index].text : std::nullopt;
  };
  auto integer = [&](std::size_t index) -> std::optional<std::int64_t> {
    return index < call.parameters.size() ? call.parameters[index].integer : std::nullopt;
  };

  TdsTokenWriter tokens(tdsVersion_);
  inProcedure_ = true;
  std::optional<std::int32_t> handleOut;
  bool failed = false;
  if (!call.procName.empty()) {
    log_.Write("rpc", {{"connection", id_}, {"procedure", name}});
    if (!AnswerDelay()) {
      return;
    }
    const auto statements = [&]() -> std::vector<TsqlStatement> {
      try {
        // Going through the parser makes a call by name accept the same spellings of the procedure
        // as an EXEC in a batch. If the name does not parse, it becomes a plain unknown procedure
        // call.
        return ParseBatch("EXEC " + call.procName);
      } catch (const TsqlSyntaxError&) {
        return {ProcedureCall{call.procName}};
      }
    }();
    // The size test refuses a name that parses as several statements.
    if (statements.size() == 1 && std::holds_alternative<SpDatabasesCall>(statements[0])) {
      SpDatabases(tokens, kDoneMore);
    } else {
      tokens.Message(Message(2812, 62, 16, "Could not find stored procedure '" + name + "'."));
      failed = true;
    }
  } else if (call.procId == 10 && text(0)) {  // sp_executesql @stmt, @params, ...
    if (!RunStatements(*text(0), tokens, name)) {
      return;
    }
  } else if ((call.procId == 13 || call.procId == 11) && text(2)) {
    // sp_prepexec / sp_prepare @handle OUTPUT, @params, @stmt, ...
    handleOut = nextHandle_++;
    prepared_[*handleOut] = *text(2);
    if (call.procId == 13 && !RunStatements(*text(2), tokens, name)) {
      return;
    }
  } else if (call.procId == 12 && integer(0)) {  // sp_execute @handle, ...
    const auto found = prepared_.find(static_cast<std::int32_t>(*integer(0)));
    if (found == prepared_.end()) {
      tokens.Message(Message(
          8179, 4, 16,
          "Could not find prepared statement with handle " + std::to_string(*integer(0)) + "."));
      failed = true;
    } else if (!RunStatements(found->second, tokens, name)) {
      return;
    }
  } else if (call.procId == 15 && integer(0)) {  // sp_unprepare @handle
    // Erasing an unknown handle does nothing, so the call still reports success.
    prepared_.erase(static_cast<std::int32_t>(*integer(0)));
  } else {
    log_.Write("rpc", {{"connection", id_}, {"procedure", name}});
    tokens.Message(Message(2812, 62, 16, "Could not find stored procedure '" + name + "'."));
    failed = true;
  }
  inProcedure_ = false;
  // The order is part of the protocol: return status first, then output values, and DONEPROC last,
  // since it closes the answer.
  tokens.ReturnStatus(failed ? -6 : 0);
  if (handleOut) {
    tokens.ReturnValueInt(0, "", *handleOut);
  }
  tokens.DoneProc(failed ? kDoneError : kDoneFinal, kCmdExecute, 0);
  SendTokens(tokens);
}

void TdsSession::HandleUnsupported(const std::string& what) {
  log_.Write("unsupported", {{"connection", id_}, {"request", what}});
  TdsTokenWriter tokens(tdsVersion_);
  tokens.Message(Message(40000, 1, 16, "The stand-in server does not support " + what + "."));
  tokens.Done(kDoneError, 0, 0);
  SendTokens(tokens);
}

// Returns false only when Backup has already answered an attention; every other path, errors
// included, leaves its tokens in out. Callers pass the "more" bit, and error paths add kDoneError
// to it.
bool TdsSession::Execute(const TsqlStatement& statement, TdsTokenWriter& out, std::uint16_t more) {
  if (std::holds_alternative<SpDatabasesCall>(statement)) {
    SpDatabases(out, more);
  } else if (const auto* call = std::get_if<ProcedureCall>(&statement)) {
    out.Message(Message(2812, 62, 16, "Could not find stored procedure '" + call->name + "'."));
    EndStatement(out, static_cast<std::uint16_t>(more | kDoneError));
  } else if (const auto* use = std::get_if<UseDatabase>(&statement)) {
    if (const DatabaseConfig* database = FindDatabase(use->database)) {
      // ENVCHANGE needs both the new and the old name, so it has to be written before database_ is
      // overwritten.
      out.EnvChange(kEnvDatabase, database->name, database_);
      database_ = database->name;
      out.Message(Message(5701, 1, 0, "Changed database context to '" + database_ + "'."));
      EndStatement(out, more);
    } else {
      out.Message(Message(911, 1, 16,
                          "Database '" + use->database +
                              "' does not exist. Make sure that the name is entered correctly."));
      EndStatement(out, static_cast<std::uint16_t>(more | kDoneError));
    }
  } else if (const auto* backup = std::get_if<BackupDatabase>(&statement)) {
    return Backup(*backup, out, more);
  } else if (const auto* restore = std::get_if<RestoreFromDisk>(&statement)) {
    Restore(*restore, out, more);
  } else if (const auto* select = std::get_if<SelectColumns>(&statement)) {
    Select(*select, out, more);
  } else {
    // Statements of the remaining kinds have no effect here and are simply acknowledged.
    EndStatement(out, more);
  }
  return true;
}

void TdsSession::SpDatabases(TdsTokenWriter& out, std::uint16_t more) {
  const std::vector<ColumnSpec> columns{
      {"DATABASE_NAME", ColumnType::NVarChar, 256, false},
      {"DATABASE_SIZE", ColumnType::IntN, 0, true},
      {"REMARKS", ColumnType::VarChar, 254, true},
  };
  out.ColMetadata(columns);
  for (const auto& database : config_.databases) {
    out.Row(columns, {CellValue{database.name}, CellValue{database.sizeKb}, CellValue{}});
  }
  out.DoneInProc(kDoneMore | kDoneCount, kCmdSelect, config_.databases.size());
  // A batch's EXEC has to close the procedure itself. Within an RPC, HandleRpc writes the return
  // status and DONEPROC, and doing it here too would end the call twice.
  if (!inProcedure_) {
    out.ReturnStatus(0);
    out.DoneProc(more, kCmdExecute, 0);
  }
}

// Writes the file first and builds the answer afterwards from failure and outcome. One event is
// logged per backup that reaches a known outcome. False means that an attention cancelled it and
// has been answered.
bool TdsSession::Backup(const BackupDatabase& statement, TdsTokenWriter& out, std::uint16_t more) {
  const ServerMessage terminating =
      Message(3013, 1, 16, "BACKUP DATABASE is terminating abnormally.");
  nlohmann::json event = {{"connection", id_}, {"database", statement.database}};
  const DatabaseConfig* database = FindDatabase(statement.database);
  if (database == nullptr) {
    event["outcome"] = "failed";
    event["error"] = 911;
    log_.Write("backup", event);
    out.Message(Message(911, 11, 16,
                        "Database '" + statement.database +
                            "' does not exist. Make sure that the name is entered correctly."));
    out.Message(terminating);
    EndStatement(out, static_cast<std::uint16_t>(more | kDoneError));
    return true;
  }

  const std::filesystem::path path = BackupPath(statement.path);
  event["path"] = path.string();
  event["overwrite"] = statement.overwrite;
  event["checksum"] = statement.checksum;

  const auto started = std::chrono::steady_clock::now();
  std::optional<ServerMessage> failure;
  int setNumber = 0;
  int statsSent = 0;
  DelayOutcome outcome = DelayOutcome::Elapsed;
  {
    // The path is normalised so that "/b/./x.bak" and "/b/x.bak" claim the same device; this works
    // on the text alone, so the file need not exist yet. The claim is declared before file and
    // therefore destroyed after it: the path is released only when this session is done with the
    // file.
    DeviceClaim claim(path.lexically_normal().string());
    std::optional<BackupFile> file;
    try {
      if (!claim.claimed()) {
        // Thrown while file is still empty, so a device in use is reported as a failure to open
        // (3201), not to write (3202).
        throw DeviceErrorFor(32);
      }
      if (config_.faults.backupOsError != 0) {
        throw DeviceErrorFor(config_.faults.backupOsError);
      }
      file.emplace(path, statement.overwrite, database->name, database->backupBytes,
                   statement.checksum);
      setNumber = file->setNumber();
      event["set"] = setNumber;
      // Part of the set is on disk before the delay starts, so a cancelled or broken-off backup
      // has something to undo. Commit runs only if the delay elapsed in full.
      file->WriteUpTo(0.5);
      if (config_.faults.closeMidBackup) {
        event["outcome"] = "aborted";
        // Logged here because the throw skips the logging further down. Neither handler below
        // catches ConnectionEnd, so it goes straight to Run.
        log_.Write("backup", event);
        file.reset();
        throw ConnectionEnd{"fault: close mid-backup"};
      }
      outcome = RunBackupDelay(statement, DatabaseId(database->name), statsSent, out);
      if (outcome == DelayOutcome::Elapsed) {
        file->Commit();
        if (config_.faults.damageBackup) {
          DamageBackupSet(path, ReadBackupSets(path).back());
        }
      }
    } catch (const DeviceError& e) {
      const std::string os = std::to_string(e.osError()) + "(" + e.what() + ")";
      // Whether file holds a value tells the two cases apart: if its constructor threw, emplace
      // left it empty and the device could not be opened; afterwards the error came from writing.
      failure = file ? Message(3202, 1, 16, "Write on \"" + path.string() + "\" failed: " + os)
                     : Message(3201, 1, 16,
                               "Cannot open backup device '" + path.string() +
                                   "'. Operating system error " + os + ".");
    } catch (const MediaFormatError&) {
      failure = Message(3241, 0, 16,
                        "The media family on device '" + path.string() +
                            "' is incorrectly formed. SQL Server cannot process this media "
                            "family.");
    }
  }

  if (failure) {
    event["outcome"] = "failed";
    event["error"] = failure->number;
    log_.Write("backup", event);
    // Puts a successful-looking result before the error, so a client notices the failure only if
    // it reads on through all results.
    if (config_.faults.backupErrorInLaterResult) {
      out.Message(Message(3211, 1, 0, "10 percent processed."));
      EndStatement(out, static_cast<std::uint16_t>(kDoneMore | kDoneCount), 0, 0);
    }
    // With the cause withheld, the client gets only the general 3013.
    if (!config_.faults.backupCauseWithheld) {
      out.Message(*failure);
    }
    out.Message(terminating);
    EndStatement(out, static_cast<std::uint16_t>(more | kDoneError));
    return true;
  }
  if (outcome != DelayOutcome::Elapsed) {
    event["outcome"] = outcome == DelayOutcome::Attention ? "cancelled" : "aborted";
    log_.Write("backup", event);
    if (outcome != DelayOutcome::Attention) {
      EndAfter(outcome);
    }
    AnswerAttention();
    return false;
  }

  event["outcome"] = "completed";
  log_.Write("backup", event);
  // The floor of one millisecond keeps the rate below from dividing by zero.
  const double seconds = std::max(
      0.001, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  // Rounds up to whole 8 KB pages and reports at least one: 8193 bytes make 2 pages, 0 bytes make
  // 1. 256 pages come to 2 megabytes.
  const auto pages = static_cast<std::uint64_t>(
      std::max(1.0, std::ceil(static_cast<double>(database->backupBytes) / kPageBytes)));
  const double megabytes = static_cast<double>(pages) * kPageBytes / (1024.0 * 1024.0);
  const std::string set = std::to_string(setNumber);
  if (statement.statsPercent) {
    // Adds the messages the delay did not send. RunBackupDelay stops below 100, so with a step of
    // 25 it has sent 25, 50 and 75 and this loop adds 100; with a step of 30 it ended at 90, and
    // 120 is past the limit.
    for (int percent = statsSent + *statement.statsPercent; percent <= 100;
         percent += *statement.statsPercent) {
      StatsMessage(percent, out);
    }
  }
  out.Message(Message(4035, 1, 0,
                      "Processed " + std::to_string(pages) + " pages for database '" +
                          database->name + "', file '" + database->name + "' on file " + set +
                          "."));
  out.Message(Message(3014, 1, 0,
                      "BACKUP DATABASE successfully processed " + std::to_string(pages) +
                          " pages in " + Fixed3(seconds) + " seconds (" +
                          Fixed3(megabytes / seconds) + " MB/sec)."));
  EndStatement(out, more);
  return true;
}

// Each progress message closes a result of its own with a row count of zero and the "more" bit, so
// it can be sent before the statement's real end.
void TdsSession::StatsMessage(int percent, TdsTokenWriter& out) {
  out.Message(Message(3211, 1, 0, std::to_string(percent) + " percent processed."));
  EndStatement(out, static_cast<std::uint16_t>(kDoneMore | kDoneCount), 0, 0);
}

TdsSession::DelayOutcome TdsSession::RunBackupDelay(const BackupDatabase& statement, int databaseId,
                                                    int& statsSent, TdsTokenWriter& out) {
  const auto expected = std::chrono::milliseconds(config_.backupDelayMs);
  // A named local lives until the method returns, whichever path it takes. An unnamed temporary
  // would be gone before the delay began.
  const RunningRequest running(SessionId(), "BACKUP DATABASE", databaseId, expected);
  if (!statement.statsPercent) {
    return Delay(config_.backupDelayMs);
  }
  // SQL Server sends each progress message as the backup reaches it, ahead of the rest of
  // the answer, so a client can show it while the statement still runs.
  const auto started = std::chrono::steady_clock::now();
  const int step = *statement.statsPercent;
  for (int percent = step; percent < 100; percent += step) {
    // Each due time is counted from the start and not from the previous message, so time spent
    // sending does not add up. With a delay of 2000 ms and a step of 25, the messages are due at
    // 500, 1000 and 1500 ms.
    const auto due = started + expected * percent / 100;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        due - std::chrono::steady_clock::now());
    // A due time already past gives a negative value; it is raised to zero, and Delay then returns
    // at once.
    if (const auto outcome = Delay(static_cast<int>(std::max<std::int64_t>(0, left.count())));
        outcome != DelayOutcome::Elapsed) {
      return outcome;
    }
    StatsMessage(percent, out);
    Flush(out);
    // Tells Backup where to continue, so no percentage is reported twice.
    statsSent = percent;
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      started + expected - std::chrono::steady_clock::now());
  return Delay(static_cast<int>(std::max<std::int64_t>(0, left.count())));
}

void TdsSession::Restore(const RestoreFromDisk& statement, TdsTokenWriter& out,
                         std::uint16_t more) {
  const bool verify = statement.kind == RestoreKind::VerifyOnly;
  const ServerMessage terminating =
      Message(3013, 1, 16,
              verify ? "VERIFY DATABASE is terminating abnormally."
                     : "RESTORE HEADERONLY is terminating abnormally.");
  const std::filesystem::path path = BackupPath(statement.path);
  nlohmann::json event = {
      {"connection", id_}, {"kind", verify ? "verifyonly" : "headeronly"}, {"path", path.string()}};
  if (statement.file) {
    event["file"] = *statement.file;
  }
  // Logs the failure and writes the complete error answer, so every caller has to return right
  // after it.
  const auto fail = [&](const ServerMessage& error) {
    event["outcome"] = "failed";
    event["error"] = error.number;
    log_.Write("restore", event);
    out.Message(error);
    out.Message(terminating);
    EndStatement(out, static_cast<std::uint16_t>(more | kDoneError));
  };

  std::vector<BackupSetInfo> sets;
  try {
    // The whole list is read before any token is written, so an unreadable device gives a plain
    // error and not a result set that breaks off.
    sets = ReadBackupSets(path);
  } catch (const DeviceError& e) {
    fail(Message(3201, 2, 16,
                 "Cannot open backup device '" + path.string() + "'. Operating system error " +
                     std::to_string(e.osError()) + "(" + e.what() + ")."));
    return;
  } catch (const MediaFormatError&) {
    fail(Message(3241, 0, 16,
                 "The media family on device '" + path.string() +
                     "' is incorrectly formed. SQL Server cannot process this media family."));
    return;
  }
  // Without a FILE option, HEADERONLY uses 0, which stands for all sets, and VERIFYONLY takes the
  // first one. Asking for set 3 on a device that holds two fails with 4038.
  const std::int64_t position = statement.file.value_or(verify ? 1 : 0);
  if (position != 0 && (position < 1 || position > static_cast<std::int64_t>(sets.size()))) {
    fail(Message(
        4038, 1, 16,
        "Cannot find file ID " + std::to_string(position) + " on device '" + path.string() + "'."));
    return;
  }

  if (!verify) {
    const std::vector<ColumnSpec> columns{
        {"BackupName", ColumnType::NVarChar, 256, true},
        {"BackupType", ColumnType::IntN, 0, true},
        {"Position", ColumnType::IntN, 0, true},
        {"DatabaseName", ColumnType::NVarChar, 256, true},
        {"BackupFinishDate", ColumnType::NVarChar, 64, true},
        {"HasBackupChecksums", ColumnType::IntN, 0, true},
    };
    out.ColMetadata(columns);
    std::uint64_t rows = 0;
    for (const auto& set : sets) {
      if (position != 0 && set.position != position) {
        continue;
      }
      out.Row(columns, {CellValue{}, CellValue{std::int32_t{1}}, CellValue{set.position},
                        CellValue{set.database}, CellValue{set.utc},
                        CellValue{std::int32_t{set.checksum ? 1 : 0}}});
      ++rows;
    }
    event["outcome"] = "completed";
    log_.Write("restore", event);
    EndStatement(out, static_cast<std::uint16_t>(more | kDoneCount), kCmdSelect, rows);
    return;
  }

  const BackupSetInfo& set = sets[static_cast<std::size_t>(position - 1)];
  // A set written WITH CHECKSUM is checked unless NO_CHECKSUM says otherwise.
  if (statement.checksum == true && !set.checksum) {
    fail(Message(3187, 1, 16,
                 "RESTORE WITH CHECKSUM cannot be specified because the backup set does not "
                 "contain checksum information."));
    return;
  }
  bool intact = true;
  try {
    // NO_CHECKSUM short-circuits the test, so the data is not read for it. A device error during
    // the check counts as damage, since the set could not be read back.
    intact = statement.checksum == false || ChecksumMatches(path, set);
  } catch (const DeviceError&) {
    intact = false;
  }
  if (!intact) {
    fail(Message(3189, 1, 16, "Damage to the backup set was detected."));
    return;
  }
  event["outcome"] = "completed";
  log_.Write("restore", event);
  out.Message(
      Message(3262, 1, 0, "The backup set on file " + std::to_string(position) + " is valid."));
  EndStatement(out, more);
}

// Answers queries on sys.dm_exec_requests and passes sys.dm_server_services on to ServerServices;
// other objects get error 208. Names are resolved before any row is produced, so an error never
// follows column metadata.
void TdsSession::Select(const SelectColumns& statement, TdsTokenWriter& out, std::uint16_t more) {
  const auto error = [&](std::int32_t number, const std::string& text) {
    out.Message(Message(number, 1, 16, text));
    EndStatement(out, static_cast<std::uint16_t>(more | kDoneError));
  };
  if (config_.dynamicManagementViews &&
      (EqualsIgnoringAsciiCase(statement.object, "sys.dm_server_services") ||
       EqualsIgnoringAsciiCase(statement.object, "master.sys.dm_server_services"))) {
    ServerServices(statement, out, more);
    return;
  }
  const bool requests = EqualsIgnoringAsciiCase(statement.object, "sys.dm_exec_requests") ||
                        EqualsIgnoringAsciiCase(statement.object, "master.sys.dm_exec_requests");
  // With the views switched off, the answer is the same as for an object that does not exist.
  if (!requests || !config_.dynamicManagementViews) {
    error(208, "Invalid object name '" + statement.object + "'.");
    return;
  }

  struct Column {
    ColumnSpec spec;
    CellValue (*value)(const RequestRow&);
  };
  // The table ties each column to its wire description and to a function that reads it from a row.
  // It is static, so the pointers find returns stay valid. A new column needs only an entry here.
  static const std::vector<std::pair<std::string, Column>> kColumns{
      {"session_id",
       {{"session_id", ColumnType::IntN, 0, false},
        [](const RequestRow& row) { return CellValue{std::int32_t{row.sessionId}}; }}},
      {"command",
       {{"command", ColumnType::NVarChar, 64, false},
        [](const RequestRow& row) { return CellValue{row.command}; }}},
      {"database_id",
       {{"database_id", ColumnType::IntN, 0, false},
        [](const RequestRow& row) { return CellValue{std::int32_t{row.databaseId}}; }}},
      {"percent_complete",
       {{"percent_complete", ColumnType::Real, 0, false},
        [](const RequestRow& row) { return CellValue{row.percentComplete}; }}},
  };
  const auto find = [&](const std::string& name) -> const Column* {
    for (const auto& [key, column] : kColumns) {
      if (EqualsIgnoringAsciiCase(key, name)) {
        return &column;
      }
    }
    return nullptr;
  };
  std::vector<const Column*> columns;
  for (const auto& name : statement.columns) {
    columns.push_back(find(name));
  }
  // Conditions are checked before the column list, so with an unknown name in both, the one in
  // WHERE is reported. The check is required: matches uses the result of find without testing it
  // for null.
  for (const auto& condition : statement.conditions) {
    if (find(condition.column) == nullptr) {
      error(207, "Invalid column name '" + condition.column + "'.");
      return;
    }
  }
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i] == nullptr) {
      error(207, "Invalid column name '" + statement.columns[i] + "'.");
      return;
    }
  }

  // The view shows the request that reads it, too; without VIEW SERVER STATE a login sees
  // its own session only.
  std::vector<RequestRow> rows = RunningRequestRows();
  // The reader's own row is added by hand, with the current database's id, or 0 if that database
  // is not configured.
  rows.push_back(RequestRow{SessionId(), "SELECT", DatabaseId(database_), 0});
  // A row has to meet all conditions, since they are joined by AND; with none, every visible row
  // passes.
  const auto matches = [&](const RequestRow& row) {
    if (!viewServerState_ && row.sessionId != SessionId()) {
      return false;
    }
    for (const auto& condition : statement.conditions) {
      const CellValue cell = find(condition.column)->value(row);
      // A cell whose type differs from the wanted value counts as unequal instead of raising an
      // error. Strings are compared without regard to ASCII case.
      const bool equal = std::visit(
          [&](const auto& wanted) {
            using Wanted = std::decay_t<decltype(wanted)>;
            if constexpr (std::is_same_v<Wanted, std::string>) {
              return std::holds_alternative<std::string>(*cell) &&
                     EqualsIgnoringAsciiCase(std::get<std::string>(*cell), wanted);
            } else if constexpr (std::is_same_v<Wanted, DatabaseIdOf>) {
              const int id = DatabaseId(wanted.name);
              // An unknown database name gives id 0, which must match nothing. Without this test
              // it would match rows whose own database id is 0.
              return id != 0 && std::holds_alternative<std::int32_t>(*cell) &&
                     std::get<std::int32_t>(*cell) == id;
            } else {
              return std::holds_alternative<std::int32_t>(*cell) &&
                     std::get<std::int32_t>(*cell) == wanted;
            }
          },
          condition.value);
      if (!equal) {
        return false;
      }
    }
    return true;
  };

  std::vector<ColumnSpec> specs;
  for (const Column* column : columns) {
    specs.push_back(column->spec);
  }
  out.ColMetadata(specs);
  std::uint64_t count = 0;
  for (const auto& row : rows) {
    if (!matches(row)) {
      continue;
    }
    std::vector<CellValue> cells;
    for (const Column* column : columns) {
      cells.push_back(column->value(row));
    }
    out.Row(specs, cells);
    ++count;
  }
  EndStatement(out, static_cast<std::uint16_t>(more | kDoneCount), kCmdSelect, count);
}

// The services of the server and the accounts they run as: the engine's, then its agent's.
// Like SQL Server, it shows them only to a login with VIEW SERVER STATE.
void TdsSession::ServerServices(const SelectColumns& statement, TdsTokenWriter& out,
                                std::uint16_t more) {
  // Writes the last message and ends the statement; callers return straight after it.
  const auto fail = [&](std::int32_t number, std::uint8_t severity, const std::string& text) {
    out.Message(Message(number, 1, severity, text));
    EndStatement(out, static_cast<std::uint16_t>(more | kDoneError));
  };
  // Permission is checked first, so a login without it gets the same two messages whatever columns
  // or conditions it asked for.
  if (!viewServerState_) {
    out.Message(Message(300, 1, 14,
                        "VIEW SERVER STATE permission was denied on object 'server', database "
                        "'master'."));
    fail(297, 16, "The user does not have permission to perform this action.");
    return;
  }
  if (!statement.conditions.empty()) {
    fail(40000, 16, "The stand-in server does not support WHERE on sys.dm_server_services.");
    return;
  }
  const std::vector<std::pair<std::string, std::string>> services{
      {"SQL Server (MSSQLSERVER)", config_.serviceAccount},
      {"SQL Server Agent (MSSQLSERVER)", "NT Service\\SQLSERVERAGENT"}};
  std::vector<ColumnSpec> specs;
  // Runs parallel to specs: entry i says whether column i shows the account or the service name.
  // This lets a query list the columns in either order, or one of them twice.
  std::vector<bool> accountColumn;
  for (const auto& name : statement.columns) {
    const bool account = EqualsIgnoringAsciiCase(name, "service_account");
    if (!account && !EqualsIgnoringAsciiCase(name, "servicename")) {
      fail(207, 16, "Invalid column name '" + name + "'.");
      return;
    }
    specs.push_back(
        {account ? "service_account" : "servicename", ColumnType::NVarChar, 256, false});
    accountColumn.push_back(account);
  }
  // Written only after every column name has been accepted, because the loop above can still
  // answer with an error.
  out.ColMetadata(specs);
  for (const auto& [name, account] : services) {
    std::vector<CellValue> cells;
    for (const bool isAccount : accountColumn)
      cells.push_back(CellValue{isAccount ? account : name});
    out.Row(specs, cells);
  }
  EndStatement(out, static_cast<std::uint16_t>(more | kDoneCount), kCmdSelect, services.size());
}

}  // namespace torvane::standin
