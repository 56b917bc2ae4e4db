#include "win32dialog/Win32Text.h"

#include "dbaccess/WideText.h"

namespace torvane::win32dialog {

// wchar_t is a UTF-16 unit on Windows, so the ODBC layer's conversions serve as they are.
std::wstring Wide(const std::string& utf8) {
  const std::u16string units = dbaccess::ToUtf16(utf8);
  return std::wstring(units.begin(), units.end());
}

std::string Utf8(const std::wstring& wide) {
  return dbaccess::ToUtf8(std::u16string(wide.begin(), wide.end()));
}

}  // namespace torvane::win32dialog
