#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace torvane::standin {

struct Account {
  std::string user;
  std::string password;
  // VIEW SERVER STATE: without it sys.dm_exec_requests shows the login only its own session.
  bool viewServerState = true;
};

struct DatabaseConfig {
  std::string name;
  std::int32_t sizeKb = 8192;         // what sp_databases reports
  std::uint64_t backupBytes = 65536;  // filler written per backup set
};

struct SsrpInstance {
  std::string name = "MSSQLSERVER";
  std::string version = "16.0.1000.6";
  int tcpPort = 0;  // 0: the stand-in's own TDS port
  bool clustered = false;
};

// One machine as SSRP shows it; many of them stand for a network.
struct SsrpServer {
  std::string name;
  int delayMs = 0;
  std::vector<SsrpInstance> instances;
};

struct Faults {
  bool closeAfterLogin = false;
  bool closeBeforeAnswer = false;
  bool closeMidBackup = false;
  // A failing backup first reports progress in a result of its own; its error comes in the
  // next result, as SQL Server sends it for a BACKUP that fails after it started.
  bool backupErrorInLaterResult = false;
  bool neverAnswer = false;  // accept the connection, then read and answer nothing
  // A completed backup set gets one byte of its data changed, as a failing disk would leave it.
  bool damageBackup = false;
  int answerDelayMs = 0;
  int trickleLoginMs = 0;  // the accepted login's answer one byte at a time, this far apart
  // Above 0: every login is refused with error 18456 and a text of this many characters, in
  // several messages where one message cannot hold it.
  int loginRefusalLength = 0;
  // Every backup's device fails to open with this Windows error (2, 3, 5, 32, 112, ...), as
  // SQL Server words it in 3201; 0: only the real file system's errors.
  int backupOsError = 0;
  // A failing backup sends only its closing 3013, without the message of its cause.
  bool backupCauseWithheld = false;
};

// What the server answers in PRELOGIN, as SQL Server's settings make it answer: encryption
// offered (ENCRYPT_OFF, the default of a server with a certificate: the login travels
// encrypted, the rest as the client asks), forced (ENCRYPT_REQ: everything encrypted), or
// impossible (ENCRYPT_NOT_SUP: nothing encrypted, a client that requires it refused).
enum class ServerEncryption { Offered, Forced, NotSupported };

struct StandinConfig {
  std::string serverName = "STANDIN";
  std::vector<Account> accounts;
  std::vector<DatabaseConfig> databases;
  std::filesystem::path defaultBackupFolder;
  int loginDelayMs = 0;
  int backupDelayMs = 0;
  // False stands for a server older than SQL Server 2005, which has no sys.dm_exec_requests.
  bool dynamicManagementViews = true;
  // The account the database engine's service runs as, which sys.dm_server_services shows.
  std::string serviceAccount = "NT Service\\MSSQLSERVER";
  Faults faults;
  std::vector<SsrpServer> ssrpServers;
  ServerEncryption encryption = ServerEncryption::Offered;
  // PEM files; both empty: a self-signed certificate made at start.
  std::filesystem::path tlsCertificate;
  std::filesystem::path tlsKey;
};

// Reads the configuration; an unknown key or a value of the wrong type raises
// std::invalid_argument naming it, so a typo in a test's configuration is not ignored.
StandinConfig ParseConfig(const nlohmann::json& json);
StandinConfig LoadConfig(const std::filesystem::path& file);

}  // namespace torvane::standin
