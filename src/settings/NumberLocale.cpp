#include "settings/NumberLocale.h"

#include <charconv>
#include <cstdint>
#include <vector>

#include "common/Utf8.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>
#include <locale.h>
#endif

namespace torvane::settings {

namespace {

constexpr char32_t kNotACharacter = 0xFFFFFFFFu;

// Decodes UTF-8; a malformed sequence becomes a value that matches nothing, so that it makes
// the text non-numeric instead of being skipped.
std::vector<char32_t> Decode(const std::string& text) {
  std::vector<char32_t> codes;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Sequence sequence = DecodeUtf8(text, i);
    codes.push_back(sequence.code.value_or(kNotACharacter));
    i += sequence.length;
  }
  return codes;
}

// Space, tab, line feed, vertical tab, form feed and carriage return, which number parsing
// skips around a number as the C library's does (more than the connection strings' blanks).
bool IsAsciiWhiteSpace(char32_t c) {
  return c == U' ' || (c >= U'\t' && c <= U'\r');
}
bool IsDigit(char32_t c) {
  return c >= U'0' && c <= U'9';
}

#ifndef _WIN32
// A separator as the C library or Windows gives it: its first character, or none.
char32_t FirstCharacter(const std::string& text) {
  if (text.empty()) return U'\0';
  const char32_t code = Decode(text).front();
  return code == kNotACharacter ? static_cast<unsigned char>(text.front()) : code;
}
#endif

}  // namespace

NumberLocale NumberLocale::FromUser() {
  NumberLocale locale;
#ifdef _WIN32
  wchar_t decimal[8] = {};
  wchar_t thousands[8] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, 8) > 1) {
    locale.decimalSeparator = static_cast<char32_t>(decimal[0]);
  }
  locale.thousandsSeparator =
      GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, thousands, 8) > 1
          ? static_cast<char32_t>(thousands[0])
          : U'\0';
#else
  // The environment's LC_NUMERIC, read without touching the program's global locale.
  locale_t user = ::newlocale(LC_NUMERIC_MASK, "", nullptr);
  if (user == nullptr) user = ::newlocale(LC_NUMERIC_MASK, "C", nullptr);
  if (user == nullptr) return locale;
  const char32_t decimal = FirstCharacter(::nl_langinfo_l(RADIXCHAR, user));
  locale.decimalSeparator = decimal == U'\0' ? U'.' : decimal;
  locale.thousandsSeparator = FirstCharacter(::nl_langinfo_l(THOUSEP, user));
  ::freelocale(user);
#endif
  return locale;
}

std::optional<double> ParseLocaleNumber(const std::string& text, const NumberLocale& locale) {
  const std::vector<char32_t> codes = Decode(text);
  const char32_t thousands =
      locale.thousandsSeparator == locale.decimalSeparator ? U'\0' : locale.thousandsSeparator;
  std::size_t i = 0;
  const auto at = [&](std::size_t k) { return k < codes.size() ? codes[k] : U'\0'; };
  while (i < codes.size() && IsAsciiWhiteSpace(codes[i])) ++i;

  std::string plain;  // the number in the C notation that from_chars reads
  if (at(i) == U'+' || at(i) == U'-') plain += static_cast<char>(codes[i++]);
  bool anyDigit = false;
  // Decimal magnitude of the first significant digit, to tell overflow from underflow.
  long magnitude = 0;
  bool significant = false;
  for (;; ++i) {
    const char32_t c = at(i);
    if (IsDigit(c)) {
      plain += static_cast<char>(c);
      anyDigit = true;
      significant = significant || c != U'0';
      if (significant) ++magnitude;
    } else if (thousands != U'\0' && c == thousands && anyDigit && IsDigit(at(i + 1))) {
      continue;
    } else {
      break;
    }
  }
  if (at(i) == locale.decimalSeparator) {
    plain += '.';
    for (++i; IsDigit(at(i)); ++i) {
      plain += static_cast<char>(at(i));
      anyDigit = true;
      if (!significant && at(i) == U'0') --magnitude;
      significant = significant || at(i) != U'0';
    }
  }
  if (!anyDigit) return std::nullopt;
  if (at(i) == U'e' || at(i) == U'E') {
    std::size_t k = i + 1;
    long exponent = 0;
    bool negative = false;
    if (at(k) == U'+' || at(k) == U'-') negative = at(k++) == U'-';
    if (!IsDigit(at(k))) return std::nullopt;
    plain += 'e';
    if (negative) plain += '-';
    for (; IsDigit(at(k)); ++k) {
      plain += static_cast<char>(at(k));
      if (exponent < 100000000) exponent = exponent * 10 + static_cast<long>(at(k) - U'0');
    }
    magnitude += negative ? -exponent : exponent;
    i = k;
  }
  while (i < codes.size() && IsAsciiWhiteSpace(codes[i])) ++i;
  if (i != codes.size()) return std::nullopt;

  double value = 0;
  const char* first = plain.data();
  if (*first == '+') ++first;
  const auto [end, error] = std::from_chars(first, plain.data() + plain.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Too large for a double is not a number, as the platform's test has it; too small is 0.
    if (!significant || magnitude <= 0) return 0.0;
    return std::nullopt;
  }
  if (error != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
  return value;
}

}  // namespace torvane::settings
