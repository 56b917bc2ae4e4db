#pragma once

#include "discovery/BrowseFolderModule.h"

namespace torvane::dialog {

class frmConexionBaseDeDatos;

// The window as the folder chooser sees it.
class QtFolderChooserHost : public discovery::FolderChooserHost {
 public:
  explicit QtFolderChooserHost(frmConexionBaseDeDatos& form) : form_(form) {}

  void SetDestinationText(const std::string& text) override;
  void SendTab() override;

 private:
  frmConexionBaseDeDatos& form_;
};

}  // namespace torvane::dialog
