#pragma once

#include <clocale>
#include <string>

namespace torvane::support {

// The locale whose letter case is not ASCII's: "I" lowers to a dotless "ı" and "i" uppers to
// "İ". scripts/install-deps creates it.
inline constexpr const char* kTurkishLocale = "tr_TR.UTF-8";

// This process's C locale set to Turkish for the life of the object, then the previous one
// again. loaded() is false when the machine has no Turkish locale.
class TurkishLocale {
 public:
  TurkishLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
    // Windows names it differently.
    loaded_ = std::setlocale(LC_ALL, kTurkishLocale) != nullptr ||
              std::setlocale(LC_ALL, "Turkish_Turkey.1254") != nullptr;
  }
  ~TurkishLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
  TurkishLocale(const TurkishLocale&) = delete;
  TurkishLocale& operator=(const TurkishLocale&) = delete;

  bool loaded() const { return loaded_; }

 private:
  std::string previous_;
  bool loaded_ = false;
};

}  // namespace torvane::support
