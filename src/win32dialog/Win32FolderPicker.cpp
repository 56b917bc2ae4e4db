#include "win32dialog/Win32FolderPicker.h"

// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on

#include "win32dialog/Win32Text.h"

namespace torvane::win32dialog {

// The wide entry points keep folder names that the ANSI code page cannot spell.
std::optional<std::string> Win32FolderPicker::PickFolder(const std::string& title) {
  const std::wstring wideTitle = Wide(title);
  BROWSEINFOW request{};
  request.hwndOwner = owner_;
  request.lpszTitle = wideTitle.c_str();
  request.ulFlags = BIF_RETURNONLYFSDIRS;
  PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&request);
  if (item == nullptr) return std::nullopt;
  std::wstring path(MAX_PATH, L'\0');
  const bool hasPath = SHGetPathFromIDListW(item, path.data()) != FALSE;
  CoTaskMemFree(item);
  if (!hasPath) return std::nullopt;
  path.resize(path.find(L'\0'));
  return Utf8(path);
}

}  // namespace torvane::win32dialog
