#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace torvane::support {

struct StandinAccount {
  std::string user;
  std::string password;
  // Without it the login sees only its own session in sys.dm_exec_requests.
  bool viewServerState = true;
};

struct StandinDatabase {
  std::string name;
  std::int32_t sizeKb = 8192;
  std::uint64_t backupBytes = 65536;
};

struct StandinSsrpServer {
  std::string name;
  int delayMs = 0;
  std::vector<std::string> instances{"MSSQLSERVER"};
};

// The stand-in server's configuration as a test states it; see standin/README.md.
struct StandinOptions {
  std::string serverName = "STANDIN";
  std::vector<StandinAccount> accounts{{"sa", "Clave-sa-1"}, {"sistema", "Clave-sistema-1"}};
  std::vector<StandinDatabase> databases{{"master"}, {"Torvane2k"}, {"model"}};
  // Empty: a "backups" folder inside the fixture's temporary directory.
  std::filesystem::path defaultBackupFolder;
  int loginDelayMs = 0;
  int backupDelayMs = 0;
  // False: a server without sys.dm_exec_requests (older than SQL Server 2005).
  bool dynamicManagementViews = true;
  // What sys.dm_server_services shows as the engine's account.
  std::string serviceAccount = "NT Service\\MSSQLSERVER";
  bool closeAfterLogin = false;
  bool closeBeforeAnswer = false;
  bool closeMidBackup = false;
  bool backupErrorInLaterResult = false;
  bool neverAnswer = false;
  bool damageBackup = false;
  int answerDelayMs = 0;
  int trickleLoginMs = 0;
  int loginRefusalLength = 0;
  // A Windows error number for every backup's device (3201), and a 3013 without its cause.
  int backupOsError = 0;
  bool backupCauseWithheld = false;
  // Empty: one server named serverName with the default instance.
  std::vector<StandinSsrpServer> ssrpServers;
  // "off" (offered, as SQL Server with its certificate), "required" or "not_supported".
  std::string encryption = "off";
  // PEM files for TLS; empty: the stand-in's self-signed certificate.
  std::filesystem::path tlsCertificate;
  std::filesystem::path tlsKey;

  nlohmann::json ToJson() const;
};

// Where the server listens: a numeric loopback address, and ports (0: a free one; for SSRP,
// -1: no SSRP responder at all).
struct StandinListen {
  std::string address = "127.0.0.1";
  int tdsPort = 0;
  int ssrpPort = 0;
};

// A tds-standin process of the test's own, on free loopback ports (TDS and SSRP), with its
// configuration, event log and backup folder in a fresh temporary directory. The destructor
// stops it with SIGTERM, waits for it and removes the directory. The process also gets
// SIGTERM when the thread that started it ends, so that a crashed test leaves no server
// behind: create it on the thread that outlives it.
class StandinProcess {
 public:
  explicit StandinProcess(const StandinOptions& options = {}, const StandinListen& listen = {});
  // Raw JSON configuration, written as given (default_backup_folder is added when missing).
  explicit StandinProcess(const nlohmann::json& config, const StandinListen& listen = {});
  ~StandinProcess();
  StandinProcess(const StandinProcess&) = delete;
  StandinProcess& operator=(const StandinProcess&) = delete;

  int port() const { return port_; }
  int ssrpPort() const { return ssrpPort_; }
  // "127.0.0.1,<port>", the server name as a connection string gives it.
  std::string serverAddress() const;
  pid_t pid() const { return pid_; }

  const std::filesystem::path& directory() const { return directory_; }
  const std::filesystem::path& backupFolder() const { return backupFolder_; }
  std::filesystem::path eventLogPath() const { return directory_ / "events.jsonl"; }
  std::filesystem::path configPath() const { return directory_ / "config.json"; }
  std::filesystem::path stderrPath() const { return directory_ / "stderr.log"; }

  // Every complete line of the event log so far, parsed; with a kind, only those events.
  std::vector<nlohmann::json> events() const;
  std::vector<nlohmann::json> events(std::string_view kind) const;
  // Polls the log until an event of the kind satisfies the test (the disconnect of a client,
  // for instance, is logged after the client has already returned); false on time-out.
  bool WaitForEvent(std::string_view kind,
                    const std::function<bool(const nlohmann::json&)>& matches = {},
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  // SIGTERM and wait; returns the exit status (as from waitpid). Idempotent.
  int Stop();

 private:
  void Start(nlohmann::json config);
  // The command line after the program's name.
  std::vector<std::string> Arguments(const std::string& root) const;
  // Starts the server with its files under `root` and returns its output up to "ready".
  std::string Launch(const std::string& root);

  StandinListen listen_;
  std::filesystem::path directory_;
  std::filesystem::path backupFolder_;
  pid_t pid_ = -1;
  int stdoutFd_ = -1;
  int port_ = 0;
  int ssrpPort_ = 0;
  int status_ = 0;
};

}  // namespace torvane::support
