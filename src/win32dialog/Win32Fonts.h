#pragma once

#include "win32dialog/ControlTable.h"

struct HFONT__;

namespace torvane::win32dialog {

// The window's three fonts at one DPI: "MS Sans Serif" 8 pt for the controls that name no
// font, the same face at 13.5 pt for the heading, "Courier New" 9.75 pt for the fields. All
// regular, Western character set; where a face is missing the system substitutes one of the
// same pitch and family.
class Win32Fonts {
 public:
  Win32Fonts() = default;
  Win32Fonts(const Win32Fonts&) = delete;
  Win32Fonts& operator=(const Win32Fonts&) = delete;
  ~Win32Fonts();

  // Replaces the fonts with those for the given DPI.
  void Create(unsigned dpi);
  HFONT__* Get(ControlFont font) const;

 private:
  void Release();

  HFONT__* default_ = nullptr;
  HFONT__* heading_ = nullptr;
  HFONT__* fixedPitch_ = nullptr;
};

}  // namespace torvane::win32dialog
