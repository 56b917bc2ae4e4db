#include "support/StandinProcess.h"

#ifdef _WIN32
#include <windows.h>

#include "support/WineHostProcess.h"
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace torvane::support {
namespace {

#ifdef _WIN32
// Under Wine the stand-in runs on the host, so the directory is named by its host path with no
// drive: from the test it lies on the current drive, which Wine maps to the host's root for a
// test that runs in the build tree. Server and test then read the same folder names, as the
// backup destination needs.
std::filesystem::path MakeTemporaryDirectory() {
  const char* base = std::getenv("TMPDIR");
  const std::string root = base != nullptr && *base != '\0' ? base : "/tmp";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string host = root + "/tds-standin-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(GetTickCount64()) + "-" + std::to_string(attempt);
    const std::filesystem::path path(host);
    // False means that the name is already taken, so the next attempt number is tried.
    if (!std::filesystem::create_directory(path)) continue;
    // The server gets this name as a host path, so it must mean the same folder on both sides. If
    // the drive is mapped elsewhere, the two would use different directories.
    if (support::wine::HostPath(std::filesystem::absolute(path)) != host) {
      throw std::runtime_error(
          "the current drive is not the host's root: run the tests from "
          "the build tree");
    }
    return path;
  }
  throw std::runtime_error("cannot create a temporary directory in " + root);
}
#else
std::filesystem::path MakeTemporaryDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = (std::filesystem::path(base != nullptr && *base != '\0' ? base : "/tmp") /
                         "tds-standin-XXXXXX")
                            .string();
  // mkdtemp replaces the X characters in the string itself, so pattern holds the real name
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a temporary directory: " +
                             std::string(std::strerror(errno)));
  }
  return pattern;
}
#endif

// A file that cannot be opened gives an empty string, which lets Launch poll for output that does
// not exist yet.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// The optional sections (tls, default_backup_folder, ssrp) are left out when their option is
// empty, so that the defaults described in StandinOptions apply.
nlohmann::json StandinOptions::ToJson() const {
  nlohmann::json config = {
      {"server_name", serverName},
      {"accounts", nlohmann::json::array()},
      {"databases", nlohmann::json::array()},
      {"login_delay_ms", loginDelayMs},
      {"backup_delay_ms", backupDelayMs},
      {"dynamic_management_views", dynamicManagementViews},
      {"service_account", serviceAccount},
      {"encryption", encryption},
      {"faults",
       {{"close_after_login", closeAfterLogin},
        {"close_before_answer", closeBeforeAnswer},
        {"close_mid_backup", closeMidBackup},
        {"backup_error_in_later_result", backupErrorInLaterResult},
        {"never_answer", neverAnswer},
        {"damage_backup", damageBackup},
        {"answer_delay_ms", answerDelayMs},
        {"trickle_login_ms", trickleLoginMs},
        {"login_refusal_length", loginRefusalLength},
        {"backup_os_error", backupOsError},
        {"backup_cause_withheld", backupCauseWithheld}}},
  };
  // The certificate alone decides: with it, both paths are written, and a key given without it is
  // not passed on.
  if (!tlsCertificate.empty()) {
    config["tls"] = {{"certificate", tlsCertificate.string()}, {"key", tlsKey.string()}};
  }
  for (const auto& account : accounts) {
    config["accounts"].push_back({{"user", account.user},
                                  {"password", account.password},
                                  {"view_server_state", account.viewServerState}});
  }
  for (const auto& database : databases) {
    config["databases"].push_back({{"name", database.name},
                                   {"size_kb", database.sizeKb},
                                   {"backup_bytes", database.backupBytes}});
  }
  if (!defaultBackupFolder.empty()) {
    config["default_backup_folder"] = defaultBackupFolder.string();
  }
  if (!ssrpServers.empty()) {
    nlohmann::json servers = nlohmann::json::array();
    for (const auto& server : ssrpServers) {
      nlohmann::json instances = nlohmann::json::array();
      for (const auto& instance : server.instances) {
        instances.push_back({{"name", instance}});
      }
      servers.push_back(
          {{"name", server.name}, {"delay_ms", server.delayMs}, {"instances", instances}});
    }
    config["ssrp"] = {{"servers", servers}};
  }
  return config;
}

StandinProcess::StandinProcess(const StandinOptions& options, const StandinListen& listen)
    : StandinProcess(options.ToJson(), listen) {}

StandinProcess::StandinProcess(const nlohmann::json& config, const StandinListen& listen)
    : listen_(listen) {
  // Start can fail with the server already running or the directory already made, so both are
  // cleaned up here before the error goes on.
  try {
    Start(config);
  } catch (...) {
    // No destructor runs for a constructor that fails.
    Stop();
    // The overload with an error code does not throw for a failed removal, so the original
    // exception is the one that reaches the test.
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
    throw;
  }
}

// Takes the configuration by value because it may add the backup folder to it.
void StandinProcess::Start(nlohmann::json config) {
  directory_ = MakeTemporaryDirectory();
  // Forward slashes: under Wine the server reads these names as host paths.
  const std::string root = directory_.generic_string();
  if (!config.contains("default_backup_folder")) {
    config["default_backup_folder"] = root + "/backups";
  }
  // Read back from the configuration, so a folder given by the test and the default one take the
  // same path.
  backupFolder_ = config["default_backup_folder"].get<std::string>();
  std::filesystem::create_directories(backupFolder_);
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the server starts.
  std::ofstream(configPath()) << config.dump(2) << "\n";

  std::istringstream lines(Launch(root));
  std::string key;
  int value = 0;
  // Reads the output word by word: from "tds-port 5001 ssrp-port 5002 ready" it takes 5001 and
  // 5002 and passes over "ready". A port that is not reported stays 0.
  while (lines >> key) {
    if (key == "tds-port" && lines >> value) {
      port_ = value;
    } else if (key == "ssrp-port" && lines >> value) {
      ssrpPort_ = value;
    }
  }
}

std::vector<std::string> StandinProcess::Arguments(const std::string& root) const {
  std::vector<std::string> arguments{
      "--config", root + "/config.json",           "--bind",   listen_.address,
      "--port",   std::to_string(listen_.tdsPort), "--events", root + "/events.jsonl"};
  // Port 0 is passed on and asks for a free port, while a negative value leaves the option out.
  if (listen_.ssrpPort >= 0) {
    arguments.insert(arguments.end(), {"--ssrp-port", std::to_string(listen_.ssrpPort)});
  }
  return arguments;
}

std::string StandinProcess::Launch(const std::string& root) {
  std::string output;
  // One deadline covers the whole start, however many reads it takes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
#ifdef _WIN32
  // Wine starts the Linux program without pipes: its output goes to a file, polled here.
  std::vector<std::string> command{TORVANE_STANDIN_PATH};
  for (std::string& argument : Arguments(root)) command.push_back(std::move(argument));
  pid_ = support::wine::StartHostProcess(command, root + "/stdout.log", root + "/stderr.log",
                                         std::chrono::minutes(5));
  while ((output = ReadFile(directory_ / "stdout.log")).find("ready\n") == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) {
      Stop();
      throw std::runtime_error("tds-standin did not start: " + output + ReadFile(stderrPath()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
#else
  int pipeFds[2];
  // Close-on-exec keeps both pipe descriptors out of the started program. The copy that dup2 puts
  // on standard output does not inherit the flag and stays open.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot create a pipe");
  }
  const std::string program = TORVANE_STANDIN_PATH;
  // argv points into these strings, so they must not change before execv. They are built before
  // the fork because a child of a multithreaded process should not allocate memory.
  std::vector<std::string> arguments = Arguments(root);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const std::string stderrFile = root + "/stderr.log";
  pid_ = fork();
  if (pid_ < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    throw std::runtime_error("cannot fork");
  }
  if (pid_ == 0) {
    // The server must not outlive a test that crashes.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(pipeFds[1], STDOUT_FILENO);
    const int err = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // If the file cannot be opened, the server keeps the test's own standard error.
    if (err >= 0) {
      dup2(err, STDERR_FILENO);
    }
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied from
    // the test, which would otherwise run or be flushed twice.
    _exit(127);
  }
  // With the parent's write end closed, read returns 0 as soon as the server exits, so a failed
  // start is noticed before the deadline.
  close(pipeFds[1]);
  // Kept open until Stop, so that later output from the server does not hit a pipe without a
  // reader.
  stdoutFd_ = pipeFds[0];

  // Searches all the output so far, since "ready" may arrive split over two reads.
  while (output.find("ready\n") == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd entry{stdoutFd_, POLLIN, 0};
    char buffer[256];
    ssize_t got = 0;
    // A passed deadline, a poll without data, a read error and the end of the output all count as
    // a failed start.
    if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0 ||
        (got = read(stdoutFd_, buffer, sizeof buffer)) <= 0) {
      // Stopping first waits for the process to end, so its error file is complete when it is read
      // for the message.
      Stop();
      throw std::runtime_error("tds-standin did not start: " + output + ReadFile(stderrPath()));
    }
    output.append(buffer, static_cast<std::size_t>(got));
  }
#endif
  return output;
}

StandinProcess::~StandinProcess() {
  // The server must have ended before the removal, or it could still write into the directory.
  Stop();
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

int StandinProcess::Stop() {
#ifdef _WIN32
  // The host process has no handle under Wine, so its exit status cannot be had. Should the
  // signal not go out, the lifetime given at the start still ends the process.
  if (pid_ > 0) {
    // Errors are swallowed because the destructor calls Stop too.
    try {
      support::wine::StopHostProcess(pid_, std::chrono::seconds(10));
    } catch (const std::exception&) {
    }
    pid_ = -1;
  }
  return status_;
#else
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // A signal can interrupt the wait, which is then repeated. Without the wait the child would
    // remain a zombie and status_ would not be set.
    while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    // Marks the process as gone, so a second call sends no signal to a reused id and returns the
    // saved status.
    pid_ = -1;
  }
  if (stdoutFd_ >= 0) {
    close(stdoutFd_);
    stdoutFd_ = -1;
  }
  return status_;
#endif
}

std::string StandinProcess::serverAddress() const {
  return listen_.address + "," + std::to_string(port_);
}

std::vector<nlohmann::json> StandinProcess::events() const {
  std::vector<nlohmann::json> result;
  std::ifstream in(eventLogPath());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t start = 0;
  // Stops at the last newline, so a line the server is still writing is left for a later call: two
  // full lines and half a third give two events.
  for (std::size_t end = text.find('\n'); end != std::string::npos;
       start = end + 1, end = text.find('\n', start)) {
    // With exceptions turned off, a line that is not valid JSON gives a discarded value and is
    // skipped.
    auto event = nlohmann::json::parse(text.substr(start, end - start), nullptr, false);
    if (!event.is_discarded()) {
      result.push_back(std::move(event));
    }
  }
  return result;
}

std::vector<nlohmann::json> StandinProcess::events(std::string_view kind) const {
  std::vector<nlohmann::json> result;
  for (auto& event : events()) {
    // An event without the "event" field is treated as having an empty kind.
    if (event.value("event", "") == kind) {
      result.push_back(std::move(event));
    }
  }
  return result;
}

// Events logged before the call count as well, since each round reads the whole log. The log is
// checked before the time, so even a zero timeout gets one look.
bool StandinProcess::WaitForEvent(std::string_view kind,
                                  const std::function<bool(const nlohmann::json&)>& matches,
                                  std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    for (const auto& event : events(kind)) {
      // An empty function accepts the first event of the kind.
      if (!matches || matches(event)) {
        return true;
      }
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace torvane::support
