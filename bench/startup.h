// One start-up of the main window, shared by the start-up benchmark and the
// cold measurement the benchmark program makes before anything else runs.
#pragma once

#include <chrono>
#include <optional>

namespace trimscribe::bench {

// Builds, shows and destroys a main window; the time from the start of its
// construction to the chart's first paint, or nothing when it never came.
std::optional<std::chrono::nanoseconds> StartUpOnce();

}  // namespace trimscribe::bench
