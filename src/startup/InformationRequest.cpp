/*
 * Answers the two information options with finished text, and everything else with no value. The
 * comparison is exact and covers the whole argument text, so "--HELP" or "--help x" is no request.
 */
#include "startup/InformationRequest.h"

#include "startup/ArgumentText.h"

namespace torvane::startup {

std::optional<std::string> InformationRequest(const std::string& argumentText,
                                              const std::string& applicationName) {
  if (argumentText == "--version") {
    return applicationName + " " + TORVANE_VERSION + "\n";
  }
  if (argumentText != "--help") return std::nullopt;
  // The word has 19 characters: two blanks before it and three after it start its description at
  // column 24, level with the other rows. A word of another length needs that gap changed too.
  return "Uso: " + applicationName + " [" + kEjecucionAutomatica + "]\n" +
         "Copia de seguridad completa de la base de datos de Torvane 2000 en un archivo con "
         "fecha,\nescrito por el servidor SQL Server en la carpeta de destino.\n"
         "\n"
         "  sin argumentos        abre la ventana de la copia\n"
         "  " +
         kEjecucionAutomatica +
         "   copia sin operador con los valores guardados (en may\u00fasculas o\n"
         "                        min\u00fasculas, como \u00fanico argumento)\n"
         "  --help                muestra esta ayuda y termina\n"
         "  --version             muestra la versi\u00f3n y termina\n"
         "\n"
         "Estado de salida: 0 copia hecha o ventana cerrada sin error, 1 se mostr\u00f3 un "
         "informe de error,\n2 no se pudo ejecutar como se pidi\u00f3 (sin pantalla o sin "
         "valores guardados).\n"
         "Variables, archivos de credenciales y ejemplos: man " +
         applicationName + "\n";
}

}  // namespace torvane::startup
