#pragma once

namespace torvane::startup {

// Appended to the installation heading for an installation other than 0, followed by its
// number and ")".
inline constexpr const char* kInstallationMark = " (Instalaci\u00f3n #";

// The texts of --help and --version. In them {programa} stands for the program's name,
// {palabra} for the unattended word, {version} for the version and {documentacion} for the
// folder where the documentation is installed.
inline constexpr const char* kVersionText = "{programa} {version}\n";

// For a terminal, in a fixed-width font, within 80 columns.
inline constexpr const char* kTerminalHelp =
    "Uso: {programa} [{palabra}]\n"
    "Copia de seguridad completa de la base de datos de Torvane 2000 en un archivo\n"
    "con fecha, escrito por el servidor SQL Server en la carpeta de destino.\n"
    "\n"
    "  sin argumentos        abre la ventana de la copia\n"
    "  {palabra}   copia sin operador con los valores guardados (en\n"
    "                        may\u00fasculas o min\u00fasculas, como \u00fanico argumento)\n"
    "  --help                muestra esta ayuda y termina\n"
    "  --version             muestra la versi\u00f3n y termina\n"
    "\n"
    "Estado de salida: 0 copia hecha o ventana cerrada sin error; 1 se mostr\u00f3 un\n"
    "informe de error; 2 no se pudo ejecutar como se pidi\u00f3 (sin pantalla o sin\n"
    "valores guardados).\n"
    "\n"
    "Gu\u00eda del operador, en espa\u00f1ol: man -L es {programa}, y\n"
    "  {documentacion}/guia-del-operador.html\n"
    "README, variables, archivos de credenciales y ejemplos:\n"
    "  {documentacion}/\n";

// For a message box, in a proportional font that wraps long lines itself: one option a line,
// nothing aligned with blanks.
inline constexpr const char* kBoxHelp =
    "Copia de seguridad completa de la base de datos de Torvane 2000 en un archivo con fecha, "
    "escrito por el servidor SQL Server en la carpeta de destino.\n"
    "\n"
    "Argumentos de {programa}.exe:\n"
    "ninguno: abre la ventana de la copia.\n"
    "{palabra}: copia sin operador.\n"
    "--help: esta ayuda.\n"
    "--version: la versi\u00f3n.\n"
    "\n"
    "Estado de salida:\n"
    "0: copia hecha, o ventana cerrada sin error.\n"
    "1: se mostr\u00f3 un informe de error.\n"
    "2: no se pudo ejecutar como se pidi\u00f3.\n"
    "\n"
    "Gu\u00eda del operador: men\u00fa Inicio, Torvane 2000, Gu\u00eda del operador. Es el "
    "archivo guia-del-operador.html de la carpeta del programa, de forma predeterminada:\n"
    "C:\\Program Files\\Torvane 2000\\Copia de seguridad\n"
    "README (en ingl\u00e9s): README.txt, en la misma carpeta.";

}  // namespace torvane::startup
