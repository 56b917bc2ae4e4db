#pragma once

#include "settings/NumberLocale.h"
#include "settings/UserSettings.h"
#include "settings/modRegistro.h"
#include "support/FixedClock.h"
#include "support/MemoryRegistry.h"
#include "support/ScriptedConnection.h"

namespace torvane::support {

// What the form's handlers reach outside it, in memory: the registry with the stores over it,
// scripted connections and a fixed clock.
struct MemoryServices {
  MemoryRegistry memory;
  settings::NumberLocale locale;
  settings::modRegistro registro{memory, locale};
  settings::UserSettings userSettings{memory};
  ScriptedConnectionFactory connections;
  FixedClock clock;
};

}  // namespace torvane::support
