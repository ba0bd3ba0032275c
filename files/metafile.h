// The correction metafile (.MCM), also the reader of the analyzer's smooth
// response files (.KMR): record 0 (slot 0 frequency, rate, 2.0), record 1
// (negative layout mark, magnitude reference, 0.0), the graph up to and
// including its end marker, and an optional tail of two ruler records and the
// connection points.
//
// Reading is split in two because the window switches the sample rate between
// the two steps and the graph is read with the rate then in force. Neither
// step touches the editor state; a file too short for what it promises throws
// CommandError with the end-of-file text before anything is returned.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "files/record_codec.h"
#include "files/refusal.h"
#include "model/editor_state.h"

namespace trimscribe {

// The six ruler values in file order: "Min FQ (Hz)", "Max FQ (Hz)", the
// frequency pair's "Delta (mm)", "Max Amp (dB)", "Min Amp (dB)", the level
// pair's "Delta (mm)".
using RulerValues = std::array<double, 6>;

inline constexpr const char* kOldLayoutText = "Invalid File (old KVO File?)";
inline constexpr const char* kBadReferenceText =
    "Invalid File (magnitude reference must be above 0)";
inline constexpr const char* kInfiniteReferenceText =
    "Invalid File (magnitude reference must be finite)";

// The whole file for the state's graph, ruler values and connection list.
Bytes BuildMetafile(const EditorState& state, const RulerValues& ruler);

// Step one: record 0's rate, rounded to an integer with its sign dropped, when
// it is 24000, 44100 or 48000; otherwise the refusal naming it.
std::variant<std::int32_t, Refusal> ReadMetafileRate(std::span<const std::uint8_t> bytes);

struct MetafileTail {
  RulerValues Ruler{};
  // At most 320 points, as stored: not sorted, snapped or checked.
  std::vector<GraphPoint> Connections;
};

struct MetafileContent {
  // Slots 0 up to and including the end marker, magnitudes already divided by
  // the file's magnitude reference.
  std::vector<GraphPoint> Graph;
  // Absent when the file ends right after its end marker.
  std::optional<MetafileTail> Tail;
};

// Step two: everything after record 0, read with the rate in force.
std::variant<MetafileContent, Refusal> ParseMetafile(std::span<const std::uint8_t> bytes,
                                                     std::int32_t sampleRate);

}  // namespace trimscribe
