#pragma once

#include <optional>
#include <string>

namespace torvane::settings {

// The user's number notation, as the numeric test and the number conversion of the
// settings routines need it.
struct NumberLocale {
  char32_t decimalSeparator = U'.';
  char32_t thousandsSeparator = U',';

  // The separators of the user's locale (LC_NUMERIC of the environment, or the
  // platform's user default).
  static NumberLocale FromUser();
};

// The locale-aware numeric test: blanks around, a sign, digits with thousands separators,
// one decimal separator, an exponent. Returns the number when the text is one.
std::optional<double> ParseLocaleNumber(const std::string& text, const NumberLocale& locale);

}  // namespace torvane::settings
