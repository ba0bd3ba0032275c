// The text export: its comment header, one line per grid point below half the
// rate, and the curve read back by the calibration parser.
#include "files/text_export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "files/calibration_file.h"
#include "files/command_error.h"
#include "model/units.h"
#include "tests/support/model_fixture.h"

namespace trimscribe {
namespace {

using testing::ModelFixture;

// Splits at CRLF and drops the terminators. Text after the last CRLF is not returned as a line, so
// a bare LF as line end would also fail here. Empty input gives no lines.
std::vector<std::string> LinesOf(const Bytes& bytes) {
  std::vector<std::string> lines;
  std::string text(bytes.begin(), bytes.end());
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  // After the loop, start lies just past the last CRLF, so it equals the size only if the text
  // ends with one. For "a\r\nb" it is 3 of 4 and the check fails.
  EXPECT_EQ(start, text.size()) << "text after the last line end";
  return lines;
}

TEST(TextExport, CommentHeaderThenOneLinePerGridPoint) {
  for (std::int32_t rate : {24000, 44100, 48000}) {
    ModelFixture m(rate);
    (*m.state.Graph)[0] = {(*m.state.Graph)[0].Frequency, MagnitudeFromDb(-1.25),
                           RadiansFromDegrees(-30)};
    const std::vector<std::string> lines =
        LinesOf(BuildTextExport(*m.state.Graph, rate, "2024-05-01 12:00:00"));
    // Four header lines come first, so grid point k is on lines[4 + k]. This is an ASSERT because
    // the indexing below relies on the count.
    ASSERT_EQ(lines.size(), 4u + kGridPoints) << rate;
    EXPECT_EQ(lines[0], "* Trimscribe curve: level and phase per frequency");
    EXPECT_EQ(lines[1], "* Sample rate: " + std::to_string(rate) + " Hz");
    EXPECT_EQ(lines[2], "* Date: 2024-05-01 12:00:00");
    EXPECT_EQ(lines[3], "* Freq(Hz) Level(dB) Phase(degrees)");
    // The literal frequencies belong to the 48 kHz grid; the other rates have different grid
    // points.
    if (rate == 48000) {
      EXPECT_EQ(lines[4], "16.11328125 -1.2500 -30.0000");
      EXPECT_EQ(lines[5], "17.578125 0.0000 0.0000");
      // The last line is the last grid point, 23625 Hz. The end marker that follows it in the
      // graph gets no line.
      EXPECT_EQ(lines.back(), "23625 0.0000 0.0000");
    }
  }
}

TEST(TextExport, TheSensitivityLineReadsBackAsTheSameSensitivity) {
  ModelFixture m(48000);
  // Three shapes of sensitivity: with its written form, with a reference frequency and no written
  // form, and with the level alone.
  for (const MicSensitivity& sensitivity :
       {MicSensitivity{-38.53, std::nullopt, "11.84 mV/Pa"}, MicSensitivity{-41.1, 1000.0, ""},
        MicSensitivity{-2.79, std::nullopt, ""}}) {
    const Bytes bytes = BuildTextExport(*m.state.Graph, 48000, "d", sensitivity);
    const std::vector<std::string> lines = LinesOf(bytes);
    // A sensitivity adds a fifth header line, between the date and the column titles.
    ASSERT_EQ(lines.size(), 5u + kGridPoints);
    EXPECT_EQ(lines[3], "* Sensitivity: " + SensitivityText(sensitivity, {}));
    EXPECT_EQ(lines[4], "* Freq(Hz) Level(dB) Phase(degrees)");
    const auto parsed = ParseCalibrationFile(AsText(bytes), {});
    const CalibrationFile& file = std::get<CalibrationFile>(parsed);
    ASSERT_TRUE(file.Sensitivity) << lines[3];
    EXPECT_EQ(file.Sensitivity->Written, sensitivity.Written);
    EXPECT_EQ(file.Sensitivity->Frequency, sensitivity.Frequency);
    // The level passes through rounded text, so it may move by half of 0.01 dB. The written form
    // and the frequency must come back exactly.
    EXPECT_NEAR(file.Sensitivity->Level, sensitivity.Level, 0.005);
    EXPECT_EQ(file.Points.size(), static_cast<std::size_t>(kGridPoints));
  }
  // The check in the loop builds its expectation with SensitivityText, so it would follow any
  // change of wording. This literal fixes the wording itself.
  EXPECT_EQ(LinesOf(BuildTextExport(*m.state.Graph, 48000, "d",
                                    MicSensitivity{-38.53, {}, "11.84 mV/Pa"}))[3],
            "* Sensitivity: 11.84 mV/Pa (-38.53 dB re 1 V/Pa)");
}

// A magnitude just below 1 is about -9e-11 dB. Rounded to four decimals, it and the tiny phase
// would print as "-0.0000" if the sign were kept.
TEST(TextExport, TinyNegativeValuesAreWrittenAsZero) {
  ModelFixture m(48000);
  (*m.state.Graph)[0].Magnitude = 0.99999999999;
  (*m.state.Graph)[0].Phase = -1e-12;
  const std::vector<std::string> lines = LinesOf(BuildTextExport(*m.state.Graph, 48000, "d"));
  EXPECT_EQ(lines[4], "16.11328125 0.0000 0.0000");
}

// Magnitude 0 has no logarithm, hence no level in dB. The message must name the slot, its
// frequency and the reason.
TEST(TextExport, APointWithoutALevelIsRefusedBeforeAnythingIsWritten) {
  ModelFixture m(48000);
  (*m.state.Graph)[7].Magnitude = 0;
  try {
    BuildTextExport(*m.state.Graph, 48000, "d");
    // Reached only if nothing was thrown.
    FAIL() << "no refusal";
  } catch (const CommandError& e) {
    EXPECT_STREQ(e.what(),
                 "The curve has no valid level or phase at grid point 7 (26.3671875 Hz): the "
                 "magnitude 0 has no level; nothing was written.");
  }
}

TEST(TextExport, ReadsBackAsTheSameCurve) {
  ModelFixture m(44100);
  CorrectionGraph& graph = *m.state.Graph;
  // Two waves with different periods and long decimals, so that a shifted line or a swap of level
  // and phase would show. The phase stays within 171 degrees of zero.
  for (int slot = 0; slot < kGridPoints; ++slot) {
    graph[slot].Magnitude = MagnitudeFromDb(std::sin(slot / 9.0) * 7.123456);
    graph[slot].Phase = RadiansFromDegrees(std::cos(slot / 13.0) * 170.98765);
  }
  const Bytes bytes = BuildTextExport(graph, 44100, "d");
  const auto parsed = ParseCalibrationFile(AsText(bytes), {});
  const CalibrationFile& file = std::get<CalibrationFile>(parsed);
  // The four header lines are the ones the parser skips.
  EXPECT_EQ(file.SkippedLines, 4);
  const std::vector<GraphPoint> back = CurveOnGrid(file.Curve(), 44100, false);
  ASSERT_EQ(back.size(), static_cast<std::size_t>(kGridPoints));
  for (int slot = 0; slot < kGridPoints; ++slot) {
    // Frequencies must survive the text exactly, whereas level and phase are written with four
    // decimals and may be off by up to 0.00005 from rounding.
    EXPECT_EQ(back[slot].Frequency, graph[slot].Frequency);
    EXPECT_NEAR(DbFromMagnitude(back[slot].Magnitude), DbFromMagnitude(graph[slot].Magnitude),
                0.0001);
    EXPECT_NEAR(DegreesFromRadians(back[slot].Phase), DegreesFromRadians(graph[slot].Phase),
                0.0001);
  }
}

}  // namespace
}  // namespace trimscribe
