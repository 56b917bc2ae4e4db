#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "XvfbDisplay.h"
#include "support/ChildEnvironment.h"

// Starts of the program against displays in the states that a desktop session or a scheduler
// may leave them in: each one ends as documented (the dialog, or exit 2 with one line), never
// in a crash. Many starts each, since the faults seen were races with the display server.
namespace torvane::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kStartsPerCase = 25;
constexpr auto kStartLimit = 120s;

// The session's own display settings never reach the program; each case sets its own.
bool KeptFromTestEnvironment(const std::string& name) {
  return name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QT_QPA_PLATFORM" &&
         name != "XDG_SESSION_TYPE" && name != "XDG_RUNTIME_DIR" &&
         name != "DBUS_SESSION_BUS_ADDRESS";
}

class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "torvane-display-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~Folder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The program, started with its standard error in a file; ended with SIGTERM if still running.
class StartedProgram {
 public:
  StartedProgram(const std::map<std::string, std::string>& environment, const fs::path& err) {
    std::vector<std::string> argv{TORVANE_PROGRAM_PATH};
    std::vector<std::string> envp = support::ChildEnvironment(environment, KeptFromTestEnvironment);
    auto argvPointers = support::ExecPointers(argv);
    auto envpPointers = support::ExecPointers(envp);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd < 0) _exit(127);
      dup2(fd, STDERR_FILENO);
      execve(argv[0].c_str(), argvPointers.data(), envpPointers.data());
      _exit(127);
    }
  }
  ~StartedProgram() {
    if (!ended_) End();
  }

  // True once the program has ended on its own; the wait status is then in status().
  bool Ended() {
    if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return ended_;
  }
  int End() {
    kill(pid_, SIGTERM);
    waitpid(pid_, &status_, 0);
    ended_ = true;
    return status_;
  }
  int status() const { return status_; }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
};

std::string Describe(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
  return "wait status " + std::to_string(status);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::uint32_t BigEndian32(const unsigned char* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// How much of the place where a new top-level window appears without a window manager (the
// screen's top-left corner) is covered by something other than the black root window, read
// from the server's framebuffer file: 0 to 1.
double CornerCovered(const fs::path& screen) {
  const int fd = open(screen.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat info {};
  fstat(fd, &info);
  const auto size = static_cast<std::size_t>(info.st_size);
  void* mapped = size > 0 ? mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
  close(fd);
  if (mapped == MAP_FAILED) return 0;
  const auto* bytes = static_cast<const unsigned char*>(mapped);
  // XWD header fields, 32-bit big-endian: header size, bits per pixel, bytes per line, colours.
  const std::size_t pixels = BigEndian32(bytes) + 12 * std::size_t{BigEndian32(bytes + 76)};
  const std::size_t bytesPerLine = BigEndian32(bytes + 48);
  int covered = 0;
  int samples = 0;
  // Inside the dialog's 406 x 303 pixels.
  for (std::size_t y = 40; y < 280; y += 20) {
    for (std::size_t x = 40; x < 380; x += 20) {
      const std::size_t at = pixels + y * bytesPerLine + 4 * x;
      if (at + 4 > size) continue;
      ++samples;
      if ((bytes[at] | bytes[at + 1] | bytes[at + 2]) != 0) ++covered;
    }
  }
  munmap(mapped, size);
  return samples == 0 ? 0 : static_cast<double>(covered) / samples;
}

// The X server waits for its clients in epoll_wait and nowhere else; between a client's end
// and that wait it is running, or resetting (which also waits, on the keymap compiler). A
// connection that arrives while the server resets may be accepted and then never served, and
// the program would give up on its display after half a minute: each start waits for the
// server to be back, which makes that rare.
bool ServerWaitsForClients(pid_t server) {
  std::ifstream stat("/proc/" + std::to_string(server) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto state = line.rfind(") ");
  std::ifstream wchan("/proc/" + std::to_string(server) + "/wchan");
  std::string waitingIn;
  std::getline(wchan, waitingIn);
  return state != std::string::npos && line[state + 2] == 'S' &&
         (waitingIn == "do_epoll_wait" || waitingIn == "ep_poll");
}

template <class Condition>
bool WaitFor(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

struct XSession {
  const char* name;
  bool waylandSession;  // a Wayland session whose X server serves the X programs
};

void PrintTo(const XSession& session, std::ostream* out) {
  *out << session.name;
}

class StartsOnAnXServerWithNoOtherClient : public testing::TestWithParam<XSession> {};

// The program is the X server's only client, so each of its exits resets the server, and it
// makes no connection of its own before the toolkit's: every start shows the dialog, or ends
// as documented where the server left its connection unanswered; none crashes.
TEST_P(StartsOnAnXServerWithNoOtherClient, AlwaysShowTheDialog) {
#ifndef TORVANE_XVFB_PATH
  GTEST_SKIP() << "Xvfb is not installed";
#else
  const Folder folder;
  const XvfbDisplay display(TORVANE_XVFB_PATH, folder.path().string());
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  const fs::path screen = folder.path() / "Xvfb_screen0";
  std::map<std::string, std::string> environment{
      {"DISPLAY", display.name()},
      {"XDG_RUNTIME_DIR", folder.path().string()},
      {"TORVANE_MACHINE_HIVE", (folder.path() / "machine.reg").string()},
      {"TORVANE_USER_HIVE", (folder.path() / "user.reg").string()}};
  if (GetParam().waylandSession) {
    environment["XDG_SESSION_TYPE"] = "wayland";
    environment["WAYLAND_DISPLAY"] = "wayland-torvane-none";
  }

  for (int start = 0; start < kStartsPerCase; ++start) {
    ASSERT_TRUE(WaitFor([&] { return CornerCovered(screen) < 0.1; }))
        << "the last window did not go away";
    ASSERT_TRUE(WaitFor([&] { return ServerWaitsForClients(display.pid()); }))
        << "the X server did not come back from its reset";
    const fs::path err = folder.path() / ("err-" + std::to_string(start));
    StartedProgram program(environment, err);
    bool ended = false;
    const bool shown = WaitFor([&] {
      ended = program.Ended();
      return ended || CornerCovered(screen) > 0.9;
    });
    ASSERT_TRUE(shown) << "start " << start << ": neither a window nor an end";
    if (ended) {
      // A connection that the server left unanswered: the program gave up on the display, as
      // documented for one that does not open. The first start meets no reset.
      EXPECT_GT(start, 0) << ReadFile(err);
      EXPECT_EQ(Describe(program.status()), "exit status 2") << "start " << start;
      EXPECT_THAT(ReadFile(err), testing::MatchesRegex("torvane-copia: no hay pantalla[^\n]*\n"))
          << "start " << start;
      continue;
    }
    const int status = program.End();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
        << "start " << start << ": " << Describe(status) << ": " << ReadFile(err);
  }
#endif
}

INSTANTIATE_TEST_SUITE_P(EightServers, StartsOnAnXServerWithNoOtherClient,
                         testing::Values(XSession{"X1", false}, XSession{"X2", false},
                                         XSession{"X3", false}, XSession{"X4", false},
                                         XSession{"WaylandSession1", true},
                                         XSession{"WaylandSession2", true},
                                         XSession{"WaylandSession3", true},
                                         XSession{"WaylandSession4", true}),
                         [](const auto& test) { return std::string(test.param.name); });

// A display whose server takes the connection and never answers it (an X server that was
// resetting when it came): the program does not wait for ever, it gives up on the display.
TEST(StartOnADisplayThatNeverAnswers, EndsWithTheNoDisplayLine) {
  const Folder folder;
  fs::create_directories("/tmp/.X11-unix");
  int number = 800;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
  const std::string socketPath = "/tmp/.X11-unix/X" + std::to_string(number);
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);  // and never accept

  const fs::path err = folder.path() / "err";
  StartedProgram program({{"DISPLAY", ":" + std::to_string(number)},
                          {"XDG_RUNTIME_DIR", folder.path().string()},
                          {"TORVANE_MACHINE_HIVE", (folder.path() / "machine.reg").string()},
                          {"TORVANE_USER_HIVE", (folder.path() / "user.reg").string()}},
                         err);
  const bool ended = WaitFor([&] { return program.Ended(); });
  close(listener);
  fs::remove(socketPath);

  ASSERT_TRUE(ended) << "still waiting for the display";
  EXPECT_EQ(Describe(program.status()), "exit status 2");
  EXPECT_THAT(ReadFile(err), testing::MatchesRegex("torvane-copia: no hay pantalla[^\n]*\n"));
}

class StartsWithWaylandDisplayAlone : public testing::TestWithParam<int> {};

// A Wayland display named without an X one, and no compositor that answers or no Qt plugin for
// it: no window can open, and the program says so in one line.
TEST_P(StartsWithWaylandDisplayAlone, ExitTwoWithOneLine) {
  const Folder folder;
  const std::map<std::string, std::string> environment{
      {"WAYLAND_DISPLAY", "wayland-torvane-none"},
      {"XDG_RUNTIME_DIR", folder.path().string()},
      {"TORVANE_MACHINE_HIVE", (folder.path() / "machine.reg").string()},
      {"TORVANE_USER_HIVE", (folder.path() / "user.reg").string()}};
  for (int start = 0; start < kStartsPerCase; ++start) {
    const fs::path err = folder.path() / ("err-" + std::to_string(start));
    StartedProgram program(environment, err);
    ASSERT_TRUE(WaitFor([&] { return program.Ended(); })) << "start " << start << " still runs";
    EXPECT_EQ(Describe(program.status()), "exit status 2") << "start " << start;
    EXPECT_THAT(ReadFile(err), testing::MatchesRegex("torvane-copia: no hay pantalla[^\n]*\n"))
        << "start " << start;
  }
}

INSTANTIATE_TEST_SUITE_P(FourRounds, StartsWithWaylandDisplayAlone, testing::Range(0, 4));

}  // namespace
}  // namespace torvane::e2e
