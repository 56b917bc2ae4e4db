// The real dialog's server list filled by its start-up: the stored SQL Server provider makes
// Form_Load list the servers, and the window is then shown and painted, on Qt's offscreen
// platform. 32,767 names against one, so that the difference is the list's own cost; the
// opening of the list with each beside it.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QtTest>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "BenchMain.h"
#include "FixedNames.h"
#include "Summary.h"
#include "TableRows.h"
#include "gui/WindowFixture.h"

namespace {

using torvane::bench::FixedNames;
using Clock = std::chrono::steady_clock;
using torvane::bench::Summary;
using torvane::bench::TableRow;

double Ms(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

class Window : public torvane::gui::WindowFixture {
 public:
  explicit Window(FixedNames& names)
      : WindowFixture("", names, torvane::dbaccess::Logins{{"sa", "pw"}, {"sistema", "pw"}}) {
    Store(torvane::gui::kSqlServer, "SERVIDOR-0", "Torvane2k", "/copias/");
  }
};

struct Times {
  double shown;   // Form_Load until the window has been painted
  double opened;  // the list's popup shown and painted
};

Times Measure(FixedNames& names, std::size_t expected) {
  Window window(names);
  const auto start = Clock::now();
  auto& form = window.form();
  window.controller().Form_Load();
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) throw std::runtime_error("window not exposed");
  form.repaint();
  const auto shown = Clock::now();
  auto* list = window.Find<QComboBox>("cboServidor");
  if (list == nullptr || static_cast<std::size_t>(list->count()) != expected) {
    throw std::runtime_error("the server list does not hold the names");
  }
  list->showPopup();
  list->view()->window()->repaint();
  const auto opened = Clock::now();
  list->hidePopup();
  return {Ms(shown - start), Ms(opened - shown)};
}

std::vector<std::string> Names(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("SERVIDOR-" + std::to_string(i));
  return names;
}

}  // namespace

int torvane::bench::RunBenchmark(int argc, char** argv) {
  const int runs = torvane::bench::RunsArgument(argc, argv, 10);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The offscreen platform warns at every popup that it cannot raise it or grab the keyboard.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (!text.startsWith("This plugin does not support")) {
      std::fprintf(stderr, "%s%s\n", type == QtWarningMsg ? "warning: " : "",
                   text.toLocal8Bit().constData());
    }
  });
  int qtArgc = 1;
  QApplication application(qtArgc, argv);

  FixedNames one(Names(1));
  FixedNames many(Names(32767));
  Measure(one, 1);
  Measure(many, 32767);
  std::vector<double> shownOne, shownMany, openedOne, openedMany;
  for (int run = 0; run < runs; ++run) {
    // Which goes first changes every run, so that a drift of the machine favours neither.
    for (int i = 0; i < 2; ++i) {
      if ((run + i) % 2 == 0) {
        const Times t = Measure(one, 1);
        shownOne.push_back(t.shown);
        openedOne.push_back(t.opened);
      } else {
        const Times t = Measure(many, 32767);
        shownMany.push_back(t.shown);
        openedMany.push_back(t.opened);
      }
    }
  }

  TableRow shown;
  shown.figure = "Dialog start-up, 32,767 names into the real server list (Form_Load to painted)";
  shown.unit = "ms";
  shown.ours = Summary::Of(shownMany);
  shown.peer = "the same with 1 name";
  shown.peerResult = Summary::Of(shownOne);
  shown.goal = 10;
  shown.goalOnDifference = true;
  torvane::bench::AddTableRow(shown);
  TableRow opened = shown;
  opened.figure = "Opening the real server list of 32,767 names (popup shown and painted)";
  opened.ours = Summary::Of(openedMany);
  opened.peerResult = Summary::Of(openedOne);
  opened.goal.reset();
  opened.goalOnDifference = false;
  torvane::bench::AddTableRow(opened);

  std::printf("Server list of the real dialog (median of %d runs)\n\n", runs);
  std::printf("start-up to painted: 1 name %s ms, 32,767 names %s ms\n",
              shown.peerResult.ToText().c_str(), shown.ours.ToText().c_str());
  std::printf("list opened:         1 name %s ms, 32,767 names %s ms\n",
              opened.peerResult.ToText().c_str(), opened.ours.ToText().c_str());
  return 0;
}
