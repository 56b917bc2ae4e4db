#include "app/WindowModuleLoader.h"

#include <dlfcn.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/ApplicationName.h"
#include "common/Failure.h"

namespace torvane::app {

namespace {

// The dynamic loader reports a failure by text only (dlerror), so its failures carry no number.
constexpr std::int32_t kNoErrorNumber = 0;

[[noreturn]] void Fail(const std::string& what) {
  const char* reason = dlerror();
  throw Failure(kNoErrorNumber,
                what + (reason != nullptr ? std::string(": ") + reason : std::string()),
                TORVANE_WINDOW_MODULE);
}

}  // namespace

WindowModule& LoadWindowModule() {
  // By its full path from the program's own folder: a bare name would be searched through
  // LD_LIBRARY_PATH first, and the sanitizers' dlopen hides the program's RUNPATH. The module
  // stays loaded until the process ends.
  const std::filesystem::path program = ExecutablePath();
  if (program.empty()) throw Failure(kNoErrorNumber, "/proc/self/exe", TORVANE_WINDOW_MODULE);
  const std::string path = (program.parent_path() / TORVANE_WINDOW_MODULE).string();
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) Fail("dlopen");
  auto entry = reinterpret_cast<WindowModuleEntry>(dlsym(module, kWindowModuleEntry));
  if (entry == nullptr) Fail(std::string("dlsym ") + kWindowModuleEntry);
  return entry();
}

}  // namespace torvane::app
