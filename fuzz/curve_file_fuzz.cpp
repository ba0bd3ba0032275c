// Fuzz target for the curve-file reader the curve tools and overlays use: the
// first byte picks the file's kind by its name (metafile, smooth response,
// analyzer correction or text) and the number separators, the rest is the
// file. An accepted file's points are what the tools rely on (at least one,
// ascending, within a curve's bounds) and lay onto the grid at every rate as
// finite values; a refusal says why.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <variant>

#include "files/curve_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/separators.h"
#include "model/curve_tools.h"
#include "model/value_range.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trimscribe;
  if (size == 0)
    return 0;
  static constexpr std::array<const char*, 5> kNames = {"curve.MCM", "curve.KMR", "curve.KMC",
                                                        "curve.txt", "curve.frd"};
  const char* name = kNames[data[0] % kNames.size()];
  const NumberSeparators& separators = fuzz::SeparatorsFor(data[0] / kNames.size());
  const Bytes bytes(data + 1, data + size);
  const auto parsed = ParseCurveFile(name, bytes, separators);
  if (const auto* refusal = std::get_if<Refusal>(&parsed)) {
    FUZZ_CHECK(!refusal->Message.empty());
    return 0;
  }
  const CurveFile& file = std::get<CurveFile>(parsed);
  FUZZ_CHECK(!file.Points.empty());
  FUZZ_CHECK(!FirstFault(file.Points).has_value());
  for (const std::int32_t rate : kSampleRates) {
    for (const bool invert : {false, true}) {
      for (const GraphPoint& point : LayOnGrid(file.Points, rate, invert)) {
        FUZZ_CHECK(std::isfinite(point.Frequency) && std::isfinite(point.Magnitude));
        FUZZ_CHECK(point.Magnitude > 0 && std::isfinite(point.Phase));
      }
    }
  }
  return 0;
}
