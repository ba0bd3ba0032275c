// Text export writer.
#include "files/text_export.h"

#include <charconv>
#include <cmath>
#include <string>

#include "files/calibration_file.h"
#include "files/curve_check.h"
#include "model/grid.h"
#include "model/units.h"

namespace trimscribe {

namespace {

// Four decimals keep a level within 0.00005 dB and a phase within 0.00005
// degrees of the curve, well inside what a round trip must hold.
constexpr int kDecimals = 4;

void AppendShortest(std::string& out, double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void AppendFixed(std::string& out, double value) {
  char buffer[400];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, kDecimals);
  std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  // A tiny negative value rounds to "-0.0000"; write it as the zero it is.
  if (text.find_first_not_of("-0.") == std::string_view::npos && text.starts_with('-'))
    text.remove_prefix(1);
  out.append(text);
}

}  // namespace

Bytes BuildTextExport(const CorrectionGraph& graph, std::int32_t sampleRate, std::string_view date,
                      const std::optional<MicSensitivity>& sensitivity) {
  std::string text;
  // Neutral words: the curve may be a response or a correction.
  text += "* Trimscribe curve: level and phase per frequency\r\n";
  text += "* Sample rate: " + std::to_string(sampleRate) + " Hz\r\n";
  text += "* Date: ";
  text += date;
  // Written as the calibration import reads it, with "." as the decimal point.
  if (sensitivity)
    text += "\r\n* Sensitivity: " + SensitivityText(*sensitivity, NumberSeparators{});
  text += "\r\n* ";
  text += kTextExportColumns;
  text += "\r\n";
  const int end = EndMarker(graph, sampleRate);
  RequireWritableCurve(std::span(graph.Slots.data(), static_cast<std::size_t>(end)), false);
  for (int slot = 0; slot < end; ++slot) {
    const GraphPoint& point = graph[slot];
    const double level = DbFromMagnitude(point.Magnitude);
    const double phase = DegreesFromRadians(point.Phase);
    AppendShortest(text, point.Frequency);
    text += ' ';
    AppendFixed(text, level);
    text += ' ';
    AppendFixed(text, phase);
    text += "\r\n";
  }
  return Bytes(text.begin(), text.end());
}

}  // namespace trimscribe
