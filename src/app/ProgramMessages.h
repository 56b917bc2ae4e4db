#pragma once

namespace torvane::app {

// Written to standard error when there is no display to open the dialog on.
inline constexpr const char* kNoDisplay =
    "no hay pantalla en la que abrir la ventana (DISPLAY y WAYLAND_DISPLAY no est\u00e1n "
    "definidas); para una copia sin operador use el argumento EJECUCIONAUTOMATICA";
inline constexpr const char* kUnreachableDisplay =
    "no hay pantalla en la que abrir la ventana (no se pudo conectar con la pantalla que "
    "indican DISPLAY o WAYLAND_DISPLAY); para una copia sin operador use el argumento "
    "EJECUCIONAUTOMATICA";
inline constexpr const char* kIncompleteValues =
    "faltan datos guardados para la copia sin operador (servidor, carpeta de destino o base "
    "de datos) y no hay pantalla en la que abrir la ventana para completarlos";
inline constexpr const char* kNoWindowModule = "no se pudo cargar la ventana del programa";
// A whole unattended run that outlived its limit; the seconds go between the texts.
inline constexpr const char* kRunHangText = "La copia sin operador no terminó en ";
inline constexpr const char* kRunHangEndText =
    " segundos (los tiempos de espera de las conexiones y de la copia, y un margen): el "
    "programa termina para no quedarse colgado.";

}  // namespace torvane::app
