#pragma once

#include <optional>
#include <string>

namespace torvane::discovery {

// The system's folder dialog, modal to the window it was made for: the chosen folder's
// file-system path, or nothing when the operator cancelled or chose no real folder.
class FolderPicker {
 public:
  virtual ~FolderPicker() = default;
  virtual std::optional<std::string> PickFolder(const std::string& title) = 0;
};

// True when a folder was chosen; path then ends in "\". The separator is the server's, not
// this machine's: the path goes to the database server, which writes the backup file.
bool BrowseFolder(FolderPicker& picker, const std::string& title, std::string& path);

// What the folder chooser needs of the dialog.
class FolderChooserHost {
 public:
  virtual ~FolderChooserHost() = default;
  virtual void SetDestinationText(const std::string& text) = 0;  // txtDestino
  // Queues one Tab key press, handled after the calling handler has returned.
  virtual void SendTab() = 0;
};

// What cmdExaminar does: the chosen folder into the destination field, then the focus moves on;
// no failure leaves it.
void ChooseDestinationFolder(FolderChooserHost& host, FolderPicker& picker);

}  // namespace torvane::discovery
