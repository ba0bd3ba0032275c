// The batch tool reading a chart's phase curve on its own axis in degrees:
// --phase-curve N makes curve N of the list the correction's phase, in place
// of the minimum phase, unwrapped across the printed curve's ±180° steps.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <regex>

#include "files/file_io.h"
#include "files/metafile.h"
#include "model/curve_tools.h"
#include "render/image_loader.h"
#include "tests/cli/cli_fixture.h"
#include "tests/digitize/labelled_chart.h"

namespace trimscribe {
namespace {

using testing::Cli;
using testing::LabelledChart;
using testing::Result;

// 80° a decade: from +120° to −120°, no wrap.
constexpr double kFall = 80;

class PhaseCurveCli : public Cli {
 protected:
  PhaseCurveCli() : chart({.PhaseAxis = true, .PhaseFall = kFall}) {
    chart.Draw().save(QString::fromStdString(Path("chart.png")));
    // 150° a decade, printed wrapped at 1.25 kHz.
    LabelledChart({.PhaseAxis = true, .PhaseFall = 150})
        .Draw()
        .save(QString::fromStdString(Path("wrapped.png")));
  }
  std::string Digitize(const std::string& options) const {
    return "digitize '" + Path("chart.png") + "' --auto-axes " + options + " -o '" +
           Path("out.MCM") + "'";
  }
  LabelledChart chart;
};

// The number the list gives the phase curve: "  2: D62728 solid, ...".
int PhaseCurveNumber(const std::string& out) {
  std::smatch match;
  const std::regex line("  ([0-9]+): D[0-9A-F]2[0-9A-F]{3} ");
  if (!std::regex_search(out, match, line))
    return 0;
  return std::stoi(match[1]);
}

TEST_F(PhaseCurveCli, MakesTheListedCurveTheCorrectionsPhase) {
  const Result listed = Run(Digitize(""));
  ASSERT_EQ(listed.exit, 0) << listed.out << listed.err;
  const int number = PhaseCurveNumber(listed.out);
  ASSERT_GT(number, 0) << listed.out;

  const Result phased = Run(Digitize("--phase-curve " + std::to_string(number)));
  ASSERT_EQ(phased.exit, 0) << phased.out << phased.err;
  EXPECT_NE(phased.out.find("Phase axis (right): "), std::string::npos) << phased.out;
  EXPECT_NE(phased.out.find("Phase: read off the chart's phase curve."), std::string::npos)
      << phased.out;

  const Bytes bytes = ReadWholeFile(Path("out.MCM"), kBinaryFileLimit);
  const auto rate = std::get<std::int32_t>(ReadMetafileRate(bytes));
  const auto content = std::get<MetafileContent>(ParseMetafile(bytes, rate));
  // The stored phase is wrapped; unwrapped it is the printed curve's
  // within a degree and a half (two pixels of the phase axis).
  std::vector<double> frequencies, phases;
  for (const GraphPoint& point : content.Graph)
    if (point.Frequency >= 25 && point.Frequency <= 18000) {
      frequencies.push_back(point.Frequency);
      phases.push_back(point.Phase * 180 / kPi);
    }
  ASSERT_GT(phases.size(), 100u);
  UnwrapPhases(phases, kHalfTurnDegrees);
  const double turns =
      std::nearbyint((testing::ChartPhase(frequencies.front(), kFall) - phases.front()) / 360);
  double worst = 0;
  for (std::size_t i = 0; i < phases.size(); ++i)
    worst = std::max(
        worst, std::abs(phases[i] + 360 * turns - testing::ChartPhase(frequencies[i], kFall)));
  EXPECT_LE(worst, 1.5);
}

TEST_F(PhaseCurveCli, RefusesWhatItCannotRead) {
  struct Case {
    const char* name;
    std::string arguments;
    int exit;
    const char* message;
  };
  const Case cases[] = {
      {"without --auto-axes",
       "digitize '" + Path("chart.png") +
           "' --point 1,1=20,0 --point 9,1=200,0 --point 1,9=20,-1 "
           "--phase-curve 2 -o '" +
           Path("out.MCM") + "'",
       2, "--phase-curve needs --auto-axes: the phase axis is read from its labels"},
      {"no such curve", Digitize("--phase-curve 9"), 1, "There is no curve 9: "},
      {"the level curve itself", Digitize("--curve 1 --phase-curve 1"), 1,
       "Curve 1 is the curve read as the level: give the phase curve's number."},
      // The tracer follows a printed phase curve up to its first step
      // across ±180° only (or takes it for running off the plot): its held
      // end would be a guess.
      {"a phase curve that stops short",
       "digitize '" + Path("wrapped.png") + "' --auto-axes --phase-curve 1 -o '" + Path("out.MCM") +
           "'",
       1, "The phase curve "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result result = Run(c.arguments);
    EXPECT_EQ(result.exit, c.exit) << result.out << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(Path("out.MCM")));
  }
}

}  // namespace
}  // namespace trimscribe
