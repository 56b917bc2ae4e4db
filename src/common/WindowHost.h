#pragma once

#include <string>

#include "common/HostTypes.h"

namespace torvane {

// The window operations that every handler that blocks uses around its work.
class WindowHost {
 public:
  virtual ~WindowHost() = default;

  virtual void SetPointer(Pointer pointer) = 0;  // the window's own pointer
  virtual void Repaint() = 0;                    // paints the window at once
  virtual void DoEvents() = 0;                   // handles the queued events, then returns
  // A modal box with an OK button only; returns when the user has dismissed it.
  virtual void ShowMessage(const std::string& text, MessageIcon icon, const std::string& title) = 0;
};

}  // namespace torvane
