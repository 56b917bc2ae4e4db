#include "dialog/frmConexionBaseDeDatos.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <exception>
#include <limits>
#include <thread>

#include "dialog/QtFolderPicker.h"
#include "dialog/QtLine.h"
#include "dialog/QtServerList.h"
#include "dialog/QtTwips.h"
#include "dialog/QtWindowIcon.h"
#include "discovery/DiscoveryMessages.h"
#include "form/DialogState.h"
#include "form/DialogTexts.h"

namespace torvane::dialog {

namespace {

// The window was laid out for "MS Sans Serif" and "Courier New"; where they are missing,
// fonts of the same metrics (Liberation) keep the captions inside their boxes.
QFont SansSerif(qreal points) {
  QFont font;
  font.setFamilies(
      {"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans"});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  // The Arial-like replacements run a little wider than the bitmap "MS Sans Serif", enough to
  // clip "Proveedor" in its fixed 735-twip box.
  if (QFontInfo(font).family() != "MS Sans Serif") {
    font.setLetterSpacing(QFont::PercentageSpacing, 96);
  }
  return font;
}

QFont FixedPitch() {
  QFont font;
  font.setFamilies({"Courier New", "Liberation Mono", "Courier", "DejaVu Sans Mono"});
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPointSizeF(9.75);
  return font;
}

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Drops the operator's input to the program, and any request to close the window, while it
// is installed; only Esc and the mouse on the cancel button pass, which stop the backup.
class InputBlocker : public QObject {
 public:
  InputBlocker(QWidget& window, QWidget& cancel) : window_(window), cancel_(cancel) {
    qApp->installEventFilter(this);
  }
  ~InputBlocker() override { qApp->removeEventFilter(this); }
  InputBlocker(const InputBlocker&) = delete;
  InputBlocker& operator=(const InputBlocker&) = delete;

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        return key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
        return target != &cancel_;
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::ContextMenu:
        return true;
      case QEvent::Close:
        if (target == &window_ || target == static_cast<QObject*>(window_.windowHandle())) {
          event->ignore();
          return true;
        }
        return false;
      default:
        return false;
    }
  }

 private:
  QWidget& window_;
  QWidget& cancel_;
};

}  // namespace

frmConexionBaseDeDatos::frmConexionBaseDeDatos(QtDialogServices services, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      messages_(services.messages),
      folderPicker_(services.folderPicker),
      applicationName_(services.applicationName),
      controller_(*this, std::move(services)) {
  setObjectName("frmConexionBaseDeDatos");
  setWindowTitle(form::kWindowTitle);
  setWindowIcon(QtWindowIcon());
  setFont(SansSerif(8));
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
  setFixedSize(TwipsToPixels(6090, logicalDpiX()), TwipsToPixels(4545, logicalDpiY()));
  CreateControls();
  ConnectEvents();
}

frmConexionBaseDeDatos::~frmConexionBaseDeDatos() {
  if (applicationPointerSet_) QGuiApplication::restoreOverrideCursor();
}

void frmConexionBaseDeDatos::Place(QWidget* control, int left, int top, int width, int height) {
  control->setGeometry(TwipsToPixels(left, logicalDpiX()), TwipsToPixels(top, logicalDpiY()),
                       TwipsToPixels(width, logicalDpiX()), TwipsToPixels(height, logicalDpiY()));
}

// A label that sizes itself keeps its corner and takes the size of its caption on one line;
// the size is taken once the buddies are set, since only then is "&" no longer a character.
void frmConexionBaseDeDatos::PlaceAutoSized(QLabel* label, int left, int top) {
  label->move(TwipsToPixels(left, logicalDpiX()), TwipsToPixels(top, logicalDpiY()));
}

void frmConexionBaseDeDatos::CreateControls() {
  const auto label = [this](const char* name, const char* caption) {
    auto* control = new QLabel(QString::fromUtf8(caption), this);
    control->setObjectName(name);
    control->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return control;
  };
  const auto button = [this](const char* name, const char* caption) {
    auto* control = new QPushButton(QString::fromUtf8(caption), this);
    control->setObjectName(name);
    // As on Windows, Enter (like Space) presses the button that has the focus. The window is
    // no QDialog, so an auto-default button is never pressed from another control: Enter in a
    // text box or a list presses nothing, the window having no default button.
    control->setAutoDefault(true);
    control->setDefault(false);
    return control;
  };
  const auto textBox = [this](const char* name, const std::string& text) {
    auto* control = new QLineEdit(Q(text), this);
    control->setObjectName(name);
    control->setFont(FixedPitch());
    control->setMaxLength(std::numeric_limits<int>::max());
    return control;
  };

  const form::DialogState designTime;
  lblInstalacion = label("lblInstalacion", designTime.instalacionCaption.c_str());
  lblInstalacion->setFont(SansSerif(13.5));
  PlaceAutoSized(lblInstalacion, 135, 135);

  Label3 = label("Label3", form::kInstructions);
  Label3->setWordWrap(true);
  Place(Label3, 135, 630, 5955, 375);

  Line1 = new QtLine(this);
  Line1->setObjectName("Line1");
  Place(Line1, 135, 1080, 6030 - 135 + 15, 15);

  Label2 = label("Label2", form::kProviderCaption);
  Label2->setWordWrap(true);
  Place(Label2, 135, 1215, 735, 375);

  cboProviders = new QComboBox(this);
  cboProviders->setObjectName("cboProviders");
  cboProviders->setEditable(false);
  cboProviders->setFont(FixedPitch());
  for (const char* entry : form::kProviderEntries) cboProviders->addItem(entry);
  cboProviders->setCurrentIndex(designTime.providerIndex);
  Place(cboProviders, 945, 1215, 5100, 360);

  lblServidor = label("lblServidor", form::kServerCaption);
  Place(lblServidor, 105, 1890, 1740, 195);

  cboServidor = new QComboBox(this);
  cboServidor->setObjectName("cboServidor");
  cboServidor->setEditable(true);
  cboServidor->setInsertPolicy(QComboBox::NoInsert);
  // Typed text stays as typed: no completion from the list.
  cboServidor->setCompleter(nullptr);
  cboServidor->lineEdit()->setMaxLength(std::numeric_limits<int>::max());
  serverList_ = new QtServerList(cboServidor);
  cboServidor->setModel(serverList_);
  // The control keeps its place and size whatever its items, and every item is one line of
  // the same font: neither the field nor its open list measures thousands of names.
  cboServidor->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  if (auto* items = qobject_cast<QListView*>(cboServidor->view())) items->setUniformItemSizes(true);
  cboServidor->setFont(FixedPitch());
  Place(cboServidor, 1935, 1770, 4065, 360);

  Label1 = label("Label1", form::kDatabaseCaption);
  PlaceAutoSized(Label1, 825, 2370);

  txtBaseDeDatos = textBox("txtBaseDeDatos", designTime.databaseText);
  Place(txtBaseDeDatos, 1935, 2280, 2340, 360);

  lblUsuario = label("lblUsuario", form::kDestinationCaption);
  PlaceAutoSized(lblUsuario, 105, 2910);

  txtDestino = textBox("txtDestino", designTime.destinationText);
  Place(txtDestino, 90, 3135, 5535, 360);

  cmdExaminar = button("cmdExaminar", form::kBrowseCaption);
  Place(cmdExaminar, 5715, 3150, 285, 330);

  cmdAceptar = button("cmdAceptar", form::kAcceptCaption);
  Place(cmdAceptar, 3465, 4065, 1230, 375);

  cmdCancelar = button("cmdCancelar", form::kCancelCaption);
  Place(cmdCancelar, 4815, 4065, 1230, 375);

  lblMensaje = label("lblMensaje", form::kMessageCaption);
  PlaceAutoSized(lblMensaje, 60, 4260);

  // A label's access key moves the focus to the next control in tab order.
  Label2->setBuddy(cboProviders);
  lblServidor->setBuddy(cboServidor);
  Label1->setBuddy(txtBaseDeDatos);
  lblUsuario->setBuddy(txtDestino);
  UseHighlightColour();
  DescribeControls();
  FitCaptions();
  for (QLabel* autoSized : AutoSizedLabels()) autoSized->adjustSize();

  QWidget* const tabOrder[] = {cboProviders, cboServidor, txtBaseDeDatos, txtDestino,
                               cmdExaminar,  cmdAceptar,  cmdCancelar};
  for (std::size_t i = 1; i < std::size(tabOrder); ++i) {
    setTabOrder(tabOrder[i - 1], tabOrder[i]);
  }
  cboProviders->setFocus(Qt::OtherFocusReason);
}

// What a screen reader says for each control: its label's text (the button "..." would be read
// as dots), and what it is for.
void frmConexionBaseDeDatos::DescribeControls() {
  const auto caption = [](const char* text) { return QString::fromUtf8(text).remove('&'); };
  struct Description {
    QWidget* control;
    QString name;
    const char* description;
  };
  const Description descriptions[] = {
      {cboProviders, caption(form::kProviderCaption), form::kProviderDescription},
      {cboServidor, caption(form::kServerCaption), form::kServerDescription},
      {txtBaseDeDatos, caption(form::kDatabaseCaption), form::kDatabaseDescription},
      {txtDestino, caption(form::kDestinationCaption), form::kDestinationDescription},
      {cmdExaminar, form::kBrowseAccessibleName, discovery::kFolderChooserTitle},
      {cmdAceptar, caption(form::kAcceptCaption), form::kAcceptDescription},
      {cmdCancelar, caption(form::kCancelCaption), form::kCancelDescription},
      {Line1, QString(), ""},
  };
  for (const Description& entry : descriptions) {
    entry.control->setAccessibleName(entry.name);
    entry.control->setAccessibleDescription(QString::fromUtf8(entry.description));
  }
  setAccessibleDescription(Label3->text());
}

// The heading is drawn in the colour of selected items, which follows the operator's scheme.
void frmConexionBaseDeDatos::UseHighlightColour() {
  for (QLabel* label : {lblInstalacion, Label3}) {
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, palette().color(QPalette::Highlight));
    label->setPalette(colours);
  }
}

// Esc reaches the window only when no control used it, so an open drop-down list closes
// itself first, as every platform's list does; otherwise Esc presses the cancel button. A
// shortcut would take Esc before the list could.
void frmConexionBaseDeDatos::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    cmdCancelar->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

// The boxes of the fixed-size labels were measured for "MS Sans Serif". The font the platform
// gave instead is measured here: where a caption does not fit its box (a word wider than the
// box, or more lines than it holds), that label's font shrinks until it does.
void frmConexionBaseDeDatos::FitCaptions() {
  constexpr qreal kSmallestPoints = 6;
  constexpr qreal kStep = 0.25;
  for (QLabel* label : {Label2, Label3, lblServidor}) {
    const QString caption = QString(label->text()).remove('&');
    QFont candidate = font();
    const auto fits = [&] {
      const QFontMetrics metrics(candidate);
      for (const QString& word : caption.split(' ')) {
        if (metrics.horizontalAdvance(word) > label->width()) return false;
      }
      // Lines are counted to the nearest, as the boxes were sized: two lines of "MS Sans Serif"
      // fill 375 twips to within a pixel.
      const auto lines = [&](int height) {
        return (height + metrics.lineSpacing() / 2) / metrics.lineSpacing();
      };
      const QRect needed = metrics.boundingRect(QRect(0, 0, label->width(), label->height()),
                                                Qt::TextWordWrap, caption);
      return lines(needed.height()) <= std::max(1, lines(label->height()));
    };
    while (!fits() && candidate.pointSizeF() - kStep >= kSmallestPoints) {
      candidate.setPointSizeF(candidate.pointSizeF() - kStep);
    }
    label->setFont(candidate);
  }
}

void frmConexionBaseDeDatos::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange && Label2 != nullptr) FitCaptions();
  // The window has no minimise button. A manager that offers one all the same (openbox keeps
  // it on every dialog, whatever the Motif hints say) gets the window straight back.
  if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
    QTimer::singleShot(0, this, [this] {
      setWindowState(windowState() & ~Qt::WindowMinimized);
      show();
      activateWindow();
    });
  }
  if (event->type() == QEvent::PaletteChange && lblInstalacion != nullptr) UseHighlightColour();
}

void frmConexionBaseDeDatos::ConnectEvents() {
  // activated covers every pick by the operator: mouse, arrow keys and type-ahead on the
  // closed list. A selection from code (SetProviderIndex) raises nothing.
  connect(cboProviders, &QComboBox::activated, this, [this] { controller_.cboProviders_Click(); });

  connect(cboServidor, &QComboBox::activated, this, [this] { controller_.cboServidor_Click(); });
  // An editable combo also reports "activated" when typed text happens to equal an item once
  // editing finishes; typing must start no discovery, so only real picks are left.
  disconnect(cboServidor->lineEdit(), &QLineEdit::editingFinished, cboServidor, nullptr);

  connect(cmdExaminar, &QPushButton::clicked, this, [this] { controller_.cmdExaminar_Click(); });
  connect(cmdAceptar, &QPushButton::clicked, this, [this] { controller_.cmdAceptar_Click(); });
  connect(cmdCancelar, &QPushButton::clicked, this, [this] { controller_.cmdCancelar_Click(); });
}

std::array<QLabel*, 4> frmConexionBaseDeDatos::AutoSizedLabels() const {
  return {lblInstalacion, Label1, lblUsuario, lblMensaje};
}

QWidget* frmConexionBaseDeDatos::Widget(form::Control control) const {
  switch (control) {
    case form::Control::lblInstalacion:
      return lblInstalacion;
    case form::Control::cboProviders:
      return cboProviders;
    case form::Control::lblServidor:
      return lblServidor;
    case form::Control::cboServidor:
      return cboServidor;
    case form::Control::txtBaseDeDatos:
      return txtBaseDeDatos;
    case form::Control::txtDestino:
      return txtDestino;
    case form::Control::lblMensaje:
      return lblMensaje;
  }
  return nullptr;
}

QComboBox* frmConexionBaseDeDatos::List(form::Control list) const {
  return qobject_cast<QComboBox*>(Widget(list));
}

std::string frmConexionBaseDeDatos::Text(form::Control control) {
  QWidget* const widget = Widget(control);
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
  if (auto* box = qobject_cast<QLineEdit*>(widget)) return box->text().toStdString();
  if (auto* list = qobject_cast<QComboBox*>(widget)) return list->currentText().toStdString();
  return {};
}

void frmConexionBaseDeDatos::SetText(form::Control control, const std::string& text) {
  QWidget* const widget = Widget(control);
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(Q(text));
    const auto autoSized = AutoSizedLabels();
    if (std::find(autoSized.begin(), autoSized.end(), label) != autoSized.end()) {
      label->adjustSize();
    }
  } else if (auto* box = qobject_cast<QLineEdit*>(widget)) {
    box->setText(Q(text));
  } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
    list->setEditText(Q(text));
  }
}

void frmConexionBaseDeDatos::SetEnabled(form::Control control, bool enabled) {
  Widget(control)->setEnabled(enabled);
}

void frmConexionBaseDeDatos::RepaintControl(form::Control control) {
  Widget(control)->repaint();
}

int frmConexionBaseDeDatos::ListIndex(form::Control list) {
  return List(list)->currentIndex();
}

void frmConexionBaseDeDatos::SetListIndex(form::Control list, int index) {
  List(list)->setCurrentIndex(index);
}

int frmConexionBaseDeDatos::ListCount(form::Control list) {
  return List(list)->count();
}

std::string frmConexionBaseDeDatos::ListItem(form::Control list, int index) {
  if (list == form::Control::cboServidor) return serverList_->Item(index);
  return List(list)->itemText(index).toStdString();
}

void frmConexionBaseDeDatos::AppendListItems(form::Control control,
                                             const std::vector<std::string>& names) {
  QComboBox* const list = List(control);
  // Qt makes the first item of an empty list the current one and shows it in the field. The
  // field keeps its own text, so no item may be current either: otherwise the first Down
  // would step from that item to the second and the first could never be reached.
  const QString text = list->currentText();
  const bool firstItems = list->count() == 0;
  if (list == cboServidor) {
    serverList_->Append(names);
  } else {
    QStringList items;
    items.reserve(static_cast<qsizetype>(names.size()));
    for (const std::string& name : names) items.append(Q(name));
    list->addItems(items);
  }
  if (firstItems) list->setCurrentIndex(-1);
  if (list->currentText() != text) list->setEditText(text);
}

// A control with a pointer of its own would show it over the window's hourglass, so while
// busy those controls show the hourglass too and get their own pointer back afterwards.
void frmConexionBaseDeDatos::SetPointer(Pointer pointer) {
  if (pointer == Pointer::Busy) {
    setCursor(Qt::WaitCursor);
    if (windowPointerBusy_) return;
    windowPointerBusy_ = true;
    for (QWidget* control : findChildren<QWidget*>()) {
      if (control->window() != this || !control->testAttribute(Qt::WA_SetCursor)) continue;
      ownPointers_.emplace_back(control, control->cursor());
      control->setCursor(Qt::WaitCursor);
    }
  } else {
    unsetCursor();
    for (auto& [control, own] : ownPointers_) {
      if (control) control->setCursor(own);
    }
    ownPointers_.clear();
    windowPointerBusy_ = false;
  }
}

void frmConexionBaseDeDatos::SetApplicationPointer(Pointer pointer) {
  if (pointer == Pointer::Busy) {
    if (applicationPointerSet_) {
      QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
    } else {
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
      applicationPointerSet_ = true;
    }
  } else if (applicationPointerSet_) {
    QGuiApplication::restoreOverrideCursor();
    applicationPointerSet_ = false;
  }
}

void frmConexionBaseDeDatos::DoEvents() {
  QCoreApplication::processEvents();
}

void frmConexionBaseDeDatos::ShowMessage(const std::string& text, MessageIcon icon,
                                         const std::string& title) {
  messages_.Show(this, text, icon, title);
}

std::optional<std::string> frmConexionBaseDeDatos::PickFolder(const std::string& title) {
  if (folderPicker_ != nullptr) return folderPicker_->PickFolder(title);
  return QtFolderPicker(*this).PickFolder(title);
}

void frmConexionBaseDeDatos::RunStatement(const std::function<void()>& statement) {
  std::exception_ptr failure;
  QEventLoop loop;
  const InputBlocker blocker(*this, *cmdCancelar);
  std::thread worker([&] {
    try {
      statement();
    } catch (...) {
      failure = std::current_exception();
    }
    // Queued, so that it also ends a loop that has not started yet.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

void frmConexionBaseDeDatos::PostToWindow(std::function<void()> task) {
  QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

void frmConexionBaseDeDatos::LogSuccess(const std::string& text) {
  messages_.Log(text, applicationName_);
}

void frmConexionBaseDeDatos::SendTab() {
  QWidget* target = focusWidget() ? focusWidget() : this;
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}

}  // namespace torvane::dialog
