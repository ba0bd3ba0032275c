// The digitizer's refusals as the user reads them, worded once for the window
// and the batch tool: each names the chart image it is about.
#pragma once

#include <string>

#include "digitize/pipeline.h"

namespace trimscribe {

// "chart.png: message", or the message as it is when it names the image
// already (the image loader's do).
std::string AboutImage(const std::string& path, const std::string& message);

// "The trace covers only 478–765 Hz of 20–20,000 Hz": the start of the
// refusal or question about a trace over too little of the plot.
std::string PartialTraceText(const FoundCurve& curve, const DigitizeResult& result);

// Memory ran out while the image was read or traced; nothing was kept.
inline constexpr const char* kOutOfMemory =
    "not enough memory to read and trace the image; nothing was written.";

// What the window asks for before it can trace.
inline constexpr const char* kReferencesFirst =
    "Click three reference points on the chart and type their values first.";
inline constexpr const char* kNoTrace = "There is no trace to apply: click the curve first.";
inline constexpr const char* kColorFormat =
    "Curve colour: type six hexadecimal digits RRGGBB, for example 1E46C8.";

}  // namespace trimscribe
