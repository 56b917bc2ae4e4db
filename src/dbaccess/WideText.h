#pragma once

#include <string>
#include <string_view>

namespace torvane::dbaccess {

// UTF-8, the program's text, to and from UTF-16, the text of the Windows ODBC entry points.
// Malformed input turns into U+FFFD rather than being dropped.
std::u16string ToUtf16(const std::string& utf8);
std::string ToUtf8(std::u16string_view utf16);

}  // namespace torvane::dbaccess
