#pragma once

#include <cstdint>

#include "common/Failure.h"

namespace torvane {

// The error that the Basic runtime raised by itself, with its number and its Spanish text;
// its source is the application name, so a renamed copy names itself.
inline constexpr std::int32_t kOverflowNumber = 6;
// A position outside a collection ("subscript out of range").
inline constexpr std::int32_t kSubscriptOutOfRangeNumber = 9;

// A number too large for the integer that must hold it.
Failure OverflowFailure();

}  // namespace torvane
