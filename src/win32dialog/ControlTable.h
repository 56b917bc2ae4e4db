#pragma once

#include <array>

namespace torvane::win32dialog {

// Control identifiers. The cancel button carries the system's cancel identifier, so that the
// dialog manager presses it on Esc; no control carries the OK identifier, which the dialog
// manager sends on Enter when there is no default button.
enum ControlId : int {
  kIdOk = 1,
  kIdCancel = 2,
  kIdInstalacion = 100,
  kIdLabel3,
  kIdLabel2,
  kIdProviders,
  kIdLblServidor,
  kIdServidor,
  kIdLabel1,
  kIdBaseDeDatos,
  kIdLblUsuario,
  kIdDestino,
  kIdExaminar,
  kIdAceptar,
  kIdMensaje,
};

enum class ControlKind { FixedLabel, AutoSizedLabel, DropDownList, DropDownCombo, TextBox, Button };
enum class ControlFont { Default, Heading, FixedPitch };

// One row of the window's layout, in twips from the client area's top-left corner.
struct ControlSpec {
  int id;
  ControlKind kind;
  const char* caption;
  int left, top, width, height;
  ControlFont font;
  bool highlight;  // drawn in the colour of selected items
};

// In tab order, which is also the order of creation: the dialog manager steps through the
// controls, and finds a label's next control, in that order.
inline constexpr std::array<ControlSpec, 14> kControls{{
    {kIdInstalacion, ControlKind::AutoSizedLabel, "Torvane 2000", 135, 135, 1755, 360,
     ControlFont::Heading, true},
    {kIdLabel3, ControlKind::FixedLabel,
     "Informe los datos para realizar la conexi\u00f3n, si no los conoce consulte al "
     "Administrador del sistema.",
     135, 630, 5955, 375, ControlFont::Default, true},
    {kIdLabel2, ControlKind::FixedLabel, "&Proveedor ADO", 135, 1215, 735, 375,
     ControlFont::Default, false},
    {kIdProviders, ControlKind::DropDownList, "", 945, 1215, 5100, 360, ControlFont::FixedPitch,
     false},
    {kIdLblServidor, ControlKind::FixedLabel, "&Nombre del SERVIDOR", 105, 1890, 1740, 195,
     ControlFont::Default, false},
    {kIdServidor, ControlKind::DropDownCombo, "", 1935, 1770, 4065, 360, ControlFont::FixedPitch,
     false},
    {kIdLabel1, ControlKind::AutoSizedLabel, "&Base de datos", 825, 2370, 1020, 195,
     ControlFont::Default, false},
    {kIdBaseDeDatos, ControlKind::TextBox, "Torvane2k", 1935, 2280, 2340, 360,
     ControlFont::FixedPitch, false},
    {kIdLblUsuario, ControlKind::AutoSizedLabel, "Carpeta de &destino", 105, 2910, 1335, 195,
     ControlFont::Default, false},
    {kIdDestino, ControlKind::TextBox, "", 90, 3135, 5535, 360, ControlFont::FixedPitch, false},
    {kIdExaminar, ControlKind::Button, "...", 5715, 3150, 285, 330, ControlFont::Default, false},
    {kIdAceptar, ControlKind::Button, "&Aceptar", 3465, 4065, 1230, 375, ControlFont::Default,
     false},
    {kIdCancel, ControlKind::Button, "&Cancelar", 4815, 4065, 1230, 375, ControlFont::Default,
     false},
    {kIdMensaje, ControlKind::AutoSizedLabel, "...", 60, 4260, 135, 195, ControlFont::Default,
     false},
}};

// The rule under the heading, from (135, 1080) to (6030, 1080).
inline constexpr int kLineLeft = 135;
inline constexpr int kLineRight = 6030;
inline constexpr int kLineTop = 1080;

inline constexpr int kClientWidth = 6090;
inline constexpr int kClientHeight = 4545;

inline constexpr const char* kWindowTitle = "Torvane 2000 - Copia de seguridad de Base de Datos";

}  // namespace torvane::win32dialog
