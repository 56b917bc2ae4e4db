#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QtTest>

#include "StandinDialogFixture.h"
#include "common/Failure.h"
#include "dbaccess/ConnectionStrings.h"
#include "dbaccess/OdbcConnectionFactory.h"
#include "discovery/ServerDiscovery.h"
#include "support/StandinProcess.h"

using torvane::gui::kSqlServer;
using torvane::gui::ShowAndActivate;
using torvane::gui::StandinDialogFixture;
using torvane::support::StandinOptions;
using torvane::support::StandinProcess;

namespace {

// The real window on the real ODBC driver, with the SQL Server entry chosen, the stand-in's
// address as the one item of the server list (which discovery would have put there), and
// "before" in the database field.
class Scene {
 public:
  explicit Scene(const StandinOptions& options) : standin(options) {
    StandinDialogFixture::PointDiscoveryAt(1);
    fixture.Store(kSqlServer, "", "before", "");
    fixture.controller().Form_Load();
    torvane::discovery::ServerDiscoveryHost& discovery = fixture.controller();
    discovery.AppendServerItems({standin.serverAddress()});
    ShowAndActivate(fixture.form());
  }

  // Chooses the stand-in's item from the open list with the mouse, as the operator does.
  void PickServer() {
    auto* servers = fixture.Find<QComboBox>("cboServidor");
    servers->showPopup();
    QAbstractItemView* list = servers->view();
    QTRY_VERIFY(list->isVisible());
    // The open list ignores a click that comes as fast as the one that opened it.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // Row 0 is the item that Scene appended. visualRect answers in viewport coordinates, so the
    // click goes to the viewport and not to the list itself.
    const QRect item = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    QTRY_VERIFY(!list->isVisible());
  }

  QString Database() { return fixture.Find<QLineEdit>("txtBaseDeDatos")->text(); }

  StandinProcess standin;
  torvane::dbaccess::OdbcConnectionFactory odbc{torvane::gui::FreeTdsSettings()};
  StandinDialogFixture fixture{"", &odbc};
};

// The description that the driver gives for the same refused login, asked directly.
std::string RefusalOf(Scene& scene) {
  try {
    auto connection = scene.odbc.CreateConnection();
    connection->SetMode(1);
    connection->SetConnectionString(torvane::dbaccess::ServerOnlyConnectionString(
        scene.standin.serverAddress(), {"sa", "Clave-sa-1"}));
    connection->Open();
  } catch (const torvane::Failure& failure) {
    return failure.description();
  }
  return "no failure";
}

}  // namespace

class DatabaseDiscoveryDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest runs this slot first, and a failure here keeps the tests from running, so discovery
  // never starts when the check gives a reason against it.
  void initTestCase() {
    const QString unsafe = torvane::gui::UnsafeDiscoveryEnvironment();
    if (!unsafe.isEmpty()) QFAIL(qPrintable("refusing to run server discovery: " + unsafe));
  }

  void pickingAServerFillsTheApplicationsDatabase_data() {
    QTest::addColumn<QStringList>("databases");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one match") << QStringList{"master", "Torvane2k", "model"} << "Torvane2k";
    // The later name wins over TORV_A, and its lower case does not keep it from matching.
    QTest::newRow("last of several")
        << QStringList{"TORV_A", "master", "torvane_prueba"} << "torvane_prueba";
    QTest::newRow("none keeps the field") << QStringList{"master", "model"} << "before";
  }

  void pickingAServerFillsTheApplicationsDatabase() {
    QFETCH(QStringList, databases);
    QFETCH(QString, expected);
    StandinOptions options;
    // The options come with databases of their own (typingAServerNameRunsNothing finds Torvane2k
    // without setting any), so they are cleared to leave just the row's names.
    options.databases.clear();
    for (const auto& name : databases) options.databases.push_back({name.toStdString()});
    Scene scene(options);

    scene.PickServer();

    QCOMPARE(scene.Database(), expected);
    QVERIFY(scene.fixture.boxes.empty());
    QCOMPARE(scene.fixture.form().cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(scene.standin.events("login").size(), std::size_t{1});
  }

  void aRefusedLoginShowsTheWarningAndLeavesTheField() {
    StandinOptions options;
    options.accounts = {{"sa", "otra-clave"}, {"sistema", "Clave-sistema-1"}};
    Scene scene(options);

    scene.PickServer();

    QCOMPARE(scene.fixture.boxes.size(), std::size_t{1});
    QCOMPARE(scene.standin.events("login").size(), std::size_t{1});
    const auto& box = scene.fixture.boxes.front();
    QCOMPARE(box.text, "Error al recuperar la lista de bases de datos del servidor\n" +
                           QString::fromStdString(RefusalOf(scene)));
    // Equality with RefusalOf alone would not show which failure it was; this pins it to the
    // refused login.
    QVERIFY2(box.text.contains("Login failed for user 'sa'"), qPrintable(box.text));
    QCOMPARE(box.icon, int(QMessageBox::Warning));
    QCOMPARE(box.title, QString(torvane::gui::kApplication));
    QCOMPARE(scene.Database(), QString("before"));
    QCOMPARE(scene.fixture.form().cursor().shape(), Qt::ArrowCursor);
  }

  void typingAServerNameRunsNothing() {
    Scene scene(StandinOptions{});
    auto* servers = scene.fixture.Find<QComboBox>("cboServidor");
    servers->setFocus();
    servers->lineEdit()->clear();
    QTest::keyClicks(servers->lineEdit(), QString::fromStdString(scene.standin.serverAddress()));
    QTest::keyClick(servers->lineEdit(), Qt::Key_Return);
    QTest::keyClick(servers->lineEdit(), Qt::Key_Tab);

    QCOMPARE(scene.Database(), QString("before"));
    QVERIFY(scene.standin.events("connect").empty());
    QVERIFY(scene.fixture.boxes.empty());

    // The same name chosen from the list does run it.
    scene.PickServer();
    // The field already held this same text, typed, so it is the act of choosing that runs the
    // query and not a change of text.
    QCOMPARE(scene.Database(), QString("Torvane2k"));
  }
};

QTEST_MAIN(DatabaseDiscoveryDialogTest)
#include "DatabaseDiscoveryDialogTest.moc"
