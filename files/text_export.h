// The curve as plain text for other tools: "*" comment lines (what the file
// holds, sample rate, date, the microphone's sensitivity when the curve came
// from a calibration file that stated one, column names), then one "frequency level phase" line per
// grid point below half the sample rate, in Hz, dB and degrees, blank-separated with "." as the
// decimal point whatever the user's locale. The calibration import reads it back to the same curve.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "files/record_codec.h"
#include "model/editor_state.h"

namespace trimscribe {

inline constexpr std::string_view kTextExportColumns = "Freq(Hz) Level(dB) Phase(degrees)";

// The whole file; `date` is written as given. A grid point with no level (a
// magnitude of 0 or below, only from an odd file) or a value that is not a
// number throws CommandError naming it, so no file is written that would not
// read back.
Bytes BuildTextExport(const CorrectionGraph& graph, std::int32_t sampleRate, std::string_view date,
                      const std::optional<MicSensitivity>& sensitivity = std::nullopt);

}  // namespace trimscribe
