// The analyzer's correction file (.KMC): record 0 holds the sample rate three
// times, then one record per graph slot up to and including the end marker
// with the level in dB in place of the magnitude.
#pragma once

#include "files/record_codec.h"
#include "model/editor_state.h"

namespace trimscribe {

// A grid point whose frequency, level or phase is not a finite number throws
// CommandError naming it; a magnitude of 0 or below is written as 0 dB.
Bytes BuildAnalyzerExport(const EditorState& state);

}  // namespace trimscribe
