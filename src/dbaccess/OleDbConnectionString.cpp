/*
 * Splits a connection string into keyword and value pairs and keeps the values of five attributes,
 * matched by the names in kKeywords. Parse owns the index i and lends it to ReadKeyword, which
 * leaves it just past the "=", then to ReadValue, which leaves it on the ";" or at the end of the
 * text. A pair with another keyword must still be well formed, but its value is dropped. Malformed
 * throws, so a caller never gets a partly filled result.
 */
#include "dbaccess/OleDbConnectionString.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "common/Failure.h"
#include "common/Text.h"
#include "common/Wipe.h"
#include "dbaccess/AdoErrors.h"

namespace torvane::dbaccess {

namespace {

[[noreturn]] void Malformed() {
  throw Failure(kErrorBadInitString, kBadInitStringText, kServiceComponentsSource);
}

// The keyword runs to the first "=" that is not doubled.
std::string ReadKeyword(const std::string& text, std::size_t& i) {
  std::string keyword;
  while (i < text.size()) {
    if (text[i] == '=') {
      // "a==b=c" gives the keyword "a=b" and the value "c".
      if (i + 1 < text.size() && text[i + 1] == '=') {
        keyword += '=';
        i += 2;
        continue;
      }
      ++i;
      return std::string(TrimBlanks(keyword));
    }
    // A keyword must have its "=" before the next ";", so "server;uid=x" fails here.
    if (text[i] == ';') Malformed();
    keyword += text[i++];
  }
  Malformed();
}

std::string ReadValue(const std::string& text, std::size_t& i) {
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
    const char quote = text[i++];
    // Never grown beyond this, so that no freed block keeps part of a password.
    std::string value;
    value.reserve(text.size() - i);
    for (;;) {
      if (i >= text.size()) Malformed();
      if (text[i] == quote) {
        // With ' as the quote, 'a''b' yields a'b; the other quote character needs no doubling.
        if (i + 1 < text.size() && text[i + 1] == quote) {
          value += quote;
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      value += text[i++];
    }
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i < text.size() && text[i] != ';') Malformed();
    return value;
  }
  // Without a further ";" find returns npos, which min turns into the text's size, so i never
  // passes the end.
  const std::size_t end = std::min(text.find(';', i), text.size());
  std::string value(TrimBlanks(std::string_view(text).substr(i, end - i)));
  i = end;
  return value;
}

// The provider's own names and the OLE DB property names it also takes.
struct Synonyms {
  std::optional<std::string> OleDbConnectionString::*field;
  std::array<std::string_view, 2> names;
};

constexpr std::array<Synonyms, 5> kKeywords{{
    {&OleDbConnectionString::provider, {"provider", "provider"}},
    {&OleDbConnectionString::server, {"server", "data source"}},
    {&OleDbConnectionString::database, {"database", "initial catalog"}},
    {&OleDbConnectionString::user, {"uid", "user id"}},
    {&OleDbConnectionString::password, {"pwd", "password"}},
}};

}  // namespace

OleDbConnectionString OleDbConnectionString::Parse(const std::string& text) {
  OleDbConnectionString result;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ';' || IsBlank(text[i])) {
      ++i;
      continue;
    }
    const std::string keyword = AsciiLower(ReadKeyword(text, i));
    std::string value = ReadValue(text, i);
    // A value that is dropped or replaced may be a password.
    const WipeOnExit wipeValue(value);
    if (keyword.empty()) Malformed();
    for (const auto& entry : kKeywords) {
      if (std::find(entry.names.begin(), entry.names.end(), keyword) != entry.names.end()) {
        std::optional<std::string>& field = result.*entry.field;
        // Both names of an attribute share one field: "pwd=a;password=b" wipes "a" here and keeps
        // "b".
        if (field) Wipe(*field);
        field = std::move(value);
        break;
      }
    }
  }
  return result;
}

}  // namespace torvane::dbaccess
