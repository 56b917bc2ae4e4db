#pragma once

// Shared by the resource script and the code, so plain preprocessor only.
#define TORVANE_ICON_RESOURCE 1
