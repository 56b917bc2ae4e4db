/*
 * Makes, hands out and deletes the three GDI fonts of the window. Get returns null until Create
 * has run. Create deletes the previous fonts first, so controls must be given the new handles
 * after each call.
 */
#include "win32dialog/Win32Fonts.h"

#include <windows.h>

namespace torvane::win32dialog {

namespace {

// A point is 1/72 inch; the size is given in hundredths of a point for 9.75 and 13.5.
HFONT MakeFont(const wchar_t* face, int hundredthsOfPoint, unsigned dpi, BYTE pitchAndFamily) {
  // A negative height asks for character height, not cell height: 975 at 96 DPI gives 975 * 96 /
  // 7200 = 13, hence -13.
  const int height = -MulDiv(hundredthsOfPoint, static_cast<int>(dpi), 72 * 100);
  return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, pitchAndFamily,
                     face);
}

}  // namespace

Win32Fonts::~Win32Fonts() {
  Release();
}

void Win32Fonts::Release() {
  for (HFONT font : {default_, heading_, fixedPitch_}) {
    if (font != nullptr) DeleteObject(font);
  }
  // Cleared so that a later Release does not delete the same handles twice.
  default_ = heading_ = fixedPitch_ = nullptr;
}

void Win32Fonts::Create(unsigned dpi) {
  Release();
  default_ = MakeFont(L"MS Sans Serif", 800, dpi, VARIABLE_PITCH | FF_SWISS);
  heading_ = MakeFont(L"MS Sans Serif", 1350, dpi, VARIABLE_PITCH | FF_SWISS);
  fixedPitch_ = MakeFont(L"Courier New", 975, dpi, FIXED_PITCH | FF_MODERN);
}

HFONT Win32Fonts::Get(ControlFont font) const {
  switch (font) {
    case ControlFont::Heading:
      return heading_;
    case ControlFont::FixedPitch:
      return fixedPitch_;
    case ControlFont::Default:
      break;
  }
  return default_;
}

}  // namespace torvane::win32dialog
