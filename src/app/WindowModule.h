#pragma once

#include <optional>
#include <string>

#include "common/HostTypes.h"
#include "form/DialogServices.h"
#include "form/DialogState.h"

namespace torvane::app {

// The window and the window toolkit, in a library of their own that the program loads only
// when it has something to show: a run that ends without a window never loads the toolkit.
// Both calls return nothing shown (nullopt, false) when the toolkit opens no display that a
// person could see; the program then writes its one line instead.
class WindowModule {
 public:
  virtual ~WindowModule() = default;

  // Shows the dialog until the operator closes it and returns the program's exit status.
  // Without a loaded state the dialog runs Form_Load itself; with one it shows the state that
  // a start-up made without a window left.
  virtual std::optional<int> RunDialog(const std::string& programPath,
                                       const form::DialogServices& services,
                                       const form::DialogState* loaded) = 0;

  // A modal box with an OK button only; returns once the user has dismissed it.
  virtual bool ShowMessage(const std::string& programPath, const std::string& text,
                           MessageIcon icon, const std::string& title) = 0;
};

// The module's one exported function, returning its single instance.
inline constexpr const char* kWindowModuleEntry = "torvane_window_module";
using WindowModuleEntry = WindowModule& (*)();

}  // namespace torvane::app
