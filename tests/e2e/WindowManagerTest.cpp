// The dialog under real window managers of Debian, on a private Xvfb: the frame the program
// asks for (fixed, no minimise or maximise) as each manager shows it, with a screenshot of each
// in the build folder's screenshots/ for a person to look at.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "XvfbDisplay.h"
#include "support/LoopbackSsrpGuard.h"

namespace torvane::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kTitle = "Torvane 2000 - Copia de seguridad de Base de Datos";

// Runs a shell command on the display and returns its standard output; a command that hangs
// (an X server that stopped answering) is ended after a while, as a failed one.
std::string On(const std::string& display, const std::string& command) {
  std::string out;
  FILE* pipe =
      popen(("DISPLAY=" + display + " timeout 20 " + command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buffer{};
  while (const std::size_t got = fread(buffer.data(), 1, buffer.size(), pipe)) {
    out.append(buffer.data(), got);
  }
  pclose(pipe);
  return out;
}

bool Installed(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null").c_str()) == 0;
}

// Polls until the test holds, for at most a generous minute on a loaded machine.
template <class Test>
bool Eventually(Test test) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (test()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// A child process of the test with the given environment additions, killed when it goes.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    pid_ = fork();
    if (pid_ == 0) {
      for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
      std::vector<char*> args;
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
  }
  // A window manager may be busy with its own children when asked to end: it gets a few
  // seconds, then is killed.
  ~Child() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(50ms);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

 private:
  pid_t pid_ = -1;
};

struct Manager {
  const char* name;
  const char* program;
};

void PrintTo(const Manager& manager, std::ostream* out) {
  *out << manager.name;
}

class UnderWindowManager : public testing::TestWithParam<Manager> {
 protected:
  void SetUp() override {
    const auto unsafe = support::UnsafeSsrpTargets();
    ASSERT_FALSE(unsafe.has_value()) << unsafe.value_or("");
#ifndef TORVANE_XVFB_PATH
    GTEST_SKIP() << "Xvfb is not installed";
#endif
    if (!Installed(GetParam().program)) {
      GTEST_SKIP() << GetParam().program << " is not installed (scripts/install-deps)";
    }
    home = fs::temp_directory_path() / ("wm-" + std::to_string(getpid()) + "-" + GetParam().name);
    fs::create_directories(home / ".fluxbox");
    // On its first start fluxbox sets its style's wallpaper through a helper that finds no
    // program to do it with here and says so in a message window, which outlives fluxbox.
    std::ofstream(home / ".fluxbox" / "overlay") << "background: none\n";
  }
  void TearDown() override {
    if (!home.empty()) fs::remove_all(home);
  }

  fs::path home;
};

TEST_P(UnderWindowManager, TheDialogCanNeitherBeMinimisedNorMaximised) {
#ifdef TORVANE_XVFB_PATH
  // The polls below may connect before the manager does; a reset when they leave would
  // refuse the manager's own connection.
  const XvfbDisplay display(TORVANE_XVFB_PATH, {}, XvfbDisplay::Reset::Never);
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  const std::string x = display.name();
  const std::string homeVariable = "HOME=" + home.string();
  const std::string displayVariable = "DISPLAY=" + x;
  const Child manager({GetParam().program}, {homeVariable, displayVariable});
  ASSERT_TRUE(Eventually([&] {
    return On(x, "xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
  })) << GetParam().name
      << " did not start";

  const Child program({TORVANE_PROGRAM_PATH},
                      {displayVariable, "QT_QPA_PLATFORM=xcb", homeVariable,
                       "TORVANE_MACHINE_HIVE=" + (home / "machine.reg").string(),
                       "TORVANE_USER_HIVE=" + (home / "user.reg").string()});
  std::string window;
  ASSERT_TRUE(Eventually([&] {
    window = On(x, std::string("xdotool search --name '") + kTitle + "'");
    if (!window.empty()) window = window.substr(0, window.find('\n'));
    return !window.empty() &&
           On(x, "xprop -id " + window + " WM_STATE").find("Normal") != std::string::npos &&
           On(x, "xprop -id " + window + " _NET_WM_ALLOWED_ACTIONS").find("ACTION_CLOSE") !=
               std::string::npos;
  })) << "the dialog never appeared: window "
      << window << ", " << On(x, "xprop -id " + window + " WM_STATE _NET_WM_ALLOWED_ACTIONS");

  const fs::path shots = TORVANE_SCREENSHOT_FOLDER;
  fs::create_directories(shots);
  On(x,
     "import -window root " + (shots / (std::string("wm-") + GetParam().name + ".png")).string());

  const std::string actions = On(x, "xprop -id " + window + " _NET_WM_ALLOWED_ACTIONS");
  EXPECT_EQ(actions.find("MAXIMIZE"), std::string::npos) << actions;
  EXPECT_EQ(actions.find("RESIZE"), std::string::npos) << actions;
  EXPECT_NE(actions.find("_NET_WM_ACTION_CLOSE"), std::string::npos) << actions;

  // Asked the way a minimise button asks; where the manager does it anyway, the window comes
  // straight back. The request to stay above, sent after it, tells when the manager has seen
  // both.
  On(x, "xdotool windowminimize " + window);
  On(x, "wmctrl -i -r " + window + " -b add,above");
  ASSERT_TRUE(Eventually([&] {
    return On(x, "xprop -id " + window + " _NET_WM_STATE").find("ABOVE") != std::string::npos;
  }));
  EXPECT_TRUE(Eventually([&] {
    return On(x, "xprop -id " + window + " WM_STATE").find("Normal") != std::string::npos &&
           On(x, "xwininfo -id " + window).find("IsViewable") != std::string::npos;
  })) << "the dialog stayed minimised";
#endif
}

INSTANTIATE_TEST_SUITE_P(Debian, UnderWindowManager,
                         testing::Values(Manager{"openbox", "openbox"},
                                         Manager{"fluxbox", "fluxbox"}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace torvane::e2e
