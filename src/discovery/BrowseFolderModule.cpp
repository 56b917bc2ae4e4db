#include "discovery/BrowseFolderModule.h"

#include "discovery/DiscoveryMessages.h"

#include <exception>

namespace torvane::discovery {

bool BrowseFolder(FolderPicker& picker, const std::string& title, std::string& path) {
  auto chosen = picker.PickFolder(title);
  // A choice without a file-system path counts as none.
  if (!chosen || chosen->empty()) return false;
  if (chosen->back() != '\\') *chosen += '\\';
  path = std::move(*chosen);
  return true;
}

void ChooseDestinationFolder(FolderChooserHost& host, FolderPicker& picker) {
  try {
    std::string path;
    if (!BrowseFolder(picker, kFolderChooserTitle, path)) return;
    host.SetDestinationText(path);
    host.SendTab();
  } catch (const std::exception&) {
    // The operator can still type the folder; a failed dialog has nothing to tell them.
  }
}

}  // namespace torvane::discovery
