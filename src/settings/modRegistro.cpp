/*
 * Tests for, reads, writes and creates registry entries, choosing a number or a string by what the
 * text looks like. Each routine presets a handle to 0, ties a closer to it, then opens or creates
 * the key and works through that handle. Result codes are not passed on: a refused read comes back
 * as false or empty text, a refused write goes unreported, and numbers or texts out of range
 * throw.
 */
#include "settings/modRegistro.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "common/Failure.h"

namespace torvane::settings {

namespace {

// Text positions in these routines are signed 16-bit numbers.
constexpr std::size_t kLargestPosition = 32767;

// Every routine closes its handle on the way out, a failure included; a handle that is still
// 0 is closed too, as the routines' steps have it, and the refusal is of no interest.
class KeyCloser {
 public:
  KeyCloser(RegistryApi& registry, const RegistryHandle& handle)
      : registry_(registry), handle_(handle) {}
  KeyCloser(const KeyCloser&) = delete;
  KeyCloser& operator=(const KeyCloser&) = delete;
  ~KeyCloser() { registry_.RegCloseKey(handle_); }

 private:
  RegistryApi& registry_;
  // A reference, because the closer is built before the open fills the handle in; a copy would
  // still be 0 at the end. The handle must be declared first so that it outlives the closer.
  const RegistryHandle& handle_;
};

bool IsNumeric(const std::string& value, const NumberLocale& locale) {
  if (!ParseLocaleNumber(value, locale)) return false;
  const std::size_t first = value.find('.');
  const std::size_t from = first == std::string::npos ? 0 : first + 1;
  return value.find('.', from) == std::string::npos;
}

std::int32_t ToInt32HalvesToEven(double number) {
  double whole = std::floor(number);
  const double rest = number - whole;
  // The floor makes the rest non-negative for either sign: 2.5 gives 2, 3.5 gives 4, and -2.5
  // starts from -3, which is odd, and gives -2.
  if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  // Checked after rounding, since 2147483647.5 rounds up out of range. The negated form also
  // catches NaN, for which both comparisons are false.
  if (!(whole >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
        whole <= static_cast<double>(std::numeric_limits<std::int32_t>::max()))) {
    throw OverflowFailure();
  }
  return static_cast<std::int32_t>(whole);
}

std::string TrimSpaces(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::size_t CharactersBefore(const std::vector<std::uint8_t>& bytes, std::size_t end) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < end; ++i) {
    // UTF-8 continuation bytes are skipped, so C3 B3 counts as one character.
    if ((bytes[i] & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace

std::string ToText(const RegistryValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return std::to_string(std::get<std::int32_t>(value));
}

modRegistro::modRegistro(RegistryApi& registry, const NumberLocale& locale)
    : registry_(registry), locale_(locale) {}

bool modRegistro::ExisteClave(RegistryHandle root, const std::string& path) const {
  RegistryHandle handle = 0;
  const KeyCloser closer(registry_, handle);
  registry_.RegOpenKey(root, path, &handle);
  return handle != 0;
}

RegistryValue modRegistro::LeerValor(RegistryHandle root, const std::string& path,
                                     const std::string& name) const {
  RegistryHandle handle = 0;
  const KeyCloser closer(registry_, handle);
  registry_.RegOpenKey(root, path, &handle);
  if (handle == 0) return std::string();

  std::uint32_t type = 0;
  std::uint32_t size = 0;
  // The result can be ignored: a missing value leaves the type at 0, which matches neither branch
  // below and ends in empty text.
  registry_.RegQueryValueEx(handle, name, &type, nullptr, &size);

  if (type == kRegSz) {
    std::vector<std::uint8_t> buffer(size);
    std::uint32_t filled = size;
    if (registry_.RegQueryValueEx(handle, name, &type, buffer.data(), &filled) != kErrorSuccess) {
      return std::string();
    }
    // The smaller of the two sizes keeps the resize from ever growing the buffer with bytes that
    // were not read.
    buffer.resize(std::min(filled, size));
    std::size_t end = 0;
    while (end < buffer.size() && buffer[end] != 0) ++end;
    // The terminator's position counts from 1: 32766 characters put it at 32767, which passes, and
    // one more throws. Text without a terminator is returned whole, unchecked.
    if (end < buffer.size() && CharactersBefore(buffer, end) + 1 > kLargestPosition) {
      throw OverflowFailure();
    }
    return std::string(buffer.begin(), buffer.begin() + static_cast<long>(end));
  }
  if (type == kRegDword) {
    std::uint8_t bytes[4] = {};
    std::uint32_t filled = sizeof bytes;
    if (registry_.RegQueryValueEx(handle, name, &type, bytes, &filled) != kErrorSuccess) {
      return std::string();
    }
    // The bytes are least significant first whatever the machine's own order: 01 02 00 00 gives
    // 513, and FF FF FF FF becomes -1 as a signed number.
    const std::uint32_t number =
        static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
        static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    return static_cast<std::int32_t>(number);
  }
  return std::string();
}

void modRegistro::EscribirValor(RegistryHandle root, const std::string& path,
                                const std::string& name, const std::string& value) const {
  const bool numeric = IsNumeric(value, locale_);
  RegistryHandle handle = 0;
  const KeyCloser closer(registry_, handle);
  registry_.RegCreateKey(root, path, &handle);

  if (numeric) {
    // The parse can be dereferenced because the numeric test already succeeded on the same text
    // and locale. An overflow here leaves the key created but the value untouched.
    const auto number =
        static_cast<std::uint32_t>(ToInt32HalvesToEven(*ParseLocaleNumber(value, locale_)));
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
        static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)};
    registry_.RegSetValueEx(handle, name, kRegDword, bytes, sizeof bytes);
    return;
  }
  // Only spaces at the ends go, not tabs; a value of nothing but spaces is stored as a lone
  // terminator.
  const std::string text = TrimSpaces(value);
  std::vector<std::uint8_t> data(text.begin(), text.end());
  data.push_back(0);
  registry_.RegSetValueEx(handle, name, kRegSz, data.data(),
                          static_cast<std::uint32_t>(data.size()));
}

void modRegistro::CrearClave(RegistryHandle root, const std::string& path) const {
  RegistryHandle handle = 0;
  const KeyCloser closer(registry_, handle);
  // An existing key is simply opened and keeps its contents. A caller that needs to know the
  // outcome can ask ExisteClave afterwards.
  registry_.RegCreateKey(root, path, &handle);
}

}  // namespace torvane::settings
