#pragma once

#include <functional>
#include <string>

#include "common/HostTypes.h"

class QMessageBox;
class QWidget;

namespace torvane::dialog {

// The window's one way to tell the operator something: a modal box with an icon, a title and
// an OK button only.
class QtMessageBox {
 public:
  // onShown runs once the box is up and waiting, so that a test can read and close it.
  explicit QtMessageBox(std::function<void(QMessageBox&)> onShown = {});

  void Show(QWidget* owner, const std::string& text, MessageIcon icon,
            const std::string& title) const;
  // An information line for the journal, where nobody would see a box: written only when
  // standard error is the journal, so that a terminal or a cron mail stays silent.
  void Log(const std::string& text, const std::string& title) const;

 private:
  std::function<void(QMessageBox&)> onShown_;
};

}  // namespace torvane::dialog
