/*
 * Prints a shown message for GoogleTest's failure output, with the icon as its number.
 */
#include "support/RecordingWindowHost.h"

namespace torvane::support {

void PrintTo(const ShownMessage& message, std::ostream* out) {
  *out << "{text \"" << message.text << "\", icon " << static_cast<int>(message.icon)
       << ", title \"" << message.title << "\"}";
}

}  // namespace torvane::support
