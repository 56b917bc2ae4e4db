#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace torvane::dbaccess::testing_odbc {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// Splits a connection string the way the driver reads it back: by the ODBC rules ("}}"
// inside braces is one "}"), or as FreeTDS does (a braced value ends at the first "}" that a
// ";" or the end follows). std::nullopt when the driver would find it malformed.
inline std::optional<Attributes> ReadBack(const std::string& text, bool freeTds) {
  Attributes attributes;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t equals = text.find('=', i);
    if (equals == std::string::npos) return std::nullopt;
    std::string key = text.substr(i, equals - i);
    std::string value;
    i = equals + 1;
    if (i < text.size() && text[i] == '{') {
      bool closed = false;
      for (++i; i < text.size() && !closed; ++i) {
        if (text[i] == '}') {
          const bool atEnd = i + 1 >= text.size() || text[i + 1] == ';';
          if (!freeTds && !atEnd && text[i + 1] == '}') {
            value += '}';
            ++i;
            continue;
          }
          if (!freeTds || atEnd) {
            closed = true;
            continue;
          }
        }
        value += text[i];
      }
      if (!closed || (i < text.size() && text[i] != ';')) return std::nullopt;
    } else {
      const std::size_t end = std::min(text.find(';', i), text.size());
      value = text.substr(i, end - i);
      i = end;
    }
    if (i < text.size()) ++i;
    attributes.emplace_back(std::move(key), std::move(value));
  }
  return attributes;
}

}  // namespace torvane::dbaccess::testing_odbc
