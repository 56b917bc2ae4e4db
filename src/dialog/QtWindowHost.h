#pragma once

#include <string>

#include "common/HostTypes.h"
#include "dialog/frmConexionBaseDeDatos.h"

namespace torvane::dialog {

// The window operations shared by every host the window offers its handlers.
template <class Host>
class QtWindowHost : public Host {
 public:
  explicit QtWindowHost(frmConexionBaseDeDatos& form) : form_(form) {}

  void SetPointer(Pointer pointer) override { form_.SetWindowPointer(pointer); }
  void Repaint() override { form_.repaint(); }
  void DoEvents() override { form_.DoEvents(); }
  void ShowMessage(const std::string& text, MessageIcon icon, const std::string& title) override {
    form_.ShowMessage(text, icon, title);
  }

 protected:
  frmConexionBaseDeDatos& form_;
};

}  // namespace torvane::dialog
