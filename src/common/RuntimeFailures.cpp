/*
 * Builds the overflow failure, taking its source from the running executable each time.
 */
#include "common/RuntimeFailures.h"

#include "common/ApplicationName.h"

namespace torvane {

Failure OverflowFailure() {
  return Failure(kOverflowNumber, "Desbordamiento", ApplicationName());
}

}  // namespace torvane
