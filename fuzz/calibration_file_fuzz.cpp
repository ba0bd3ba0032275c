// Fuzz target for the calibration file reader: the first byte picks the
// number separators, the rest is the file. An accepted file's points must be
// what the rest of the editor relies on (ascending, finite, with a magnitude
// and a line of their own), a refusal must say why, and the points must lay
// onto the grid at every rate without a value that is not finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "files/calibration_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/separators.h"
#include "model/editor_state.h"
#include "model/interpolation.h"
#include "model/units.h"

namespace trimscribe::fuzz {
namespace {

int LineCount(std::string_view text) {
  int lines = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
      ++lines;
  }
  return lines;
}

void CheckAccepted(const CalibrationFile& file, std::string_view text) {
  FUZZ_CHECK(!file.Points.empty());
  FUZZ_CHECK(file.SkippedLines >= 0 && file.ZeroFrequencyLines >= 0);
  const int lines = LineCount(text);
  const CalibrationPoint* previous = nullptr;
  for (const CalibrationPoint& point : file.Points) {
    FUZZ_CHECK(point.Line >= 1 && point.Line <= lines);
    FUZZ_CHECK(std::isfinite(point.Frequency) && point.Frequency > 0);
    FUZZ_CHECK(std::isfinite(point.Level) && std::isfinite(point.Phase));
    const double magnitude = MagnitudeFromDb(point.Level);
    FUZZ_CHECK(std::isfinite(magnitude) && magnitude > 0);
    if (previous != nullptr) {
      FUZZ_CHECK(point.Frequency > previous->Frequency);
      FUZZ_CHECK(point.Line > previous->Line);
    }
    previous = &point;
  }
  FUZZ_CHECK(file.Curve().size() == file.Points.size());
  if (file.Columns) {
    FUZZ_CHECK(file.Columns->Frequency >= 0 && file.Columns->Level >= 0);
    FUZZ_CHECK(file.Columns->Frequency != file.Columns->Level);
  }
  for (const std::int32_t rate : kSampleRates) {
    for (const bool invert : {false, true}) {
      for (const GraphPoint& point : CurveOnGrid(file.Curve(), rate, invert)) {
        FUZZ_CHECK(std::isfinite(point.Frequency) && std::isfinite(point.Magnitude));
        FUZZ_CHECK(std::isfinite(point.Phase));
      }
    }
  }
}

}  // namespace
}  // namespace trimscribe::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trimscribe;
  if (size == 0)
    return 0;
  const NumberSeparators& separators = fuzz::SeparatorsFor(data[0]);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto parsed = ParseCalibrationFile(text, separators);
  if (const auto* refusal = std::get_if<Refusal>(&parsed)) {
    FUZZ_CHECK(!refusal->Message.empty());
    if (refusal->Line)
      FUZZ_CHECK(*refusal->Line >= 1 && *refusal->Line <= fuzz::LineCount(text));
    return 0;
  }
  fuzz::CheckAccepted(std::get<CalibrationFile>(parsed), text);
  return 0;
}
