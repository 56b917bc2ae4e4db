/*
 * Checks that the two settings files keep their values when many processes write them at once, and
 * stay whole when a process is killed in the middle of a write. Forked writers wait at a pipe
 * until the test lets them go, then store through the settings classes while runs of the real
 * program use the same two files. Once those processes have ended, the test reads the files back
 * and compares them with what was stored, so each child must be waited for before the checks.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "UnattendedProgram.h"
#include "settings/FileHive.h"
#include "settings/NumberLocale.h"
#include "settings/UserSettings.h"
#include "settings/modRegistro.h"
#include "support/StandinProcess.h"

namespace torvane::faults {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Counts the forked writers and the program copies alike, so the first test has 16 parties at
// work.
constexpr int kProcesses = 8;

// Each helper writes under a key of its own, so a value that is missing afterwards was lost with
// the file and not overwritten by another helper.
std::string HelperKey(int helper) {
  return "Software\\Torvane2000_001\\Prueba" + std::to_string(helper);
}

// Carries both numbers, so that a value stored in the wrong place shows: helper 3 with value 7
// gives "valor 3-7".
std::string HelperValue(int helper, int value) {
  return "valor " + std::to_string(helper) + "-" + std::to_string(value);
}

// Child processes held at a gate, so that they start writing together.
class Gate {
 public:
  Gate() {
    if (::pipe(fds_) != 0) throw std::runtime_error("pipe");
  }
  // Lets waiting children go even when an exception leaves the scope before the gate was opened.
  ~Gate() { Open(); }
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;

  // Nothing is ever written to the pipe: read blocks until the last write end is closed and then
  // returns 0. The child must first close the write end it inherited, or it would keep itself
  // waiting for ever.
  void WaitInChild() {
    ::close(fds_[1]);
    char ignored;
    while (::read(fds_[0], &ignored, 1) > 0) {
    }
  }
  // Setting each descriptor to -1 makes a second call harmless, which matters because the
  // destructor calls this again after the test has, when the numbers may belong to other files.
  void Open() {
    for (int& fd : fds_) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }

 private:
  int fds_[2] = {-1, -1};
};

// A process of its own that writes through the settings store until it ends or is killed.
template <typename Body>
pid_t Writer(Gate& gate, Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    gate.WaitInChild();
    // The exit status when the body throws. Catching here and leaving through _exit keeps the
    // child from unwinding into the test framework and running the destructors of the fixture it
    // copied from the parent.
    int code = 99;
    try {
      code = body();
    } catch (...) {
    }
    ::_exit(code);
  }
  return pid;
}

// Blocks until the child ends, and reaps it. An exit keeps its own status and a signal is added to
// 128, as in a shell, so SIGKILL (9) gives 137.
int ExitStatus(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class ConcurrentHiveTest : public UnattendedProgram {
 protected:
  void SetUp() override {
    UnattendedProgram::SetUp();
    Store(standin.serverAddress(), "Torvane2k", Destination());
  }

  std::string Destination() const { return standin.backupFolder().string() + "/"; }

  // Reads through a hive object made for this one call, so nothing is shared with the objects the
  // writers used.
  std::string UserValue(const std::string& application, const std::string& key) const {
    settings::FileHive hive(machineHive, userHive);
    return settings::UserSettings(hive).GetSetting(application, "Configuracion", key);
  }

  std::string MachineValue(const std::string& key, const std::string& name) const {
    settings::FileHive hive(machineHive, userHive);
    const settings::modRegistro registro(hive, settings::NumberLocale{});
    return settings::ToText(registro.LeerValor(settings::kHkeyLocalMachine, key, name));
  }

  support::StandinProcess standin;
};

// Eight writers of their own and eight program runs (copies under eight names, each with its
// own destination folder) store into the same two hives at once, many times over: every
// value of every writer is there afterwards, and both files parse.
TEST_F(ConcurrentHiveTest, EightWritersAndEightProgramRunsLoseNoValue) {
  constexpr int kValues = 30;
  constexpr int kRuns = 3;
  std::vector<std::string> copies;
  for (int i = 0; i < kProcesses; ++i) {
    const std::string name = "torvane-copia-" + std::to_string(i);
    // The destination is stored under the copy's own name, so the copies add eight separate
    // entries to the user hive.
    copies.push_back(CopyOfProgram(temp / name));
    fs::create_directories(standin.backupFolder() / name);
    StoreDestination(name, (standin.backupFolder() / name).string() + "/");
  }

  // The writers are forked before the threads for the program runs exist: fork copies only the
  // calling thread, and a lock held by another one would stay locked in the child.
  Gate gate;
  std::vector<pid_t> writers;
  for (int w = 0; w < kProcesses; ++w) {
    writers.push_back(Writer(gate, [this, w] {
      settings::FileHive hive(machineHive, userHive);
      const settings::modRegistro registro(hive, settings::NumberLocale{});
      const settings::UserSettings user(hive);
      for (int i = 0; i < kValues; ++i) {
        registro.EscribirValor(settings::kHkeyLocalMachine, HelperKey(w), "v" + std::to_string(i),
                               HelperValue(w, i));
        user.SaveSetting("ayudante" + std::to_string(w), "Configuracion", "v" + std::to_string(i),
                         HelperValue(w, i));
      }
      return 0;
    }));
  }
  // Sized before the threads start, so each thread appends only to its own inner vector and no
  // lock is needed.
  std::vector<std::vector<ProgramOutcome>> outcomes(kProcesses);
  std::vector<std::thread> runs;
  for (int i = 0; i < kProcesses; ++i) {
    runs.emplace_back([this, i, &copies, &outcomes] {
      for (int run = 0; run < kRuns; ++run) {
        ProgramLaunch launch = Launch();
        launch.program = copies[static_cast<std::size_t>(i)];
        outcomes[static_cast<std::size_t>(i)].push_back(RunProgram(launch));
      }
    });
  }
  gate.Open();
  // The threads must be joined before outcomes is read, and the writers reaped before the hives
  // are.
  for (auto& run : runs) run.join();
  for (const pid_t pid : writers) EXPECT_EQ(ExitStatus(pid), 0);

  for (const auto& ofCopy : outcomes) {
    for (const auto& outcome : ofCopy) {
      EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
      EXPECT_EQ(outcome.err, "");
    }
  }
  ASSERT_TRUE(MachineHiveParses(machineHive));
  ASSERT_TRUE(UserHiveParses(userHive));
  // 8 writers with 30 values each make 240 values to find in either hive.
  for (int w = 0; w < kProcesses; ++w) {
    for (int i = 0; i < kValues; ++i) {
      EXPECT_EQ(MachineValue(HelperKey(w), "v" + std::to_string(i)), HelperValue(w, i));
      EXPECT_EQ(UserValue("ayudante" + std::to_string(w), "v" + std::to_string(i)),
                HelperValue(w, i));
    }
  }
  for (int i = 0; i < kProcesses; ++i) {
    const std::string name = "torvane-copia-" + std::to_string(i);
    EXPECT_EQ(UserValue(name, "Destino"), (standin.backupFolder() / name).string() + "/");
  }
  EXPECT_EQ(Stored("ADOServer"), standin.serverAddress());
  EXPECT_EQ(Stored("ADODataSource"), "Torvane2k");
  EXPECT_EQ(Stored("ADOProvider"), kSqlServer);
  // 8 copies with 3 runs each must give 24 completed backups; an event without an outcome counts
  // as not completed.
  std::size_t completed = 0;
  for (const auto& event : standin.events("backup")) {
    if (event.value("outcome", "") == "completed") ++completed;
  }
  EXPECT_EQ(completed, static_cast<std::size_t>(kProcesses * kRuns));
}

// Writers and program runs killed at random moments (a fixed seed, so that a failure can be
// replayed): each hive is always the old or the new file, whole, and no lock stays held.
TEST_F(ConcurrentHiveTest, WritersKilledAtRandomMomentsLeaveWholeHives) {
  constexpr int kRounds = 12;
  // Values stay below the 32,767 characters a read can return; the padding makes each
  // write of either hive long enough for kills to land inside it.
  const std::string first(30000, 'a');
  const std::string second(30000, 'b');
  {
    settings::FileHive hive(machineHive, userHive);
    const settings::modRegistro registro(hive, settings::NumberLocale{});
    const settings::UserSettings user(hive);
    // 40 values of 30,000 characters add 1.2 million to each hive. The letters run from 'c' to 'v'
    // and then start again, so padding can never pass for the 'a' or 'b' values checked below.
    for (int i = 0; i < 40; ++i) {
      const std::string padding(30000, static_cast<char>('c' + i % 20));
      registro.EscribirValor(settings::kHkeyLocalMachine, HelperKey(1), "r" + std::to_string(i),
                             padding);
      user.SaveSetting("relleno", "Configuracion", "r" + std::to_string(i), padding);
    }
    // Gives the checks a valid old value in case the first kill comes before the writer has stored
    // anything.
    registro.EscribirValor(settings::kHkeyLocalMachine, HelperKey(0), "Grande", "inicial");
    user.SaveSetting("ayudante", "Configuracion", "Grande", "inicial");
  }
  // The seed fixes the delays but not how the system schedules the processes, so a replay repeats
  // the timing only roughly.
  std::mt19937 random(20261218);
  std::uniform_int_distribution<int> delayMs(0, 1200);

  for (int round = 0; round < kRounds; ++round) {
    Gate gate;
    // The body never returns, so the writer ends only by a signal or, if a store throws, with 99.
    // The return type has to be spelled out, because without a return statement it would be
    // deduced as void and Writer could not assign the result.
    const pid_t writer = Writer(gate, [this, &first, &second]() -> int {
      settings::FileHive hive(machineHive, userHive);
      const settings::modRegistro registro(hive, settings::NumberLocale{});
      const settings::UserSettings user(hive);
      for (;;) {
        for (const std::string* value : {&first, &second}) {
          registro.EscribirValor(settings::kHkeyLocalMachine, HelperKey(0), "Grande", *value);
          user.SaveSetting("ayudante", "Configuracion", "Grande", *value);
        }
      }
    });
    ProgramProcess program(Launch());
    gate.Open();
    const int programDelay = delayMs(random);
    const int writerDelay = delayMs(random);
    // Both delays count from this one moment, so the second sleep covers only what is left. With
    // 300 ms for the program and 900 for the writer, the program is killed at 300 and the writer
    // 600 ms later.
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_until(started +
                                  std::chrono::milliseconds(std::min(programDelay, writerDelay)));
    if (programDelay <= writerDelay) {
      program.Kill();
      std::this_thread::sleep_until(started + std::chrono::milliseconds(writerDelay));
      ::kill(writer, SIGKILL);
    } else {
      ::kill(writer, SIGKILL);
      std::this_thread::sleep_until(started + std::chrono::milliseconds(programDelay));
      program.Kill();
    }
    // Any other status, such as 99, means that the writer failed by itself before the kill reached
    // it.
    EXPECT_EQ(ExitStatus(writer), 128 + SIGKILL);
    const ProgramOutcome outcome = program.Wait();
    // The program may finish before its kill arrives, so a clean exit counts as well; an error
    // exit of its own does not.
    EXPECT_TRUE(outcome.exitStatus == 0 || outcome.signal == SIGKILL) << outcome.err;

    SCOPED_TRACE("round " + std::to_string(round) + ", program killed after " +
                 std::to_string(programDelay) + " ms, writer after " + std::to_string(writerDelay) +
                 " ms");
    ASSERT_TRUE(MachineHiveParses(machineHive));
    ASSERT_TRUE(UserHiveParses(userHive));
    EXPECT_EQ(Stored("ADOServer"), standin.serverAddress());
    EXPECT_EQ(Stored("ADODataSource"), "Torvane2k");
    EXPECT_EQ(StoredDestination(), Destination());
    for (const std::string& value :
         {MachineValue(HelperKey(0), "Grande"), UserValue("ayudante", "Grande")}) {
      // A cut or mixed value matches none of the three. Only its size is printed, to keep 30,000
      // characters out of the failure message.
      EXPECT_TRUE(value == "inicial" || value == first || value == second)
          << "a value of " << value.size() << " bytes";
    }
  }

  const ProgramOutcome after = RunProgram(Launch());
  EXPECT_EQ(after.exitStatus, 0) << after.err;
  EXPECT_LT(after.elapsed, 30s) << "a killed writer's lock must not hold up the next one";
}

}  // namespace
}  // namespace torvane::faults
