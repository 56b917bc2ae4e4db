#include "dialog/QtSpanishTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstring>

namespace torvane::dialog {

namespace {

// The texts that Qt 6 moved to a context of its own (the folder dialog's "Type" column) and
// that its Spanish catalogue does not carry yet; without them the column reads "Folder".
class MissingSpanishTexts final : public QTranslator {
 public:
  using QTranslator::QTranslator;

  QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                    int /*n*/) const override {
    if (context == nullptr || sourceText == nullptr ||
        std::strcmp(context, "QAbstractFileIconProvider") != 0) {
      return {};
    }
    struct Text {
      const char* english;
      const char* spanish;
    };
    static constexpr Text kTexts[] = {
        {"Folder", "Carpeta"},     {"File Folder", "Carpeta de archivos"},
        {"Drive", "Unidad"},       {"File", "Archivo"},
        {"%1 File", "Archivo %1"}, {"Shortcut", "Acceso directo"},
        {"Alias", "Alias"},        {"Unknown", "Desconocido"},
    };
    for (const Text& text : kTexts) {
      if (std::strcmp(sourceText, text.english) == 0) return QString::fromUtf8(text.spanish);
    }
    return {};
  }

  bool isEmpty() const override { return false; }
};

}  // namespace

bool InstallSpanishQtTexts(QCoreApplication& application) {
  // Installed first, so that Qt's own catalogue, installed after it, is asked first.
  QCoreApplication::installTranslator(new MissingSpanishTexts(&application));
  auto* translator = new QTranslator(&application);
  // "qt_es" gathers the catalogues of every Qt module.
  if (!translator->load(QLocale(QLocale::Spanish, QLocale::Spain), "qt", "_",
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace torvane::dialog
