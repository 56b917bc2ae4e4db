#pragma once

#include <optional>
#include <string>

namespace torvane::settings {

// The user's number notation, as the numeric test and the number conversion of the
// settings routines need it.
struct NumberLocale {
  char32_t decimalSeparator = U'.';
  char32_t thousandsSeparator = U',';  // U'\0' when the locale groups no digits

  // The separators of the user's locale (LC_NUMERIC of the environment, or the
  // platform's user default).
  static NumberLocale FromUser();
};

// The locale-aware numeric test: blanks around (space, tab, line breaks), a sign, digits with
// thousands separators (each between two digits of the integer part), one decimal separator,
// an exponent ("e" or "E", a sign, digits). Returns the number when the text is one; a number
// too large for a double is not one, as the platform's test has it.
std::optional<double> ParseLocaleNumber(const std::string& text, const NumberLocale& locale);

}  // namespace torvane::settings
