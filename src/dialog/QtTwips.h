#pragma once

namespace torvane::dialog {

// Layout values are kept in twips (1/1440 inch) so that the window keeps its proportions at
// any logical DPI: 15 twips make one pixel at 96 dpi.
constexpr int TwipsToPixels(int twips, int logicalDpi) {
  return (twips * logicalDpi + 720) / 1440;
}

}  // namespace torvane::dialog
