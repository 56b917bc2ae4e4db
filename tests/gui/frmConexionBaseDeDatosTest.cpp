/*
 * Drives the backup window as an operator would, with keys, clicks and start-up calls, and checks
 * what it shows, stores and connects to. A test builds a DialogFixture, sets stored values, server
 * names or scripted failures on it, and only then calls Form_Load or TakeOver, because start-up
 * reads them. It shows the window when focus matters, then reads the widgets, message boxes and
 * connection attempts. Slots ending in _data supply the rows for the slot of the same name. Places
 * and sizes are given in twips and turned into pixels at 96 dots per inch, which init checks
 * first.
 */
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "DialogFixture.h"
#include "backup/BackupHost.h"
#include "backup/BackupMessages.h"
#include "common/Failure.h"
#include "dbaccess/ConnectionStrings.h"
#include "discovery/ServerDiscovery.h"
#include "startup/StartupHost.h"

using torvane::Failure;
using torvane::gui::DialogFixture;
using torvane::gui::kJet;
using torvane::gui::kSqlServer;
using torvane::gui::ShowAndActivate;
using torvane::support::ConnectionOp;

namespace {

// An inch has 1440 twips, so at 96 dots per inch a pixel is 15 twips. Adding 720, half the
// divisor, rounds to the nearest pixel instead of down, for values of zero or more. Px(135) is
// (12960 + 720) / 1440, which gives 9.
int Px(int twips) {
  return (twips * 96 + 720) / 1440;
}

// Converts the four numbers one by one, so the width is itself rounded and is not the difference
// of two rounded edges. Label3, at 135, 630 with a size of 5955 by 375 twips, becomes 9, 42 with a
// size of 397 by 25 pixels.
QRect TwipsRect(int left, int top, int width, int height) {
  return QRect(Px(left), Px(top), Px(width), Px(height));
}

// The stops of the Tab key in order, by object name. The closing and Enter tests build their rows
// from this list too, and the accessibility test expects exactly this many focusable controls, so
// a new control that takes the focus belongs here as well.
const char* const kTabOrder[] = {"cboProviders", "cboServidor", "txtBaseDeDatos", "txtDestino",
                                 "cmdExaminar",  "cmdAceptar",  "cmdCancelar"};

// The widget that takes the focus for a control: an editable combo's line edit stands for it.
QWidget* FocusOf(QWidget* control) {
  // A control without a focus proxy stands for itself, so the result can be compared with
  // QApplication::focusWidget() or given the focus in either case.
  return control->focusProxy() ? control->focusProxy() : control;
}

// The lines a fixed-size label's caption takes in its box, or 0 when a word is wider than the
// box.
int CaptionLines(const QLabel& label) {
  const QFontMetrics metrics = label.fontMetrics();
  // The ampersand marks the access key and is not drawn, so it must not add to the width:
  // "&Proveedor ADO" is measured as "Proveedor ADO".
  const QString caption = QString(label.text()).remove('&');
  for (const QString& word : caption.split(' ')) {
    // Word wrap breaks between words only, so a word wider than the label would be cut however
    // many lines there are. Callers have to take the 0 as a failure, not as an empty caption.
    if (metrics.horizontalAdvance(word) > label.width()) return 0;
  }
  const QRect needed = metrics.boundingRect(label.rect(), Qt::TextWordWrap, caption);
  // Half a line spacing is added to round to the nearest whole line, so a pixel or two of
  // difference does not change the count. With a spacing of 13, a wrapped height of 26 gives (26 +
  // 6) / 13, or 2 lines.
  return (needed.height() + metrics.lineSpacing() / 2) / metrics.lineSpacing();
}

// Waits, on the statement's thread, for the window's thread to have looked.
void WaitFor(const std::atomic<bool>& flag) {
  // The limit keeps the test from hanging when the window's thread never gets to set the flag. A
  // timeout is not reported to the caller, so the tests check afterwards what the window's thread
  // was to record.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!flag && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Counts the paints of the window while it exists.
class PaintCounter : public QObject {
 public:
  // The filter sits on the window alone, so paints of its child widgets are not counted. The
  // window is held by reference and has to outlive the counter.
  explicit PaintCounter(QWidget& window) : window_(window) { window_.installEventFilter(this); }
  ~PaintCounter() override { window_.removeEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Qt's offscreen platform, which has no screen to show, stops at the request to paint.
    if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest) ++paints;
    // Returning false lets the event go on to the window, which still paints. One repaint can
    // arrive both as an UpdateRequest and as a Paint and count twice, so the number only tells
    // some from none.
    return false;
  }

 private:
  QWidget& window_;
};

}  // namespace

// Qt Test calls each private slot as a test, once for each row when a _data slot goes with it. The
// tests share one QApplication, with its palette and focus, but each builds its own fixture, so
// stored values and recorded calls do not pass from one to the next.
class frmConexionBaseDeDatosTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before each test function and data row, and a failure here keeps that row
  // from running. Px counts on 96 dots per inch, so on another screen the expected places would be
  // the wrong numbers.
  void init() { QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInchX(), 96.0); }

  // Ten controls with a fixed box. The four labels that size themselves to their text are left out
  // here, and window() checks their corners instead.
  void controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("Label3") << "Label3"
                            << QString::fromUtf8(
                                   "Informe los datos para realizar la conexi\u00f3n, si no los "
                                   "conoce consulte al Administrador del sistema.")
                            << TwipsRect(135, 630, 5955, 375);
    QTest::newRow("Label2") << "Label2"
                            << "&Proveedor ADO" << TwipsRect(135, 1215, 735, 375);
    QTest::newRow("cboProviders") << "cboProviders"
                                  << "" << TwipsRect(945, 1215, 5100, 360);
    QTest::newRow("lblServidor") << "lblServidor"
                                 << "&Nombre del SERVIDOR" << TwipsRect(105, 1890, 1740, 195);
    QTest::newRow("cboServidor") << "cboServidor"
                                 << "" << TwipsRect(1935, 1770, 4065, 360);
    QTest::newRow("txtBaseDeDatos") << "txtBaseDeDatos"
                                    << "Torvane2k" << TwipsRect(1935, 2280, 2340, 360);
    QTest::newRow("txtDestino") << "txtDestino"
                                << "" << TwipsRect(90, 3135, 5535, 360);
    QTest::newRow("cmdExaminar") << "cmdExaminar"
                                 << "..." << TwipsRect(5715, 3150, 285, 330);
    QTest::newRow("cmdAceptar") << "cmdAceptar"
                                << "&Aceptar" << TwipsRect(3465, 4065, 1230, 375);
    QTest::newRow("cmdCancelar") << "cmdCancelar"
                                 << "&Cancelar" << TwipsRect(4815, 4065, 1230, 375);
  }

  // The design-time contents, before start-up replaces them.
  void controls() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);
    DialogFixture fixture;
    QWidget* control = fixture.Find<QWidget>(name.toUtf8().constData());
    QVERIFY(control != nullptr);
    QCOMPARE(control->geometry(), geometry);
    QVERIFY(control->isEnabled());
    // A cast to a type the control does not have gives null, so only the branch that fits sets the
    // text. A row for another kind of control needs a branch of its own here.
    QString shown;
    if (auto* label = qobject_cast<QLabel*>(control)) shown = label->text();
    if (auto* button = qobject_cast<QPushButton*>(control)) shown = button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) shown = edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(control)) shown = combo->currentText();
    QCOMPARE(shown, text);
  }

  // Label2 is 49 pixels wide and 25 high, and its two words go on two lines. lblServidor is 13
  // pixels high and has room for just one.
  void wrappedCaptionsFitTheirBoxes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("lines");
    QTest::newRow("Label2") << "Label2" << 2;
    QTest::newRow("Label3") << "Label3" << 2;
    QTest::newRow("lblServidor") << "lblServidor" << 1;
  }

  // The replacement fonts must not clip a caption that the original font fitted.
  void wrappedCaptionsFitTheirBoxes() {
    QFETCH(QString, name);
    QFETCH(int, lines);
    DialogFixture fixture;
    QCOMPARE(CaptionLines(*fixture.Find<QLabel>(name.toUtf8().constData())), lines);
  }

  // Whatever font the platform gives, the fixed boxes still hold their captions: here the
  // wider DejaVu fonts of a machine without Liberation, and a large size.
  void captionsFitWithAnyFont_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<qreal>("points");
    QTest::newRow("DejaVu Sans") << "DejaVu Sans" << 8.0;
    QTest::newRow("DejaVu Serif") << "DejaVu Serif" << 8.0;
    QTest::newRow("DejaVu Sans large") << "DejaVu Sans" << 11.0;
  }

  void captionsFitWithAnyFont() {
    QFETCH(QString, family);
    QFETCH(qreal, points);
    DialogFixture fixture;
    QFont font(family);
    font.setPointSizeF(points);
    // The font is set on the window alone, and the labels have to take it over from there.
    fixture.form().setFont(font);
    for (const char* name : {"Label2", "Label3", "lblServidor"}) {
      auto* label = fixture.Find<QLabel>(name);
      // Qt silently replaces a font family that is not installed, and the row would then prove
      // nothing about the family it names. QFontInfo tells which one is really in use.
      QCOMPARE(QFontInfo(label->font()).family(), family);
      const int lines = CaptionLines(*label);
      const int lineSpacing = label->fontMetrics().lineSpacing();
      // How many lines the box holds, rounded to the nearest and at least one. At a spacing of 13,
      // Label2's 25 pixels hold (25 + 6) / 13, or 2 lines. A single line counts as fitting however
      // tall the font is, so for lblServidor the check is mainly about the width.
      const int holds = std::max(1, (label->height() + lineSpacing / 2) / lineSpacing);
      QVERIFY2(lines > 0 && lines <= holds, name);
    }
  }

  void window() {
    DialogFixture fixture;
    auto& form = fixture.form();
    QCOMPARE(form.windowTitle(), QString("Torvane 2000 - Copia de seguridad de Base de Datos"));
    QCOMPARE(form.size(), QSize(406, 303));
    // Equal minimum and maximum sizes are what keeps the operator from resizing the window.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(form.windowIcon().availableSizes().contains(QSize(16, 16)));
    auto* providers = fixture.Find<QComboBox>("cboProviders");
    QCOMPARE(providers->count(), 2);
    QCOMPARE(providers->itemText(0), QString(kJet));
    QCOMPARE(providers->itemText(1), QString(kSqlServer));
    // Qt gives -1 for a combo box without a current entry: no provider is chosen before start-up.
    QCOMPARE(providers->currentIndex(), -1);
    QVERIFY(providers->font().fixedPitch());
    QCOMPARE(fixture.Find<QLabel>("lblMensaje")->text(), QString("..."));
    // These labels have no fixed box. The corner comes from the design, while the size has to be
    // what the label asks for with its present text and font.
    const struct {
      const char* name;
      QPoint corner;
    } autoSized[] = {{"lblInstalacion", {Px(135), Px(135)}},
                     {"Label1", {Px(825), Px(2370)}},
                     {"lblUsuario", {Px(105), Px(2910)}},
                     {"lblMensaje", {Px(60), Px(4260)}}};
    for (const auto& label : autoSized) {
      auto* control = fixture.Find<QLabel>(label.name);
      QCOMPARE(control->pos(), label.corner);
      QCOMPARE(control->size(), control->sizeHint());
    }
    const QColor highlight = form.palette().color(QPalette::Highlight);
    auto* heading = fixture.Find<QLabel>("lblInstalacion");
    // Polishing settles a widget's style and palette, and otherwise waits until it is first shown.
    // This window is never shown, so the label is polished before its colour is read.
    heading->ensurePolished();
    QCOMPARE(heading->palette().color(QPalette::WindowText), highlight);
  }

  // The heading's colour is the operator's highlight colour, also after a change of scheme.
  void headingFollowsTheHighlightColour() {
    DialogFixture fixture;
    fixture.form().show();
    // The palette belongs to the application and not to the fixture, so the original is kept here
    // and put back at the end for the tests that follow.
    const QPalette original = QApplication::palette();
    QPalette scheme = original;
    scheme.setColor(QPalette::Highlight, QColor(0xC0, 0x10, 0x20));
    QApplication::setPalette(scheme);
    // Widgets learn of the new palette through events, which have to be delivered before the
    // colours are read.
    QCoreApplication::processEvents();
    for (const char* name : {"lblInstalacion", "Label3"}) {
      auto* label = fixture.Find<QLabel>(name);
      label->ensurePolished();
      QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0xC0, 0x10, 0x20));
    }
    // Label1 is the counter-example: it keeps the scheme's ordinary text colour, so the highlight
    // goes to the chosen labels and not to labels in general.
    QCOMPARE(fixture.Find<QLabel>("Label1")->palette().color(QPalette::WindowText),
             scheme.color(QPalette::WindowText));
    QApplication::setPalette(original);
  }

  // With nothing stored, start-up clears the design-time texts, such as "Torvane2k" in
  // txtBaseDeDatos, and leaves the provider unchosen. The server field is enabled in that state;
  // applying kJet is what disables it.
  void firstStartEmptiesTheFields() {
    DialogFixture fixture;
    fixture.controller().Form_Load();
    QCOMPARE(fixture.Find<QComboBox>("cboProviders")->currentIndex(), -1);
    QCOMPARE(fixture.Find<QComboBox>("cboServidor")->currentText(), QString());
    QCOMPARE(fixture.Find<QLineEdit>("txtBaseDeDatos")->text(), QString());
    QCOMPARE(fixture.Find<QLineEdit>("txtDestino")->text(), QString());
    QVERIFY(fixture.Find<QComboBox>("cboServidor")->isEnabled());
    QVERIFY(fixture.Find<QLabel>("lblServidor")->isEnabled());
    torvane::backup::BackupHost& fields = fixture.controller();
    QCOMPARE(fields.ClaveRegistro(), std::string("Software\\Torvane2000_001"));
    QCOMPARE(static_cast<int>(fixture.controller().NumeroDeInstalacion()), 1);
    QVERIFY(!fields.EjecucionAutomatica());
    QVERIFY(!fixture.controller().ProgramEnded());
  }

  // A start without a window (an unattended run whose stored values are incomplete) hands
  // what it loaded to the window, which shows it as left, without loading or listing again,
  // and would hand the same on.
  void aStateLeftByAStartWithoutAWindowIsShownAsLeft() {
    torvane::form::DialogState loaded;
    loaded.numeroDeInstalacion = 1;
    loaded.claveRegistro = "Software\\Torvane2000_001";
    loaded.ejecucionAutomatica = true;
    loaded.instalacionCaption = "Torvane 2000 (Instalaci\u00f3n #1)";
    loaded.serverItems = {"SRV1", "SRV2\\SQLEXPRESS"};
    loaded.serverText = "SRV9";
    loaded.databaseText = "";
    loaded.destinationText = "D:\\Copias\\";
    // Both providers are tried because the enabled flags go with them: index 1, SQL Server, has
    // the server field enabled, and index 0 has it disabled. The text "SRV9" is not among the
    // server items, so a window that picked an entry by itself would be found out.
    for (const bool sqlServer : {true, false}) {
      loaded.providerIndex = sqlServer ? 1 : 0;
      loaded.servidorLabelEnabled = sqlServer;
      loaded.servidorEnabled = sqlServer;
      DialogFixture fixture;

      fixture.controller().TakeOver(loaded);

      auto* servers = fixture.Find<QComboBox>("cboServidor");
      QCOMPARE(fixture.Find<QComboBox>("cboProviders")->currentIndex(), loaded.providerIndex);
      QCOMPARE(servers->isEnabled(), sqlServer);
      QCOMPARE(fixture.Find<QLabel>("lblServidor")->isEnabled(), sqlServer);
      QCOMPARE(servers->count(), 2);
      QCOMPARE(servers->itemText(1), QString("SRV2\\SQLEXPRESS"));
      QCOMPARE(servers->currentText(), QString("SRV9"));
      QCOMPARE(fixture.Find<QLineEdit>("txtBaseDeDatos")->text(), QString());
      QCOMPARE(fixture.Find<QLineEdit>("txtDestino")->text(), QString("D:\\Copias\\"));
      QCOMPARE(fixture.Find<QLabel>("lblInstalacion")->text(),
               QString::fromUtf8("Torvane 2000 (Instalaci\u00f3n #1)"));
      // The list came with the state, so nothing may be enumerated, although applying the SQL
      // Server provider normally does so. State() has to return an equal value, or a second
      // hand-over would lose something.
      QCOMPARE(fixture.servers.enumerations, 0);
      QVERIFY(fixture.controller().State() == loaded);
    }
  }

  // Start-up puts the installation number in the heading, which grows to the right from a fixed
  // corner while Label3 keeps its place. The width is also held against the font's own measure of
  // the text, so a heading cut at its edge fails.
  void titleLabelGrows() {
    DialogFixture fixture;
    auto* heading = fixture.Find<QLabel>("lblInstalacion");
    const QRect before = heading->geometry();
    const QRect description = fixture.Find<QLabel>("Label3")->geometry();
    fixture.controller().Form_Load();
    QCOMPARE(heading->text(), QString::fromUtf8("Torvane 2000 (Instalaci\u00f3n #1)"));
    QCOMPARE(heading->pos(), before.topLeft());
    QVERIFY(heading->width() > before.width());
    QVERIFY(heading->width() >= heading->fontMetrics().horizontalAdvance(heading->text()));
    QCOMPARE(fixture.Find<QLabel>("Label3")->geometry(), description);
  }

  void tabOrder() {
    DialogFixture fixture;
    auto& form = fixture.form();
    ShowAndActivate(form);
    QCOMPARE(QApplication::focusWidget(), FocusOf(fixture.Find<QWidget>("cboProviders")));
    // There are seven stops and seven presses: i runs up to 7, and 7 % 7 is 0, so the last Tab has
    // to come back to cboProviders. The key goes to whichever widget has the focus, so one wrong
    // stop shows at once.
    for (std::size_t i = 1; i <= std::size(kTabOrder); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(),
               FocusOf(fixture.Find<QWidget>(kTabOrder[i % std::size(kTabOrder)])));
    }
  }

  void accessKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("target");
    QTest::newRow("Alt+P") << int(Qt::Key_P) << "cboProviders";
    QTest::newRow("Alt+N") << int(Qt::Key_N) << "cboServidor";
    QTest::newRow("Alt+B") << int(Qt::Key_B) << "txtBaseDeDatos";
    QTest::newRow("Alt+D") << int(Qt::Key_D) << "txtDestino";
  }

  void accessKeys() {
    QFETCH(int, key);
    QFETCH(QString, target);
    DialogFixture fixture;
    ShowAndActivate(fixture.form());
    // The focus starts on a button that no row names, so finding it on the target proves that the
    // key moved it.
    fixture.Find<QWidget>("cmdCancelar")->setFocus();
    QTest::keyClick(&fixture.form(), static_cast<Qt::Key>(key), Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(),
             FocusOf(fixture.Find<QWidget>(target.toUtf8().constData())));
    QVERIFY(fixture.form().isVisible());
  }

  // The stored values are complete, so Alt+A alone can carry the backup through to its message.
  // The fixture gets no unattended word, so Form_Load only fills the window.
  void altAPressesAceptar() {
    DialogFixture fixture;
    fixture.Store(kSqlServer, "SRV1", "Torvane2k", "/srv/copias/");
    fixture.controller().Form_Load();
    ShowAndActivate(fixture.form());
    QTest::keyClick(&fixture.form(), Qt::Key_A, Qt::AltModifier);
    QTRY_COMPARE(fixture.boxes.size(), std::size_t{1});
    QCOMPARE(fixture.boxes[0].text, QString(torvane::backup::kBackupSucceeded));
  }

  // Esc is tried from each tab stop because the focused control sees the key first and could keep
  // it for itself.
  void closingStoresNothing_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("focus");
    for (const char* focus : kTabOrder) {
      QTest::newRow(qPrintable(QString("Esc in ") + focus)) << "Esc" << focus;
    }
    QTest::newRow("Alt+C") << "Alt+C"
                           << "txtDestino";
    QTest::newRow("close button") << "close"
                                  << "txtBaseDeDatos";
  }

  void closingStoresNothing() {
    QFETCH(QString, how);
    QFETCH(QString, focus);
    DialogFixture fixture;
    fixture.controller().Form_Load();
    ShowAndActivate(fixture.form());
    // Both fields are changed first, so that there is something a stray save could write.
    // Afterwards the installation's registry key must not even exist.
    fixture.Find<QLineEdit>("txtDestino")->setText("/srv/nueva/");
    fixture.Find<QLineEdit>("txtBaseDeDatos")->setText("OtraBase");
    fixture.Find<QWidget>(focus.toUtf8().constData())->setFocus();
    if (how == "Esc") {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else if (how == "Alt+C") {
      QTest::keyClick(&fixture.form(), Qt::Key_C, Qt::AltModifier);
    } else {
      // This closes the platform's window, as a desktop's close button does, instead of calling
      // close() on the widget.
      fixture.form().windowHandle()->close();
    }
    QTRY_VERIFY(!fixture.form().isVisible());
    // The only window, closing it ends the event loop and so the program.
    QVERIFY(fixture.form().testAttribute(Qt::WA_QuitOnClose));
    QVERIFY(!fixture.form().windowHandle()->isVisible());
    QCOMPARE(fixture.connections.attempts(), 0);
    QCOMPARE(fixture.StoredDestination(), std::string());
    QVERIFY(!fixture.registro.ExisteClave(torvane::settings::kHkeyLocalMachine,
                                          "Software\\Torvane2000_001"));
    QVERIFY(fixture.boxes.empty());
  }

  void enterStartsNothing_data() {
    QTest::addColumn<QString>("focus");
    for (const char* focus : kTabOrder) {
      // Buttons are left out because Enter presses the one with the focus, which
      // enterAndSpacePressTheFocusedButton covers. Four rows remain.
      if (QString(focus).startsWith("cmd")) continue;
      QTest::newRow(focus) << focus;
    }
  }

  void enterStartsNothing() {
    QFETCH(QString, focus);
    DialogFixture fixture;
    // The values are complete, so an Enter that set off cmdAceptar would leave a connection
    // attempt and a message box to find.
    fixture.Store(kSqlServer, "SRV1", "Torvane2k", "/srv/copias/");
    fixture.controller().Form_Load();
    ShowAndActivate(fixture.form());
    fixture.Find<QWidget>(focus.toUtf8().constData())->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    // Nothing is expected to happen, so there is no condition to wait for. The pause gives a late
    // or queued reaction time to show before the counts are read.
    QTest::qWait(50);
    QCOMPARE(fixture.connections.attempts(), 0);
    QVERIFY(fixture.boxes.empty());
    QVERIFY(fixture.form().isVisible());
  }

  // A list that is open takes the first Esc to close itself; only the next one closes the
  // window, as on every platform.
  void escClosesAnOpenListFirst_data() {
    QTest::addColumn<QString>("list");
    QTest::newRow("cboProviders") << "cboProviders";
    QTest::newRow("cboServidor") << "cboServidor";
  }

  void escClosesAnOpenListFirst() {
    QFETCH(QString, list);
    DialogFixture fixture;
    fixture.servers.names = {"SRV1", "SRV2"};
    // Start-up with the SQL Server provider stored runs the listing that fills cboServidor. Qt
    // opens no popup for an empty combo box, hence the check of the count below.
    fixture.Store(kSqlServer, "", "", "");
    fixture.controller().Form_Load();
    ShowAndActivate(fixture.form());
    auto* combo = fixture.Find<QComboBox>(list.toUtf8().constData());
    QVERIFY(combo->count() > 0);
    FocusOf(combo)->setFocus();
    combo->showPopup();
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    // An open list is the active popup and receives the keys, so Esc is sent there and not to the
    // combo box.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    QTest::qWait(50);
    QVERIFY2(fixture.form().isVisible(), "the first Esc only closes the list");
    // Qt's offscreen platform leaves the closed list the active window; a desktop gives the
    // activation back to the window.
    ShowAndActivate(fixture.form());
    QTest::keyClick(FocusOf(combo), Qt::Key_Escape);
    QTRY_VERIFY(!fixture.form().isVisible());
  }

  // As on Windows: the focused button takes Enter and Space; Esc presses Cancelar.
  void enterAndSpacePressTheFocusedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    for (const char* button : {"cmdAceptar", "cmdCancelar", "cmdExaminar"}) {
      QTest::newRow(qPrintable(QString(button) + " Enter")) << button << int(Qt::Key_Return);
      QTest::newRow(qPrintable(QString(button) + " keypad Enter")) << button << int(Qt::Key_Enter);
      QTest::newRow(qPrintable(QString(button) + " Space")) << button << int(Qt::Key_Space);
    }
  }

  void enterAndSpacePressTheFocusedButton() {
    QFETCH(QString, button);
    QFETCH(int, key);
    DialogFixture fixture;
    fixture.Store(kSqlServer, "SRV1", "Torvane2k", "/srv/copias/");
    fixture.controller().Form_Load();
    ShowAndActivate(fixture.form());
    QSignalSpy aceptar(fixture.Find<QPushButton>("cmdAceptar"), &QPushButton::clicked);
    QSignalSpy cancelar(fixture.Find<QPushButton>("cmdCancelar"), &QPushButton::clicked);
    QSignalSpy examinar(fixture.Find<QPushButton>("cmdExaminar"), &QPushButton::clicked);
    // Without an answer the folder chooser behaves as if it had been cancelled, so the cmdExaminar
    // rows end without a change.
    fixture.folders.answer.reset();
    fixture.Find<QWidget>(button.toUtf8().constData())->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    // The three counts are added so that a key that pressed the focused button and another one as
    // well would fail. The next lines tell which button it was.
    QTRY_COMPARE(aceptar.count() + cancelar.count() + examinar.count(), 1);
    QCOMPARE(aceptar.count(), button == "cmdAceptar" ? 1 : 0);
    QCOMPARE(cancelar.count(), button == "cmdCancelar" ? 1 : 0);
    QCOMPARE(examinar.count(), button == "cmdExaminar" ? 1 : 0);
    if (button == "cmdAceptar") {
      QCOMPARE(fixture.boxes.size(), std::size_t{1});
      QCOMPARE(fixture.boxes[0].text, QString(torvane::backup::kBackupSucceeded));
    }
    QCOMPARE(fixture.form().isVisible(), button != "cmdCancelar");
  }

  void escOnTheWindowPressesCancelar() {
    DialogFixture fixture;
    fixture.controller().Form_Load();
    ShowAndActivate(fixture.form());
    QSignalSpy cancelar(fixture.Find<QPushButton>("cmdCancelar"), &QPushButton::clicked);
    fixture.Find<QWidget>("txtBaseDeDatos")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The click is counted without waiting, so Esc has to press the button while the key is being
    // handled. Only the closing may take a moment longer.
    QCOMPARE(cancelar.count(), 1);
    QTRY_VERIFY(!fixture.form().isVisible());
  }

  // A screen reader reads each control by its label, never by its caption "...".
  void accessibleNamesAndDescriptions_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("cboProviders") << "cboProviders"
                                  << "Proveedor ADO";
    QTest::newRow("cboServidor") << "cboServidor"
                                 << "Nombre del SERVIDOR";
    QTest::newRow("txtBaseDeDatos") << "txtBaseDeDatos"
                                    << "Base de datos";
    QTest::newRow("txtDestino") << "txtDestino"
                                << "Carpeta de destino";
    QTest::newRow("cmdExaminar") << "cmdExaminar"
                                 << "Examinar";
    QTest::newRow("cmdAceptar") << "cmdAceptar"
                                << "Aceptar";
    QTest::newRow("cmdCancelar") << "cmdCancelar"
                                 << "Cancelar";
  }

  void accessibleNamesAndDescriptions() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    DialogFixture fixture;
    fixture.controller().Form_Load();
    ShowAndActivate(fixture.form());
    // The name is asked of Qt's accessibility interface, where a screen reader gets it, so it does
    // not matter whether it comes from a label or was set on the control. The description only has
    // to be present.
    QAccessibleInterface* accessible =
        QAccessible::queryAccessibleInterface(fixture.Find<QWidget>(control.toUtf8().constData()));
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QVERIFY(!accessible->text(QAccessible::Description).isEmpty());
    // The window itself says what it asks for.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&fixture.form());
    QCOMPARE(window->text(QAccessible::Name),
             QString("Torvane 2000 - Copia de seguridad de Base de Datos"));
    QCOMPARE(window->text(QAccessible::Description), fixture.Find<QLabel>("Label3")->text());
  }

  // Every control the operator can reach through the accessibility tree has a name.
  void everyFocusableControlHasAnAccessibleName() {
    DialogFixture fixture;
    fixture.controller().Form_Load();
    ShowAndActivate(fixture.form());
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&fixture.form());
    int focusable = 0;
    for (int i = 0; i < window->childCount(); ++i) {
      QAccessibleInterface* child = window->child(i);
      if (!child->state().focusable) continue;
      ++focusable;
      QVERIFY2(!child->text(QAccessible::Name).isEmpty(),
               qPrintable(child->object()->objectName()));
      QVERIFY(child->text(QAccessible::Name) != "...");
    }
    // The count guards the loop itself: if a control dropped out of the tree or stopped taking the
    // focus, the name checks above would pass without having looked at it.
    QCOMPARE(focusable, static_cast<int>(std::size(kTabOrder)));
  }

  void providerListTakesNoTyping() {
    DialogFixture fixture;
    ShowAndActivate(fixture.form());
    auto* providers = fixture.Find<QComboBox>("cboProviders");
    QVERIFY(!providers->isEditable());
    QVERIFY(providers->lineEdit() == nullptr);
    // Keys typed at a combo box that is not editable only search its entries. This text must
    // neither pick an entry nor add one.
    QTest::keyClicks(providers, "zzz hola");
    QCOMPARE(providers->currentIndex(), -1);
    QCOMPARE(providers->currentText(), QString());
    QCOMPARE(providers->count(), 2);
  }

  void providerFromCodeRaisesClickAndUnknownTextFails() {
    DialogFixture fixture;
    fixture.servers.names = {"SRV1", "SRV2"};
    torvane::startup::StartupHost& form = fixture.controller();
    // The text is set before the listing so that there is something to preserve: filling in the
    // two names must leave "escrito" in the field.
    form.SetServerText("escrito");
    form.ApplyProvider(kSqlServer);
    QCOMPARE(fixture.servers.enumerations, 1);
    QCOMPARE(fixture.Find<QComboBox>("cboServidor")->count(), 2);
    QCOMPARE(fixture.Find<QComboBox>("cboServidor")->currentText(), QString("escrito"));
    form.ApplyProvider(kJet);
    QVERIFY(!fixture.Find<QComboBox>("cboServidor")->isEnabled());
    QVERIFY(!fixture.Find<QLabel>("lblServidor")->isEnabled());
    // A text that is not an entry as written throws Failure and changes nothing: the index stays
    // at 0 from kJet, and the count of enumerations stays at 1.
    QVERIFY_THROWS_EXCEPTION(Failure,
                             form.ApplyProvider("microsoft ole db provider for sql server"));
    QCOMPARE(fixture.Find<QComboBox>("cboProviders")->currentIndex(), 0);
    QCOMPARE(fixture.servers.enumerations, 1);
  }

  void providerPickedWithArrowKeysRaisesClick() {
    DialogFixture fixture;
    ShowAndActivate(fixture.form());
    auto* providers = fixture.Find<QComboBox>("cboProviders");
    providers->setFocus();
    // From index -1 the first Down lands on 0 and the second on 1. Passing over entry 0 lists no
    // servers, so both steps together make one enumeration.
    QTest::keyClick(providers, Qt::Key_Down);
    QTest::keyClick(providers, Qt::Key_Down);
    QCOMPARE(providers->currentIndex(), 1);
    QCOMPARE(fixture.servers.enumerations, 1);
    QVERIFY(fixture.Find<QComboBox>("cboServidor")->isEnabled());
  }

  // The stored "OTRO" is not among the names found and has to stay in the field. Listing servers
  // and restoring the text must not open a connection.
  void startupKeepsTheStoredServerText() {
    DialogFixture fixture;
    fixture.servers.names = {"SRV1", "SRV2"};
    fixture.Store(kSqlServer, "OTRO", "Torvane2k", "/srv/copias/");
    fixture.controller().Form_Load();
    auto* servers = fixture.Find<QComboBox>("cboServidor");
    QCOMPARE(servers->count(), 2);
    QCOMPARE(servers->currentText(), QString("OTRO"));
    QVERIFY(fixture.servers.busyWhileListing);
    QCOMPARE(fixture.connections.attempts(), 0);
  }

  void serverClickOnlyWhenTheOperatorPicks() {
    DialogFixture fixture;
    fixture.servers.names = {"SRV1", "SRV2"};
    // Each attempt is given two databases, so the name in txtBaseDeDatos at the end shows that the
    // rows were read: it has to be Torvane_X and not master, the first row.
    fixture.connections.SetRows(torvane::support::ScriptedConnectionFactory::kEveryAttempt,
                                {{{"Database_name", "master"}}, {{"Database_name", "Torvane_X"}}});
    fixture.Store(kSqlServer, "", "", "/srv/copias/");
    fixture.controller().Form_Load();
    ShowAndActivate(fixture.form());
    auto* servers = fixture.Find<QComboBox>("cboServidor");
    servers->setFocus();
    // Typing a listed name, pressing Return and leaving the field do not count as a pick, nor do a
    // text and items set from code. All of these steps come before the check for 0 attempts, which
    // catches any that connected.
    QTest::keyClicks(servers->lineEdit(), "SRV2");
    QTest::keyClick(servers->lineEdit(), Qt::Key_Return);
    fixture.Find<QWidget>("txtDestino")->setFocus();
    torvane::startup::StartupHost& startup = fixture.controller();
    torvane::discovery::ServerDiscoveryHost& discovery = fixture.controller();
    startup.SetServerText("SRV1");
    discovery.AppendServerItems({"SRV3"});
    QCOMPARE(fixture.connections.attempts(), 0);
    QCOMPARE(servers->currentText(), QString("SRV1"));

    servers->setFocus();
    // A step with the arrow key is a pick by the operator: it connects once and fills in the
    // database.
    QTest::keyClick(servers, Qt::Key_Down);
    QCOMPARE(fixture.connections.attempts(), 1);
    QCOMPARE(fixture.Find<QLineEdit>("txtBaseDeDatos")->text(), QString("Torvane_X"));
  }

  void arrowKeysStepOntoEachServerOnce_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("empty field") << "";
    QTest::newRow("stored name not in the list") << "OTRO";
  }

  // The list is filled while the field keeps its own text, so the first Down must land on the
  // first item, not skip it.
  void arrowKeysStepOntoEachServerOnce() {
    QFETCH(QString, stored);
    DialogFixture fixture;
    fixture.servers.names = {"SRV1", "SRV2", "SRV3"};
    fixture.Store(kSqlServer, stored.toStdString(), "", "/srv/copias/");
    fixture.controller().Form_Load();
    ShowAndActivate(fixture.form());
    auto* servers = fixture.Find<QComboBox>("cboServidor");
    QCOMPARE(servers->currentText(), stored);
    servers->setFocus();
    // Each Down has to move one entry and connect once. On the second pass the field shows SRV2
    // and the attempts stand at 2, so both a skipped entry and a doubled click would fail.
    for (int item = 1; item <= 3; ++item) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
      const std::string name = "SRV" + std::to_string(item);
      QCOMPARE(servers->currentText(), QString::fromStdString(name));
      QCOMPARE(fixture.connections.attempts(), item);
      // The call log puts the attempt's number before each call, so the second pass looks for a
      // line that begins "2:SetConnectionString(" and holds the string for SRV2. That ties the
      // attempt to the server now shown, not to the one before it.
      const std::string opened =
          std::to_string(item) + ":SetConnectionString(" +
          torvane::dbaccess::ServerOnlyConnectionString(name, {"sa", "clave-sa"}) + ")";
      const auto& calls = fixture.connections.calls();
      QVERIFY2(std::find(calls.begin(), calls.end(), opened) != calls.end(), opened.c_str());
    }
    // At the end of the list Down must neither wrap round nor count as a second pick of SRV3.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(servers->currentText(), QString("SRV3"));
    QCOMPARE(fixture.connections.attempts(), 3);
  }

  void pointersDuringARun() {
    DialogFixture fixture;
    fixture.Store(kSqlServer, "SRV1", "Torvane2k", "/srv/copias/");
    fixture.controller().Form_Load();
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    // The look writes this and notBusy on the window's thread, where they are also read once
    // click() has returned, so they need no lock. Only the flag seen is shared with the
    // statement's thread.
    bool busy = false;
    auto& form = fixture.form();
    // Text boxes carry a pointer of their own, which would otherwise hide the hourglass over
    // them.
    QStringList notBusy;
    // Looked at from the window's own thread, while the statement runs on another.
    std::atomic<bool> seen = false;
    const auto look = [&] {
      busy = form.testAttribute(Qt::WA_SetCursor) && form.cursor().shape() == Qt::WaitCursor;
      for (QWidget* control : form.findChildren<QWidget*>()) {
        // The lists that drop from the combo boxes are windows of their own; the hourglass is
        // asked for only inside this one.
        if (control->window() != &form) continue;
        if (control->cursor().shape() != Qt::WaitCursor) {
          notBusy << control->objectName() + "/" + control->parentWidget()->objectName();
        }
      }
      seen = true;
    };
    // This runs on the statement's thread, where widgets must not be touched. The look is
    // therefore queued to the window's thread, and the statement is held until it has taken place.
    fixture.connections.OnExecute([&](const std::string&) {
      QMetaObject::invokeMethod(&form, look, Qt::QueuedConnection);
      WaitFor(seen);
    });
    fixture.Find<QPushButton>("cmdAceptar")->click();
    QCOMPARE(fixture.boxes.size(), std::size_t{1});
    QCOMPARE(fixture.boxes[0].text, QString(torvane::backup::kBackupSucceeded));
    QVERIFY(busy);
    QVERIFY2(notBusy.isEmpty(), qPrintable(notBusy.join(' ')));
    // After the run the arrow has to be back on the window and the text beam on the fields. The
    // hourglass must come from the widgets' own cursors, so no override cursor may remain for the
    // application.
    QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);
    for (const char* name : {"txtBaseDeDatos", "txtDestino"}) {
      QCOMPARE(fixture.Find<QWidget>(name)->cursor().shape(), Qt::IBeamCursor);
    }
    QCOMPARE(fixture.Find<QComboBox>("cboServidor")->lineEdit()->cursor().shape(), Qt::IBeamCursor);
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
  }

  // The statement may run for half an hour: meanwhile the window goes on handling its own
  // events (here a timer; painting and the desktop's pings likewise), while the operator's
  // clicks, keys and the close button do nothing (Esc and Cancelar stop the backup, which
  // BackupProgressDialogTest shows on a real server).
  void theWindowStaysAliveAndDeafWhileTheStatementRuns() {
    DialogFixture fixture;
    fixture.Store(kSqlServer, "SRV1", "Torvane2k", "/srv/copias/");
    fixture.controller().Form_Load();
    ShowAndActivate(fixture.form());
    auto& form = fixture.form();
    std::atomic<bool> done = false;
    int paints = 0;
    // Queued from the statement's thread, as any event that arrives while it runs.
    const auto meanwhile = [&] {
      // Each of the three inputs would leave a trace in the checks at the end: a second click a
      // second attempt, the X a changed "Torvane2k", and the close a hidden window.
      QTest::mouseClick(fixture.Find<QPushButton>("cmdAceptar"), Qt::LeftButton);
      QTest::keyClick(fixture.Find<QWidget>("txtBaseDeDatos"), Qt::Key_X);
      form.windowHandle()->close();
      PaintCounter counter(form);
      form.update();
      // The wait runs the event loop while the statement is held. If no paint comes, the macro
      // leaves the lambda before done is set, and the check of done then fails the test.
      QTRY_VERIFY(counter.paints > 0);
      paints = counter.paints;
      done = true;
    };
    fixture.connections.OnExecute([&](const std::string&) {
      QMetaObject::invokeMethod(&form, meanwhile, Qt::QueuedConnection);
      WaitFor(done);
    });
    // The click returns only when the run is over, so the results can be read without waiting.
    QTest::mouseClick(fixture.Find<QPushButton>("cmdAceptar"), Qt::LeftButton);
    QVERIFY(done);
    QVERIFY(paints > 0);
    QCOMPARE(fixture.connections.attempts(), 1);
    QCOMPARE(fixture.boxes.size(), std::size_t{1});
    QCOMPARE(fixture.boxes[0].text, QString(torvane::backup::kBackupSucceeded));
    QCOMPARE(fixture.Find<QLineEdit>("txtBaseDeDatos")->text(), QString("Torvane2k"));
    QVERIFY(form.isVisible());
  }

  void aFailingStatementStillReportsItsFailure() {
    DialogFixture fixture;
    fixture.Store(kSqlServer, "SRV1", "Torvane2k", "/srv/copias/");
    const Failure full(3202, "Write on the backup device failed.", "FreeTDS, SQL Server");
    // The first attempt opens and then fails at Execute, on the statement's thread, so the failure
    // has to get back to the window's thread before a box can show it.
    fixture.connections.FailOn(1, ConnectionOp::Execute, full);
    fixture.controller().Form_Load();
    fixture.Find<QPushButton>("cmdAceptar")->click();
    QCOMPARE(fixture.boxes.size(), std::size_t{1});
    QCOMPARE(fixture.boxes[0].text,
             QString::fromStdString(torvane::backup::ErrorReportText(full)).remove('\r'));
    QVERIFY(fixture.controller().FailureReported());
  }

  // Success is silent in an unattended run, while a failure shows its box either way.
  void messagesOfARun_data() {
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("argumentText");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<int>("icon");
    QTest::newRow("success") << false << "" << 1 << int(QMessageBox::Information);
    QTest::newRow("failure") << true << "" << 1 << int(QMessageBox::Critical);
    QTest::newRow("unattended success") << false << "EJECUCIONAUTOMATICA" << 0 << 0;
    QTest::newRow("unattended failure")
        << true << "EJECUCIONAUTOMATICA" << 1 << int(QMessageBox::Critical);
  }

  // Run from the dialog: with the unattended word but no stored destination start-up leaves
  // the window open, and the flag still silences the success message.
  void messagesOfARun() {
    QFETCH(bool, fails);
    QFETCH(QString, argumentText);
    QFETCH(int, boxes);
    QFETCH(int, icon);
    DialogFixture fixture(argumentText.toStdString());
    fixture.Store(kSqlServer, "SRV1", "Torvane2k", "");
    const Failure refused(18456, "Login failed for user 'sistema'.", "Microsoft OLE DB Provider");
    if (fails) {
      fixture.connections.FailOn(torvane::support::ScriptedConnectionFactory::kEveryAttempt,
                                 ConnectionOp::Open, refused);
    }
    fixture.controller().Form_Load();
    QVERIFY(!fixture.controller().ProgramEnded());
    fixture.Find<QLineEdit>("txtDestino")->setText("/srv/copias/");
    // SRV9 differs from the stored SRV1, so the value read at the end tells whether the run saved
    // the server.
    fixture.Find<QComboBox>("cboServidor")->setEditText("SRV9");
    ShowAndActivate(fixture.form());
    QTest::mouseClick(fixture.Find<QPushButton>("cmdAceptar"), Qt::LeftButton);
    QCOMPARE(static_cast<int>(fixture.boxes.size()), boxes);
    // The row without a box ends here, so its icon is not compared and the stored values are
    // checked for the other three rows.
    if (boxes == 0) return;
    const auto& box = fixture.boxes.front();
    QCOMPARE(box.icon, icon);
    QCOMPARE(box.title, QString(torvane::gui::kApplication));
    const QString expected =
        fails ? QString::fromStdString(torvane::backup::ErrorReportText(refused)).remove('\r')
              : QString(torvane::backup::kBackupSucceeded);
    // The report's three lines; the hint that follows them has tests of its own.
    QCOMPARE(box.text.section('\n', 0, 2), expected);
    QCOMPARE(fixture.StoredDestination(), std::string("/srv/copias/"));
    // The destination is kept even when the backup fails, but the server only after a success:
    // with Open refused, ADOServer still holds SRV1.
    QCOMPARE(fixture.Stored("ADOServer"), fails ? std::string("SRV1") : std::string("SRV9"));
  }

  // The stored values are complete and the word is given, so Form_Load does the whole run by
  // itself: one connection, status 0, and neither a window nor a box. The word is in lower case
  // here and in capitals in messagesOfARun, and both forms work.
  void unattendedCompleteRunEndsWithoutShowing() {
    DialogFixture fixture("ejecucionautomatica");
    fixture.Store(kSqlServer, "SRV1", "Torvane2k", "/srv/copias/");
    fixture.controller().Form_Load();
    QVERIFY(fixture.controller().ProgramEnded());
    QCOMPARE(fixture.controller().ExitStatus(), 0);
    QVERIFY(!fixture.form().isVisible());
    QVERIFY(fixture.boxes.empty());
    QCOMPARE(fixture.connections.attempts(), 1);
  }

  void folderChooserFillsTheDestinationAndMovesOn() {
    DialogFixture fixture;
    ShowAndActivate(fixture.form());
    auto* destination = fixture.Find<QLineEdit>("txtDestino");
    destination->setText("escrito");
    // The first press stands for a chooser closed without a choice, which must leave the typed
    // text alone.
    fixture.folders.answer.reset();
    QTest::mouseClick(fixture.Find<QPushButton>("cmdExaminar"), Qt::LeftButton);
    QCOMPARE(destination->text(), QString("escrito"));
    fixture.folders.answer = "/srv/copias";
    QTest::mouseClick(fixture.Find<QPushButton>("cmdExaminar"), Qt::LeftButton);
    // The chosen folder gets a backslash at its end, even on a path with forward slashes.
    QCOMPARE(destination->text(), QString("/srv/copias\\"));
    // Two titles prove that the chooser opened both times, so the text left unchanged by the first
    // press was not due to a dead button.
    QCOMPARE(fixture.folders.titles.size(), std::size_t{2});
    QCOMPARE(fixture.folders.titles.back(), std::string("Seleccione la carpeta de destino"));
    QTRY_COMPARE(QApplication::focusWidget(), fixture.Find<QWidget>("cmdAceptar"));
  }
};

// QTEST_MAIN creates the QApplication that the widgets need and runs the slots. The moc file is
// included after it because the class with Q_OBJECT is declared in this source and not in a
// header.
QTEST_MAIN(frmConexionBaseDeDatosTest)
#include "frmConexionBaseDeDatosTest.moc"
