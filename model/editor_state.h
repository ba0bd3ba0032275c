// The editing state of one window: the correction graph, the connection list,
// the cursor and the chart settings, as plain data that the model operations
// work on.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace trimscribe {

// One point of the curve: frequency in Hz, magnitude as a linear factor
// (1.0 is 0 dB), phase in radians. The same 24 bytes are a record in every
// binary file.
struct GraphPoint {
  double Frequency = 0;
  double Magnitude = 0;
  double Phase = 0;

  friend bool operator==(const GraphPoint&, const GraphPoint&) = default;
};
static_assert(sizeof(GraphPoint) == 24, "GraphPoint must be three packed doubles");

inline constexpr int kGraphSlots = 330;
inline constexpr int kGridPoints = 309;  // slots 0..308 after NewGraph
inline constexpr int kLastGridSlot = kGridPoints - 1;
inline constexpr int kMaxConnections = 320;
inline constexpr int kStartCursorSlot = 150;

// The sample rates the analyzer measures at; the window starts at the last.
inline constexpr std::array<std::int32_t, 3> kSampleRates = {24000, 44100, 48000};
inline constexpr std::int32_t kStartSampleRate = 48000;

inline constexpr bool IsSampleRate(double rate) {
  for (const std::int32_t valid : kSampleRates) {
    if (rate == valid)
      return true;
  }
  return false;
}

// The chart's vertical ranges, dB above and below its centre line, in menu
// order; the window starts at kStartVerticalRange.
inline constexpr std::array<std::int32_t, 5> kVerticalRanges = {2, 5, 10, 20, 40};
inline constexpr std::int32_t kStartVerticalRange = 5;

// 330 slots; the points before the EndMarker are the curve.
struct CorrectionGraph {
  std::array<GraphPoint, kGraphSlots> Slots;

  GraphPoint& operator[](int slot) { return Slots[static_cast<std::size_t>(slot)]; }
  const GraphPoint& operator[](int slot) const { return Slots[static_cast<std::size_t>(slot)]; }
};
static_assert(sizeof(CorrectionGraph) == 7920);

// Connection points in slots 1..Count (1-based, there is no slot 0),
// ascending by frequency; slot 1 and slot Count are the end points.
struct ConnectionList {
  std::array<GraphPoint, kMaxConnections> Points{};
  std::int32_t Count = 0;
  std::int32_t Current = 0;

  GraphPoint& operator[](int index) { return Points[static_cast<std::size_t>(index - 1)]; }
  const GraphPoint& operator[](int index) const {
    return Points[static_cast<std::size_t>(index - 1)];
  }
};

struct ChartScales {
  double PixelsPerLnHz = 0;
  double PixelsPerDb = 0;
};

// Colour words in the form 0x00BBGGRR, indexed by ColorSlot; the slots after
// the cursor line's are read and kept but not drawn with.
using DisplayColors = std::array<std::uint32_t, 15>;

enum ColorSlot : std::size_t {
  kBackgroundColor = 0,
  kMagnitudeColor = 1,
  kGridColor = 2,
  kLabelColor = 3,
  kPhaseColor = 4,
  kCursorColor = 5,
};

inline constexpr DisplayColors kDefaultColors = {0x000000, 0x00FFFF, 0x808080,
                                                 0x0000FF, 0x00FF00, 0xFFFFFF};

struct RulerScale {
  double LowFrequency = 0;
  double MmPerLnHz = 0;
  double MmPerDb = 0;
  double MmPerDegree = 0;
};

// The sensitivity a calibration file states for its microphone. It travels
// with the curve read from that file, is shown and exported, never applied.
struct MicSensitivity {
  // dB; re 1 V/Pa when Written is set. "Sens Factor" and "*1000Hz" lines give
  // dB with no stated reference.
  double Level = 0;
  std::optional<double> Frequency;  // Hz, when the file names one
  // Value and unit as the file wrote them ("11.84 mV/Pa"); empty for the
  // forms without a unit.
  std::string Written;

  friend bool operator==(const MicSensitivity&, const MicSensitivity&) = default;
};

struct EditorState {
  std::int32_t SampleRate = 0;
  ChartScales Scales;
  DisplayColors Colors{};
  // Owned by the window (a zero-filled memory block); never null once the
  // window has been created successfully.
  CorrectionGraph* Graph = nullptr;
  bool GraphReady = false;
  int Cursor = 0;
  std::string FileName;
  ConnectionList Connections;
  bool Dirty = false;
  RulerScale Ruler;
  std::int32_t VerticalRangeDb = kStartVerticalRange;
  std::int32_t GridStepDb = 1;
  // Set by the calibration import; a fresh or loaded curve has none.
  std::optional<MicSensitivity> Sensitivity;
};

}  // namespace trimscribe
