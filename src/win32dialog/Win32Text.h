#pragma once

#include <string>

namespace torvane::win32dialog {

// The program's texts are UTF-8; the window functions take and give UTF-16.
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

}  // namespace torvane::win32dialog
