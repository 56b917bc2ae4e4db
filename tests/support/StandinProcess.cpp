#include "support/StandinProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace torvane::testsupport {
namespace {

std::filesystem::path MakeTemporaryDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = (std::filesystem::path(base != nullptr && *base != '\0' ? base : "/tmp") /
                         "tds-standin-XXXXXX")
                            .string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a temporary directory: " +
                             std::string(std::strerror(errno)));
  }
  return pattern;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

nlohmann::json StandinOptions::ToJson() const {
  nlohmann::json config = {
      {"server_name", serverName},
      {"accounts", nlohmann::json::array()},
      {"databases", nlohmann::json::array()},
      {"login_delay_ms", loginDelayMs},
      {"backup_delay_ms", backupDelayMs},
      {"faults",
       {{"close_after_login", closeAfterLogin},
        {"close_before_answer", closeBeforeAnswer},
        {"close_mid_backup", closeMidBackup},
        {"never_answer", neverAnswer},
        {"answer_delay_ms", answerDelayMs}}},
  };
  for (const auto& account : accounts) {
    config["accounts"].push_back({{"user", account.user}, {"password", account.password}});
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

StandinProcess::StandinProcess(const StandinOptions& options) {
  Start(options.ToJson());
}

StandinProcess::StandinProcess(const nlohmann::json& config) {
  Start(config);
}

void StandinProcess::Start(nlohmann::json config) {
#ifndef TORVANE_STANDIN_PATH
  (void)config;
  throw std::runtime_error("built without the tds-standin target");
#else
  directory_ = MakeTemporaryDirectory();
  if (!config.contains("default_backup_folder")) {
    config["default_backup_folder"] = (directory_ / "backups").string();
  }
  backupFolder_ = config["default_backup_folder"].get<std::string>();
  std::filesystem::create_directories(backupFolder_);
  std::ofstream(configPath()) << config.dump(2) << "\n";

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot create a pipe");
  }
  const std::string program = TORVANE_STANDIN_PATH;
  const std::string configArg = configPath().string();
  const std::string eventsArg = eventLogPath().string();
  const std::string stderrFile = stderrPath().string();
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
    if (err >= 0) {
      dup2(err, STDERR_FILENO);
    }
    execl(program.c_str(), program.c_str(), "--config", configArg.c_str(), "--bind", "127.0.0.1",
          "--port", "0", "--ssrp-port", "0", "--events", eventsArg.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  stdoutFd_ = pipeFds[0];

  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (output.find("ready\n") == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd entry{stdoutFd_, POLLIN, 0};
    char buffer[256];
    ssize_t got = 0;
    if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0 ||
        (got = read(stdoutFd_, buffer, sizeof buffer)) <= 0) {
      Stop();
      throw std::runtime_error("tds-standin did not start: " + output + ReadFile(stderrPath()));
    }
    output.append(buffer, static_cast<std::size_t>(got));
  }
  std::istringstream lines(output);
  std::string key;
  int value = 0;
  while (lines >> key) {
    if (key == "tds-port" && lines >> value) {
      port_ = value;
    } else if (key == "ssrp-port" && lines >> value) {
      ssrpPort_ = value;
    }
  }
#endif
}

StandinProcess::~StandinProcess() {
  Stop();
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

int StandinProcess::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
  if (stdoutFd_ >= 0) {
    close(stdoutFd_);
    stdoutFd_ = -1;
  }
  return status_;
}

std::string StandinProcess::serverAddress() const {
  return "127.0.0.1," + std::to_string(port_);
}

std::vector<nlohmann::json> StandinProcess::events() const {
  std::vector<nlohmann::json> result;
  std::ifstream in(eventLogPath());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos;
       start = end + 1, end = text.find('\n', start)) {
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
    if (event.value("event", "") == kind) {
      result.push_back(std::move(event));
    }
  }
  return result;
}

bool StandinProcess::WaitForEvent(std::string_view kind,
                                  const std::function<bool(const nlohmann::json&)>& matches,
                                  std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    for (const auto& event : events(kind)) {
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

}  // namespace torvane::testsupport
