#pragma once

#include "app/WindowModule.h"

namespace torvane::app {

// Loads the window module from the program's private library folder, once; raises a Failure
// when it cannot be loaded.
WindowModule& LoadWindowModule();

}  // namespace torvane::app
