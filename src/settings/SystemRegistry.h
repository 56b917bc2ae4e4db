#pragma once

#include <functional>
#include <memory>
#include <string>

#include "settings/RegistryApi.h"

namespace torvane::settings {

// The platform's registry: the Windows registry on Windows, the hive files elsewhere (at the
// locations HiveLocations.h gives, read from the environment when this is called), which tell
// `notice` a sentence for the operator when a hive file is not read.
std::unique_ptr<RegistryApi> CreateSystemRegistry(
    const std::function<void(const std::string&)>& notice);

}  // namespace torvane::settings
