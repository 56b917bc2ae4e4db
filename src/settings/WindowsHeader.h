#pragma once

// windows.h for code that also uses RegistryApi: windows.h maps these names to their A or W
// forms, which would rename the members that carry the same names.
#include <windows.h>
#undef RegOpenKey
#undef RegQueryValueEx
#undef RegCreateKey
#undef RegSetValueEx
