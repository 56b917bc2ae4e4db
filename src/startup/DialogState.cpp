#include "startup/DialogState.h"

#include "common/Failure.h"

namespace torvane::startup {

namespace {

// "Invalid property value", the error a drop-down list raises for a text that is no item.
constexpr std::int32_t kInvalidPropertyValue = 380;

}  // namespace

int ProviderEntryIndex(const std::string& description) {
  for (std::size_t i = 0; i < kProviderEntries.size(); ++i) {
    if (description == kProviderEntries[i]) return static_cast<int>(i);
  }
  throw Failure(kInvalidPropertyValue, "El valor de la propiedad no es v\u00e1lido",
                "frmConexionBaseDeDatos");
}

}  // namespace torvane::startup
