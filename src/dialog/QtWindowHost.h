#pragma once

#include <string>

#include "common/HostTypes.h"

namespace torvane::dialog {

class frmConexionBaseDeDatos;

// The window operations shared by every host the window offers its handlers.
template <class Host>
class QtWindowHost : public Host {
 public:
  explicit QtWindowHost(frmConexionBaseDeDatos& form) : form_(form) {}

  void SetPointer(Pointer pointer) override;
  void Repaint() override;
  void DoEvents() override;
  void ShowMessage(const std::string& text, MessageIcon icon, const std::string& title) override;

 protected:
  frmConexionBaseDeDatos& form_;
};

}  // namespace torvane::dialog

#include "dialog/frmConexionBaseDeDatos.h"

namespace torvane::dialog {

template <class Host>
void QtWindowHost<Host>::SetPointer(Pointer pointer) {
  form_.SetWindowPointer(pointer);
}

template <class Host>
void QtWindowHost<Host>::Repaint() {
  form_.repaint();
}

template <class Host>
void QtWindowHost<Host>::DoEvents() {
  form_.DoEvents();
}

template <class Host>
void QtWindowHost<Host>::ShowMessage(const std::string& text, MessageIcon icon,
                                     const std::string& title) {
  form_.ShowMessage(text, icon, title);
}

}  // namespace torvane::dialog
