#include "app/WindowModuleLoader.h"

#include <dlfcn.h>

#include <string>

#include "common/Failure.h"

namespace torvane::app {

namespace {

[[noreturn]] void Fail(const std::string& what) {
  const char* reason = dlerror();
  throw Failure(0, what + (reason != nullptr ? std::string(": ") + reason : std::string()),
                TORVANE_WINDOW_MODULE);
}

}  // namespace

WindowModule& LoadWindowModule() {
  // Found through the program's RUNPATH, which names its private library folder; the module
  // stays loaded until the process ends.
  void* module = dlopen(TORVANE_WINDOW_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) Fail("dlopen");
  auto entry = reinterpret_cast<WindowModuleEntry>(dlsym(module, kWindowModuleEntry));
  if (entry == nullptr) Fail(std::string("dlsym ") + kWindowModuleEntry);
  return entry();
}

}  // namespace torvane::app
