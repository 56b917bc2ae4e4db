#include "settings/RegistryNames.h"

namespace torvane::settings {

namespace {

constexpr unsigned char kLatin1Lead = 0xC3;
constexpr unsigned char kLatinExtendedLead = 0xC5;

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

bool HasControlCharacter(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

}  // namespace

// Folds to upper case, as the registry does, the letters of the Western European ANSI code
// page (ASCII, Latin-1 and the few Latin Extended-A letters of code page 1252). The folding is
// fixed rather than taken from the C library's locale, so that processes running under
// different locales agree on which names are the same.
std::string FoldName(std::string_view name) {
  std::string folded(name);
  for (std::size_t i = 0; i < folded.size(); ++i) {
    const auto byte = static_cast<unsigned char>(folded[i]);
    if (byte >= 'a' && byte <= 'z') {
      folded[i] = static_cast<char>(byte - 0x20);
      continue;
    }
    if (i + 1 >= folded.size()) continue;
    const auto next = static_cast<unsigned char>(folded[i + 1]);
    if (!IsContinuation(next)) continue;
    if (byte == kLatin1Lead && next >= 0xA0 && next <= 0xBE && next != 0xB7) {
      folded[i + 1] = static_cast<char>(next - 0x20);
    } else if (byte == kLatin1Lead && next == 0xBF) {
      folded[i] = static_cast<char>(kLatinExtendedLead);
      folded[i + 1] = static_cast<char>(0xB8);
    } else if (byte == kLatinExtendedLead && (next == 0xA1 || next == 0x93 || next == 0xBE)) {
      folded[i + 1] = static_cast<char>(next - 1);
    }
    ++i;
  }
  return folded;
}

std::optional<std::vector<std::string>> SplitKeyPath(std::string_view path) {
  std::vector<std::string> parts;
  if (path.empty()) return parts;
  if (path.size() > 1 && path.back() == '\\') path.remove_suffix(1);
  if (HasControlCharacter(path)) return std::nullopt;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find('\\', start);
    const std::string_view part =
        path.substr(start, end == std::string_view::npos ? path.npos : end - start);
    if (part.empty()) return std::nullopt;
    parts.emplace_back(part);
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

bool IsStorableValueName(std::string_view name) {
  return !HasControlCharacter(name);
}

}  // namespace torvane::settings
