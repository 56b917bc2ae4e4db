#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "backup/BackupRun.h"
#include "dbaccess/OdbcConnectionFactory.h"
#include "settings/FileHive.h"
#include "settings/NumberLocale.h"
#include "support/FixedClock.h"
#include "support/RecordingBackupHost.h"
#include "support/StandinProcess.h"

// Every block that the program's C++ code allocates is tracked here, zeroed when made and
// searched when freed, so that the test sees each copy of a password that the code keeps and
// each one it lets go of unwiped. The driver manager's and the driver's own copies (C
// allocations) are theirs, not seen here.
namespace {

struct alignas(16) Block {
  Block* previous;
  Block* next;
  std::size_t size;
};

Block gLive{&gLive, &gLive, 0};
std::mutex& LiveLock() {
  static std::mutex lock;
  return lock;
}

// The password's core, as the code holds it (UTF-8) and as it hands it to ODBC (UTF-16). They
// live in static storage, so that the test's own copy is never a block it finds.
constexpr char kCore[] = "Kx7Primaria93";
constexpr char16_t kWideCore[] = u"Kx7Primaria93";
std::atomic<bool> gWatching{false};
std::atomic<int> gFreedHolding{0};

bool Holds(const Block* block) {
  const char* data = reinterpret_cast<const char*>(block + 1);
  return memmem(data, block->size, kCore, sizeof kCore - 1) != nullptr ||
         memmem(data, block->size, kWideCore, sizeof kWideCore - sizeof(char16_t)) != nullptr;
}

int LiveHolding() {
  const std::lock_guard lock(LiveLock());
  int count = 0;
  for (const Block* block = gLive.next; block != &gLive; block = block->next) {
    count += Holds(block) ? 1 : 0;
  }
  return count;
}

}  // namespace

void* operator new(std::size_t size) {
  auto* block = static_cast<Block*>(std::calloc(1, sizeof(Block) + size));
  if (block == nullptr) throw std::bad_alloc();
  block->size = size;
  const std::lock_guard lock(LiveLock());
  block->previous = &gLive;
  block->next = gLive.next;
  gLive.next->previous = block;
  gLive.next = block;
  return block + 1;
}

void* operator new[](std::size_t size) {
  return operator new(size);
}

void operator delete(void* pointer) noexcept {
  if (pointer == nullptr) return;
  Block* block = static_cast<Block*>(pointer) - 1;
  if (gWatching && Holds(block)) ++gFreedHolding;
  {
    const std::lock_guard lock(LiveLock());
    block->previous->next = block->next;
    block->next->previous = block->previous;
  }
  std::free(block);
}

void operator delete[](void* pointer) noexcept {
  operator delete(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
  operator delete(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
  operator delete(pointer);
}

namespace torvane::backup {
namespace {

namespace fs = std::filesystem;

constexpr char kPrimaryPassword[] = "Kx7Primaria93-larga;{y}=para el montón";
constexpr char kFallbackPassword[] = "Kx7Primaria93-de respaldo}";

// Looks at the copies when the backup statement starts, and again while it runs once the
// progress poll has logged in with its own connection.
class StatementHost : public support::RecordingBackupHost {
 public:
  void RunStatement(const std::function<void()>& statement) override {
    liveAtStart = LiveHolding();
    std::thread watcher([this] {
      if (pollLoggedIn()) liveDuring = LiveHolding();
    });
    statement();
    watcher.join();
  }
  std::function<bool()> pollLoggedIn;
  int liveAtStart = -1;
  int liveDuring = -1;
};

struct CopiesCase {
  std::string name;
  bool primaryAccepted;
};

class PasswordCopiesTest : public ::testing::TestWithParam<CopiesCase> {};

TEST_P(PasswordCopiesTest, NoCopyOfThePasswordLivesThroughTheBackupOrIsFreedUnwiped) {
  // The stand-in's configuration holds the password too: it is gone before the run starts.
  const support::StandinProcess standin([] {
    support::StandinOptions options;
    options.accounts = {{"sa", GetParam().primaryAccepted ? kPrimaryPassword : "otra"},
                        {"sistema", kFallbackPassword}};
    options.backupDelayMs = 3000;
    return options;
  }());
  const fs::path hives = standin.directory() / "hives";
  fs::create_directories(hives);
  settings::FileHive hive{hives / "machine.reg", hives / "user.reg"};
  const settings::modRegistro registro{hive, settings::NumberLocale{}};
  const settings::UserSettings userSettings{hive};
  const support::FixedClock clock;
  StatementHost host;
  host.pollLoggedIn = [&standin] {
    return standin.WaitForEvent("batch", [](const nlohmann::json& event) {
      return event.value("text", "").find("dm_exec_requests") != std::string::npos;
    });
  };
  host.provider = "Microsoft OLE DB Provider for SQL Server";
  host.server = standin.serverAddress();
  host.database = "Torvane2k";
  host.destination = standin.backupFolder().string() + "/";
  dbaccess::OdbcConnectionFactory connections;
  BackupRun run(
      host, registro, userSettings, connections, clock,
      [] {
        return dbaccess::Logins{{"sa", kPrimaryPassword}, {"sistema", kFallbackPassword}};
      },
      "torvane-copia");

  gWatching = true;
  const bool succeeded = run.Run();
  gWatching = false;

  ASSERT_TRUE(succeeded) << (host.messages().empty() ? "" : host.messages().front().text);
  // The attempts, and the progress poll's own login.
  EXPECT_EQ(standin.events("login").size(), GetParam().primaryAccepted ? 2u : 3u);
  // One copy waits for the progress poll's login, a second into the backup; none is left
  // once it has logged in.
  EXPECT_EQ(host.liveAtStart, 1) << "blocks that hold the password when the backup starts";
  EXPECT_EQ(host.liveDuring, 0) << "blocks that hold the password during the backup";
  EXPECT_EQ(gFreedHolding, 0) << "blocks freed with the password still in them";
}

INSTANTIATE_TEST_SUITE_P(Logins, PasswordCopiesTest,
                         ::testing::Values(CopiesCase{"PrimaryAccepted", true},
                                           CopiesCase{"FallbackAccepted", false}),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace torvane::backup
