// The check every export makes before it writes a grid point: a value that is
// not a finite number must never reach a file another program reads.
#pragma once

namespace trimscribe {

// Throws CommandError naming the grid point when its frequency, level or
// phase, as it is about to be written, is not a finite number.
void RequireWritablePoint(int slot, double frequency, double level, double phase);

}  // namespace trimscribe
