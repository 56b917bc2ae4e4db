/*
 * Copies the description into the exception's what() text before moving it into its own member.
 */
#include "common/Failure.h"

#include <utility>

namespace torvane {

Failure::Failure(std::int32_t number, std::string description, std::string source)
    : std::runtime_error(description),
      number_(number),
      description_(std::move(description)),
      source_(std::move(source)) {}

}  // namespace torvane
