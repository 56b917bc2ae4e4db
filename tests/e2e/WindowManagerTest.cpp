// The dialog under real window managers of Debian, on a private Xvfb: the frame the program
// asks for (fixed, no minimise or maximise) as each manager shows it, with a screenshot of each
// in the build folder's screenshots/ for a person to look at.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "XvfbDisplay.h"
#include "settings/FileHive.h"
#include "settings/NumberLocale.h"
#include "settings/UserSettings.h"
#include "settings/modRegistro.h"
#include "support/ChildEnvironment.h"
#include "support/LoopbackSsrpGuard.h"
#include "support/StandinProcess.h"

namespace torvane::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kTitle = "Torvane 2000 - Copia de seguridad de Base de Datos";
// The message boxes of a backup run are titled with the program's name.
constexpr const char* kBoxTitle = "torvane-copia";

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

// A desktop's liveness check as window managers make it: _NET_WM_PING sent to the window, which
// a live client sends back to the root window at once; a manager that sees no answer within a
// few seconds offers to end the program.
class PingingClient {
 public:
  explicit PingingClient(const std::string& display)
      : connection_(xcb_connect(display.c_str(), nullptr), xcb_disconnect) {
    if (xcb_connection_has_error(connection_.get()) != 0) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_.get())).data->root;
    protocols_ = Atom("WM_PROTOCOLS");
    ping_ = Atom("_NET_WM_PING");
    // Clients send the answer to the root window for its structure listeners, as well as for
    // the manager that redirects its substructure.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_.get(), root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_.get());
  }

  bool connected() const { return root_ != XCB_WINDOW_NONE; }

  // True when the window answered this ping within the time a desktop waits.
  bool Answers(xcb_window_t window) {
    const std::uint32_t stamp = ++stamp_;
    xcb_client_message_event_t ping{};
    ping.response_type = XCB_CLIENT_MESSAGE;
    ping.format = 32;
    ping.window = window;
    ping.type = protocols_;
    ping.data.data32[0] = ping_;
    ping.data.data32[1] = stamp;
    ping.data.data32[2] = window;
    xcb_send_event(connection_.get(), 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&ping));
    xcb_flush(connection_.get());
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < deadline) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_.get())) {
        const bool answer = IsAnswer(event, window, stamp);
        std::free(event);
        if (answer) return true;
      }
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

 private:
  xcb_atom_t Atom(const char* name) {
    const auto cookie =
        xcb_intern_atom(connection_.get(), 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_.get(), cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
  }

  bool IsAnswer(const xcb_generic_event_t* event, xcb_window_t window, std::uint32_t stamp) const {
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
    return message->window == root_ && message->type == protocols_ &&
           message->data.data32[0] == ping_ && message->data.data32[1] == stamp &&
           message->data.data32[2] == window;
  }

  std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection_;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  xcb_atom_t protocols_ = XCB_ATOM_NONE;
  xcb_atom_t ping_ = XCB_ATOM_NONE;
  std::uint32_t stamp_ = 0;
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
    // The manager, and the X clients through which the test looks at the desktop and acts on it.
    for (const char* program : {GetParam().program, "xprop", "xwininfo", "xdotool", "wmctrl"}) {
      if (!Installed(program))
        GTEST_SKIP() << program << " is not installed (scripts/install-deps)";
    }
    home = fs::temp_directory_path() / ("wm-" + std::to_string(getpid()) + "-" + GetParam().name);
    fs::create_directories(home / ".fluxbox");
    // On its first start fluxbox sets its style's wallpaper through a helper that finds no
    // program to do it with here and says so in a message window, which outlives fluxbox.
    std::ofstream(home / ".fluxbox" / "overlay") << "background: none\n";
  }
  void TearDown() override {
    manager_.reset();
    display_.reset();
    if (!home.empty()) fs::remove_all(home);
  }

#ifdef TORVANE_XVFB_PATH
  // A private Xvfb with the manager running on it. The polls may connect before the manager
  // does, so the server never resets: a reset when they leave would refuse the manager.
  void StartDesktop() {
    display_.emplace(TORVANE_XVFB_PATH, std::string(), XvfbDisplay::Reset::Never);
    ASSERT_FALSE(display_->name().empty()) << "Xvfb did not start";
    x = display_->name();
    manager_.emplace(std::vector<std::string>{GetParam().program}, DesktopEnvironment());
    ASSERT_TRUE(Eventually([&] {
      return On(x, "xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
    })) << GetParam().name
        << " did not start";
  }
#endif

  // The test's home and display, for a child of the test.
  std::vector<std::string> DesktopEnvironment() const {
    return {"HOME=" + home.string(), "DISPLAY=" + x};
  }

  // What the program gets: the desktop, Qt's X11 platform, the hives in the test's home, a
  // credentials file without logins, and the further variables given.
  std::vector<std::string> ProgramEnvironment(std::vector<std::string> extra = {}) const {
    std::vector<std::string> environment = DesktopEnvironment();
    environment.insert(
        environment.end(),
        {"QT_QPA_PLATFORM=xcb", "TORVANE_MACHINE_HIVE=" + (home / "machine.reg").string(),
         "TORVANE_USER_HIVE=" + (home / "user.reg").string(),
         "TORVANE_CREDENTIALS=" + support::CommentOnlyCredentialsFile()});
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
  }

  fs::path home;
  std::string x;  // the display, once started

 private:
  std::optional<XvfbDisplay> display_;
  std::optional<Child> manager_;
};

TEST_P(UnderWindowManager, TheDialogCanNeitherBeMinimisedNorMaximised) {
#ifdef TORVANE_XVFB_PATH
  ASSERT_NO_FATAL_FAILURE(StartDesktop());
  const Child program({TORVANE_PROGRAM_PATH}, ProgramEnvironment());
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

// A backup may run for half an hour; meanwhile the desktop keeps asking whether the program
// is alive, and an unanswered ask would offer to end it, cutting the backup off.
TEST_P(UnderWindowManager, TheDialogAnswersTheDesktopsPingsWhileItsBackupRuns) {
#ifdef TORVANE_XVFB_PATH
  support::StandinOptions options;
  options.backupDelayMs = 10000;
  const support::StandinProcess standin(options);
  {
    settings::FileHive hive(home / "machine.reg", home / "user.reg");
    const settings::NumberLocale locale;
    const settings::modRegistro registro(hive, locale);
    const char* key = "Software\\Torvane2000_001\\ConexionDatos";
    registro.EscribirValor(settings::kHkeyLocalMachine, key, "ADOProvider",
                           "Microsoft OLE DB Provider for SQL Server");
    registro.EscribirValor(settings::kHkeyLocalMachine, key, "ADOServer", standin.serverAddress());
    registro.EscribirValor(settings::kHkeyLocalMachine, key, "ADODataSource", "Torvane2k");
    settings::UserSettings(hive).SaveSetting("torvane-copia", "Configuracion", "Destino",
                                             standin.backupFolder().string() + "/");
  }

  ASSERT_NO_FATAL_FAILURE(StartDesktop());
  const support::StandinAccount& primary = options.accounts.at(0);
  const support::StandinAccount& fallback = options.accounts.at(1);
  const Child program({TORVANE_PROGRAM_PATH},
                      ProgramEnvironment({"TORVANE_PRIMARY_USER=" + primary.user,
                                          "TORVANE_PRIMARY_PASSWORD=" + primary.password,
                                          "TORVANE_FALLBACK_USER=" + fallback.user,
                                          "TORVANE_FALLBACK_PASSWORD=" + fallback.password}));
  std::string window;
  ASSERT_TRUE(Eventually([&] {
    window = On(x, std::string("xdotool search --onlyvisible --name '") + kTitle + "'");
    window = window.substr(0, window.find('\n'));
    return !window.empty();
  })) << "the dialog never appeared";

  PingingClient desktop(x);
  ASSERT_TRUE(desktop.connected());
  const auto id = static_cast<xcb_window_t>(std::stoul(window));
  ASSERT_TRUE(Eventually([&] { return desktop.Answers(id); })) << "no answer while idle";

  // Aceptar by its access key; the run ends with its box, some ten seconds later.
  On(x, "xdotool windowactivate --sync " + window + " key alt+a");
  const auto boxShown = [&] {
    return !On(x, std::string("xdotool search --onlyvisible --name '^") + kBoxTitle + "$'").empty();
  };
  int answeredDuringTheRun = 0;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!boxShown() && std::chrono::steady_clock::now() < deadline) {
    ASSERT_TRUE(desktop.Answers(id)) << "a ping went unanswered while the backup ran";
    ++answeredDuringTheRun;
    std::this_thread::sleep_for(250ms);
  }
  ASSERT_TRUE(boxShown()) << "the backup run never ended";
  // At four pings a second, a run of ten seconds gets far more than this even on a busy
  // machine; fewer would mean the run was over before the pings began.
  EXPECT_GE(answeredDuringTheRun, 8);
#endif
}

INSTANTIATE_TEST_SUITE_P(Debian, UnderWindowManager,
                         testing::Values(Manager{"openbox", "openbox"},
                                         Manager{"fluxbox", "fluxbox"}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace torvane::e2e
