/*
 * Turns the bytes of a file into a curve, choosing the parser by the name's extension. Both binary
 * kinds are decoded into GraphPoints and pass through FromGraphPoints, which converts units and
 * checks each point; text goes through ParseCalibrationFile and then FitToGrid. Each step hands
 * back either its result or a Refusal, and the first Refusal ends the parse and is returned as it
 * stands.
 */
#include "files/curve_file.h"

#include <cmath>

#include "files/command_error.h"
#include "files/file_io.h"
#include "model/grid.h"
#include "model/units.h"
#include "model/value_range.h"

namespace trimscribe {

namespace {

// Binary curves hold their points in slot order up to the end marker; each
// must have a level and come after the one before it.
std::variant<CurveFile, Refusal> FromGraphPoints(CurveFileKind kind,
                                                 const std::vector<GraphPoint>& points,
                                                 double halfRate, bool levelInDb) {
  CurveFile curve{kind, {}};
  for (std::size_t i = 0; i < points.size(); ++i) {
    const GraphPoint& point = points[i];
    // Tested before the checks below, so the end marker and whatever follows it are dropped
    // unchecked. With an analyzer file at 48000 Hz, reading stops at the first point at 24000 Hz
    // or above.
    if (point.Frequency >= halfRate)
      break;
    const double level = levelInDb ? point.Magnitude : DbFromMagnitude(point.Magnitude);
    const double phase = DegreesFromRadians(point.Phase);
    // The frequency tests are negated so that NaN, for which every comparison is false, is refused
    // too. An equal frequency also fails, which keeps the points strictly ascending.
    if (!(point.Frequency > 0) || !LevelInRange(level) || !PhaseInRangeDegrees(phase) ||
        (!curve.Points.empty() && !(point.Frequency > curve.Points.back().Frequency))) {
      return Refusal{"Point " + std::to_string(i + 1) +
                     " is no point of a curve (frequency, level or phase out of place)"};
    }
    curve.Points.push_back({point.Frequency, level, phase});
  }
  // Reached with no points when the very first one already lies at or above half the rate.
  if (curve.Points.empty())
    return Refusal{"The file holds no curve points"};
  return curve;
}

std::variant<CurveFile, Refusal> ParseMetafileCurve(const Bytes& bytes) {
  // The rate comes first because ParseMetafile needs it, and half of it bounds the curve.
  const auto rate = ReadMetafileRate(bytes);
  if (const auto* refusal = std::get_if<Refusal>(&rate))
    return *refusal;
  const std::int32_t sampleRate = std::get<std::int32_t>(rate);
  const auto parsed = ParseMetafile(bytes, sampleRate);
  if (const auto* refusal = std::get_if<Refusal>(&parsed))
    return *refusal;
  return FromGraphPoints(CurveFileKind::Metafile, std::get<MetafileContent>(parsed).Graph,
                         HalfRate(sampleRate), false);
}

// Record 0 holds the rate three times; then one record per grid point with
// the level in dB, up to the end marker at the rate.
std::variant<CurveFile, Refusal> ParseAnalyzerCurve(const Bytes& bytes) {
  // At least the rate record and one more; the remainder test keeps the loop below from decoding a
  // partial last record.
  if (bytes.size() < 2 * kRecordSize || bytes.size() % kRecordSize != 0)
    return Refusal{"Not an analyzer correction file (not a whole number of records)"};
  const GraphPoint head = DecodeRecord(bytes, 0);
  if (!IsSampleRate(head.Frequency) || head.Magnitude != head.Frequency ||
      head.Phase != head.Frequency) {
    return Refusal{"Not an analyzer correction file (record 0 must hold the sample rate)"};
  }
  std::vector<GraphPoint> points;
  for (std::size_t at = kRecordSize; at < bytes.size(); at += kRecordSize)
    points.push_back(DecodeRecord(bytes, at));
  return FromGraphPoints(CurveFileKind::AnalyzerCorrection, points, head.Frequency / 2, true);
}

}  // namespace

// These extensions must stay in step with the branches of ParseCurveFile.
bool IsBinaryCurveName(std::string_view name) {
  const std::string extension = UpperExtension(std::string(name));
  return extension == "MCM" || extension == "KMR" || extension == "KMC";
}

std::variant<CurveFile, Refusal> ParseCurveFile(std::string_view name, const Bytes& bytes,
                                                const NumberSeparators& separators,
                                                GridRange grid) {
  const std::string extension = UpperExtension(std::string(name));
  if (extension == "MCM" || extension == "KMR") {
    // A file too short for what it promises throws; here that is a refusal
    // like any other.
    try {
      return ParseMetafileCurve(bytes);
    } catch (const CommandError& error) {
      return Refusal{error.what()};
    }
  }
  if (extension == "KMC")
    return ParseAnalyzerCurve(bytes);
  auto parsed = ParseCalibrationFile(AsText(bytes), separators);
  if (auto* refusal = std::get_if<Refusal>(&parsed))
    return *refusal;
  auto fitted = FitToGrid(std::get<CalibrationFile>(parsed).Points, grid, separators);
  if (auto* refusal = std::get_if<Refusal>(&fitted))
    return *refusal;
  GridPoints& points = std::get<GridPoints>(fitted);
  // Only text fills in the counts beyond the grid; binary curves leave both at 0.
  return CurveFile{CurveFileKind::Text, std::move(points.Points), points.Below, points.Above};
}

}  // namespace trimscribe
