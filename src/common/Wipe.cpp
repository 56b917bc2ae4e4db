#include "common/Wipe.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <string.h>
#endif

namespace torvane {

namespace {

// Zeroing that the compiler may not drop as a store to memory about to be freed.
void WipeBytes(void* bytes, std::size_t count) noexcept {
#ifdef _WIN32
  SecureZeroMemory(bytes, count);
#else
  explicit_bzero(bytes, count);
#endif
}

template <typename Text>
void WipeText(Text& text) noexcept {
  // Within its capacity the text keeps its buffer, so what is zeroed is the block it owns.
  text.resize(text.capacity());
  WipeBytes(text.data(), text.size() * sizeof(typename Text::value_type));
  text.clear();
}

}  // namespace

void Wipe(std::string& text) noexcept {
  WipeText(text);
}

void Wipe(std::u16string& text) noexcept {
  WipeText(text);
}

}  // namespace torvane
