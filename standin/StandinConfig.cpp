/*
 * Turns a JSON configuration into a StandinConfig and refuses keys it does not know. For each
 * object the keys are checked first, then the values are read over a struct that already holds the
 * defaults, so an absent key leaves its default in place. LoadConfig adds only the opening and
 * parsing of the file and passes the result to ParseConfig.
 */
#include "StandinConfig.h"

#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

namespace torvane::standin {
namespace {

using nlohmann::json;

// Runs before an object's values are read, because Read asks only for the keys it knows: a
// misspelt "login_delay" would otherwise leave the default in force unnoticed. The object test
// matters for the same reason, since contains() is false for every key of a value that is not an
// object.
void CheckKeys(const json& object, std::string_view where,
               std::initializer_list<std::string_view> allowed) {
  if (!object.is_object()) {
    throw std::invalid_argument(std::string(where) + " must be an object");
  }
  for (const auto& item : object.items()) {
    bool known = false;
    for (const auto key : allowed) {
      known = known || item.key() == key;
    }
    if (!known) {
      throw std::invalid_argument("unknown key \"" + item.key() + "\" in " + std::string(where));
    }
  }
}

// Callers test contains() first, as at() on an absent key throws the library's exception instead
// of std::invalid_argument. The result refers into `object`, which must outlive it.
const json& Array(const json& object, const char* key) {
  const json& value = object.at(key);
  if (!value.is_array()) {
    throw std::invalid_argument(std::string("\"") + key + "\" must be an array");
  }
  return value;
}

// An absent key leaves target as it was, but an explicit null is not absent: it fails the
// conversion and is refused.
template <typename T>
void Read(const json& object, const char* key, T& target) {
  if (!object.contains(key)) {
    return;
  }
  try {
    target = object.at(key).get<T>();
  } catch (const json::exception&) {
    throw std::invalid_argument(std::string("\"") + key + "\" has the wrong type");
  }
}

// Also serves numbers that are not delays but must not be negative, such as login_refusal_length.
// The check runs even when the key is absent, so the default in target must itself be zero or
// more.
void ReadDelay(const json& object, const char* key, int& target) {
  Read(object, key, target);
  if (target < 0) {
    throw std::invalid_argument(std::string("\"") + key + "\" must not be negative");
  }
}

SsrpServer ParseSsrpServer(const json& item) {
  CheckKeys(item, "an SSRP server", {"name", "delay_ms", "instances"});
  SsrpServer server;
  Read(item, "name", server.name);
  ReadDelay(item, "delay_ms", server.delayMs);
  // Leaving out "instances" gives the server one default instance, while an empty array gives it
  // none.
  if (item.contains("instances")) {
    for (const auto& entry : Array(item, "instances")) {
      CheckKeys(entry, "an SSRP instance", {"name", "version", "tcp_port", "clustered"});
      SsrpInstance instance;
      Read(entry, "name", instance.name);
      Read(entry, "version", instance.version);
      Read(entry, "tcp_port", instance.tcpPort);
      Read(entry, "clustered", instance.clustered);
      server.instances.push_back(instance);
    }
  } else {
    server.instances.emplace_back();
  }
  return server;
}

// "off" is the default and stands for Offered, under which TLS is still available, not for a
// server without encryption; that is "not_supported". The match is exact, so "Off" is refused.
ServerEncryption ParseEncryption(const json& root) {
  std::string text = "off";
  Read(root, "encryption", text);
  if (text == "off") return ServerEncryption::Offered;
  if (text == "required") return ServerEncryption::Forced;
  if (text == "not_supported") return ServerEncryption::NotSupported;
  throw std::invalid_argument("\"encryption\" must be \"off\", \"required\" or \"not_supported\"");
}

}  // namespace

StandinConfig ParseConfig(const json& root) {
  // A new key has to be added to this list as well as read below, or every configuration that uses
  // it is refused.
  CheckKeys(root, "the configuration",
            {"server_name", "accounts", "databases", "default_backup_folder", "login_delay_ms",
             "backup_delay_ms", "dynamic_management_views", "service_account", "faults", "ssrp",
             "encryption", "tls"});
  StandinConfig config;
  Read(root, "server_name", config.serverName);
  if (root.contains("accounts")) {
    for (const auto& item : Array(root, "accounts")) {
      CheckKeys(item, "an account", {"user", "password", "view_server_state"});
      Account account;
      Read(item, "user", account.user);
      Read(item, "password", account.password);
      Read(item, "view_server_state", account.viewServerState);
      config.accounts.push_back(account);
    }
  }
  // A given list replaces the four system databases rather than adding to them, so a configuration
  // that still wants "master" must name it.
  if (root.contains("databases")) {
    for (const auto& item : Array(root, "databases")) {
      CheckKeys(item, "a database", {"name", "size_kb", "backup_bytes"});
      DatabaseConfig database;
      Read(item, "name", database.name);
      Read(item, "size_kb", database.sizeKb);
      Read(item, "backup_bytes", database.backupBytes);
      config.databases.push_back(database);
    }
  } else {
    for (const char* name : {"master", "tempdb", "model", "msdb"}) {
      config.databases.push_back(DatabaseConfig{name});
    }
  }
  // An absent or empty folder becomes the working directory at the time of parsing; a relative
  // path is kept as given.
  std::string folder;
  Read(root, "default_backup_folder", folder);
  config.defaultBackupFolder =
      folder.empty() ? std::filesystem::current_path() : std::filesystem::path(folder);
  ReadDelay(root, "login_delay_ms", config.loginDelayMs);
  ReadDelay(root, "backup_delay_ms", config.backupDelayMs);
  Read(root, "dynamic_management_views", config.dynamicManagementViews);
  Read(root, "service_account", config.serviceAccount);
  if (root.contains("faults")) {
    const json& faults = root.at("faults");
    CheckKeys(
        faults, "\"faults\"",
        {"close_after_login", "close_before_answer", "close_mid_backup", "never_answer",
         "answer_delay_ms", "backup_error_in_later_result", "trickle_login_ms",
         "login_refusal_length", "damage_backup", "backup_os_error", "backup_cause_withheld"});
    Read(faults, "close_after_login", config.faults.closeAfterLogin);
    Read(faults, "close_before_answer", config.faults.closeBeforeAnswer);
    Read(faults, "close_mid_backup", config.faults.closeMidBackup);
    Read(faults, "backup_error_in_later_result", config.faults.backupErrorInLaterResult);
    Read(faults, "never_answer", config.faults.neverAnswer);
    Read(faults, "damage_backup", config.faults.damageBackup);
    ReadDelay(faults, "answer_delay_ms", config.faults.answerDelayMs);
    ReadDelay(faults, "trickle_login_ms", config.faults.trickleLoginMs);
    ReadDelay(faults, "login_refusal_length", config.faults.loginRefusalLength);
    ReadDelay(faults, "backup_os_error", config.faults.backupOsError);
    Read(faults, "backup_cause_withheld", config.faults.backupCauseWithheld);
  }
  config.encryption = ParseEncryption(root);
  if (root.contains("tls")) {
    const json& tls = root.at("tls");
    CheckKeys(tls, "\"tls\"", {"certificate", "key"});
    std::string certificate;
    std::string key;
    Read(tls, "certificate", certificate);
    Read(tls, "key", key);
    // Both or neither: TdsServer looks at the certificate path alone when it chooses between files
    // and a self-signed certificate, so one path without the other must not get past this point.
    if (certificate.empty() != key.empty()) {
      throw std::invalid_argument("\"tls\" needs both \"certificate\" and \"key\"");
    }
    config.tlsCertificate = certificate;
    config.tlsKey = key;
  }
  if (root.contains("ssrp")) {
    const json& ssrp = root.at("ssrp");
    CheckKeys(ssrp, "\"ssrp\"", {"servers"});
    if (ssrp.contains("servers")) {
      for (const auto& item : Array(ssrp, "servers")) {
        config.ssrpServers.push_back(ParseSsrpServer(item));
      }
    }
  } else {
    // Without "ssrp" the server announces itself, with no delay and one default instance;
    // server_name must have been read by now. An "ssrp" object without "servers" announces
    // nothing.
    config.ssrpServers.push_back(SsrpServer{config.serverName, 0, {SsrpInstance{}}});
  }
  return config;
}

StandinConfig LoadConfig(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) {
    throw std::invalid_argument("cannot read " + file.string());
  }
  // Only syntax errors get the file name put in front; the std::invalid_argument that ParseConfig
  // raises passes through unchanged.
  try {
    return ParseConfig(json::parse(in));
  } catch (const json::parse_error& e) {
    throw std::invalid_argument(file.string() + ": " + e.what());
  }
}

}  // namespace torvane::standin
