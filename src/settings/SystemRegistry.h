#pragma once

#include <memory>

#include "settings/RegistryApi.h"

namespace torvane::settings {

// The platform's registry: the Windows registry on Windows, the hive files elsewhere (at the
// locations HiveLocations.h gives, read from the environment when this is called).
std::unique_ptr<RegistryApi> CreateSystemRegistry();

}  // namespace torvane::settings
