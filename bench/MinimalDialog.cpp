// The peer of the start-up benchmark: the least a Qt Widgets program does to show a dialog
// with the controls of torvane-copia's window, at the same places and with the same title.
// With --exit it ends as soon as the dialog is shown: the toolkit's own share of a run.

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <string_view>

namespace {

// The window is laid out in twips; at 96 dots per inch a pixel is 15 of them.
QRect Twips(int left, int top, int width, int height) {
  return {left / 15, top / 15, width / 15, height / 15};
}

template <typename Control>
Control* Place(Control* control, QRect place) {
  control->setGeometry(place);
  return control;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  window.setWindowTitle("Torvane 2000 - Copia de seguridad de Base de Datos");
  window.setFixedSize(6090 / 15, 4545 / 15);

  Place(new QLabel("Torvane 2000 (Instalación #1)", &window), Twips(135, 135, 3000, 360));
  Place(new QLabel("Informe los datos para realizar la conexión, si no los conoce consulte al "
                   "Administrador del sistema.",
                   &window),
        Twips(135, 630, 5955, 375))
      ->setWordWrap(true);
  auto* line = Place(new QFrame(&window), Twips(135, 1080, 5910, 15));
  line->setFrameShape(QFrame::HLine);
  Place(new QLabel("&Proveedor ADO", &window), Twips(135, 1215, 735, 375));
  auto* providers = Place(new QComboBox(&window), Twips(945, 1215, 5100, 360));
  providers->addItem("Microsoft Jet 4.0 OLE DB Provider");
  providers->addItem("Microsoft OLE DB Provider for SQL Server");
  Place(new QLabel("&Nombre del SERVIDOR", &window), Twips(105, 1890, 1740, 195));
  Place(new QComboBox(&window), Twips(1935, 1770, 4065, 360))->setEditable(true);
  Place(new QLabel("&Base de datos", &window), Twips(825, 2370, 1000, 195));
  Place(new QLineEdit("Torvane2k", &window), Twips(1935, 2280, 2340, 360));
  Place(new QLabel("Carpeta de &destino", &window), Twips(105, 2910, 1500, 195));
  Place(new QLineEdit(&window), Twips(90, 3135, 5535, 360));
  Place(new QPushButton("...", &window), Twips(5715, 3150, 285, 330));
  Place(new QPushButton("&Aceptar", &window), Twips(3465, 4065, 1230, 375));
  Place(new QPushButton("&Cancelar", &window), Twips(4815, 4065, 1230, 375));
  Place(new QLabel("...", &window), Twips(60, 4260, 300, 195));

  window.show();
  if (argc > 1 && std::string_view(argv[1]) == "--exit") {
    QTimer::singleShot(0, &application, &QCoreApplication::quit);
  }
  return application.exec();
}
