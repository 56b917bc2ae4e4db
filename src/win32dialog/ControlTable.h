#pragma once

#include <array>

#include "form/DialogTexts.h"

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

// One row of the window's layout (the texts are the Qt window's own), in twips from the client
// area's top-left corner.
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
    {kIdInstalacion, ControlKind::AutoSizedLabel, form::kInstallationHeading, 135, 135, 1755, 360,
     ControlFont::Heading, true},
    {kIdLabel3, ControlKind::FixedLabel, form::kInstructions, 135, 630, 5955, 375,
     ControlFont::Default, true},
    {kIdLabel2, ControlKind::FixedLabel, form::kProviderCaption, 135, 1215, 735, 375,
     ControlFont::Default, false},
    {kIdProviders, ControlKind::DropDownList, "", 945, 1215, 5100, 360, ControlFont::FixedPitch,
     false},
    {kIdLblServidor, ControlKind::FixedLabel, form::kServerCaption, 105, 1890, 1740, 195,
     ControlFont::Default, false},
    {kIdServidor, ControlKind::DropDownCombo, "", 1935, 1770, 4065, 360, ControlFont::FixedPitch,
     false},
    {kIdLabel1, ControlKind::AutoSizedLabel, form::kDatabaseCaption, 825, 2370, 1020, 195,
     ControlFont::Default, false},
    {kIdBaseDeDatos, ControlKind::TextBox, form::kDefaultDatabase, 1935, 2280, 2340, 360,
     ControlFont::FixedPitch, false},
    {kIdLblUsuario, ControlKind::AutoSizedLabel, form::kDestinationCaption, 105, 2910, 1335, 195,
     ControlFont::Default, false},
    {kIdDestino, ControlKind::TextBox, "", 90, 3135, 5535, 360, ControlFont::FixedPitch, false},
    {kIdExaminar, ControlKind::Button, form::kBrowseCaption, 5715, 3150, 285, 330,
     ControlFont::Default, false},
    {kIdAceptar, ControlKind::Button, form::kAcceptCaption, 3465, 4065, 1230, 375,
     ControlFont::Default, false},
    {kIdCancel, ControlKind::Button, form::kCancelCaption, 4815, 4065, 1230, 375,
     ControlFont::Default, false},
    {kIdMensaje, ControlKind::AutoSizedLabel, form::kMessageCaption, 60, 4260, 135, 195,
     ControlFont::Default, false},
}};

// The rule under the heading, from (135, 1080) to (6030, 1080).
inline constexpr int kLineLeft = 135;
inline constexpr int kLineRight = 6030;
inline constexpr int kLineTop = 1080;

inline constexpr int kClientWidth = 6090;
inline constexpr int kClientHeight = 4545;

}  // namespace torvane::win32dialog
