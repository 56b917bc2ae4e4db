/*
 * Loads Qt's Spanish catalogue and installs it in the application, which owns the translator from
 * then on.
 */
#include "dialog/QtSpanishTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace torvane::dialog {

bool InstallSpanishQtTexts(QCoreApplication& application) {
  auto* translator = new QTranslator(&application);
  // "qt_es" gathers the catalogues of every Qt module.
  if (!translator->load(QLocale(QLocale::Spanish, QLocale::Spain), "qt", "_",
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    // Without a catalogue the translator is of no use and need not wait for the application's end.
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace torvane::dialog
