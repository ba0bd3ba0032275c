// The exports' check of each grid point.
#include "files/curve_check.h"

#include <charconv>
#include <cmath>
#include <string>

#include "files/command_error.h"

namespace trimscribe {

void RequireWritablePoint(int slot, double frequency, double level, double phase) {
  if (std::isfinite(frequency) && std::isfinite(level) && std::isfinite(phase))
    return;
  char where[64];
  const auto end = std::to_chars(where, where + sizeof where, frequency).ptr;
  throw CommandError("The curve has no valid level or phase at grid point " + std::to_string(slot) +
                     " (" + std::string(where, end) + " Hz); nothing was written.");
}

}  // namespace trimscribe
