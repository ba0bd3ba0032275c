// Every curve the editor makes stays inside a curve's bounds or is refused:
// random curves through random sequences of the curve tools, each result
// either refused with the work unchanged, or finite, in range, and read back
// from every file written of it.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "files/analyzer_export.h"
#include "files/curve_file.h"
#include "files/metafile.h"
#include "model/curve_tools.h"
#include "model/grid.h"
#include "model/value_range.h"
#include "tests/support/fake_host.h"
#include "tests/support/temp_folder.h"

namespace trimscribe {
namespace {

using testing::EditorFixture;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteText;

// A calibration text of a few points, levels anywhere within +-150 dB (so
// sums and differences of curves may leave the bounds), phases wrapped.
std::string RandomCurve(std::mt19937& random) {
  std::uniform_int_distribution<int> count(1, 8);
  std::uniform_real_distribution<double> level(-150, 150);
  std::uniform_real_distribution<double> phase(-180, 180);
  std::uniform_real_distribution<double> ratio(1.05, 8);
  std::string text = "* random\n";
  double f = std::uniform_real_distribution<double>(5, 200)(random);
  for (int i = count(random); i > 0; --i) {
    char line[128];
    std::snprintf(line, sizeof line, "%.9g %.9g %.9g\n", f, level(random), phase(random));
    text += line;
    f *= ratio(random);
  }
  return text;
}

// The graph below the end marker and the connection points as bytes, to
// tell whether a refused command changed anything.
std::vector<GraphPoint> Snapshot(EditorFixture& f) {
  std::vector<GraphPoint> points(f.graph().Slots.begin(), f.graph().Slots.end());
  const ConnectionList& list = f.state().Connections;
  points.insert(points.end(), list.Points.begin(), list.Points.begin() + list.Count);
  return points;
}

bool Same(const std::vector<GraphPoint>& a, const std::vector<GraphPoint>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
}

TEST(CurveToolsProperty, EveryResultIsRefusedOrInRangeAndReadsBack) {
  std::mt19937 random(20261216);
  int refused = 0;
  int done = 0;
  for (int run = 0; run < 40; ++run) {
    TempFolder folder;
    EditorFixture f;
    for (int i = 0; i < 3; ++i)
      WriteText(folder / ("c" + std::to_string(i) + ".txt"), RandomCurve(random));
    const auto file = [&](int i) { return folder / ("c" + std::to_string(i) + ".txt"); };
    for (int step = 0; step < 6; ++step) {
      const std::vector<GraphPoint> before = Snapshot(f);
      std::uniform_int_distribution<int> which(0, 2);
      Outcome outcome;
      std::string what;
      switch (std::uniform_int_distribution<int>(0, 3)(random)) {
        case 0: {
          what = "import";
          f.host.files.push_back(file(which(random)));
          // Unsaved work is given up; then the invert question.
          f.host.answers.clear();
          if (f.state().Dirty)
            f.host.answers.push_back(true);
          f.host.answers.push_back(std::bernoulli_distribution(0.5)(random));
          CalibrationImport options;
          if (std::bernoulli_distribution(0.5)(random))
            options.NormaliseAt = std::uniform_real_distribution<double>(10, 20000)(random);
          options.AskToNormalise = false;
          outcome = f.editor.ImportCalibration(options);
          break;
        }
        case 1: {
          what = "derive";
          const int n = std::bernoulli_distribution(0.5)(random) ? 3 : 0;
          std::optional<std::string> at;
          if (std::bernoulli_distribution(0.5)(random))
            at = std::to_string(std::uniform_int_distribution<int>(20, 20000)(random));
          f.host.deriveChoices.push_back(
              {file(which(random)), file(which(random)), file(which(random)), n, at});
          outcome = f.editor.Derive();
          break;
        }
        case 2:
          what = "smooth";
          f.host.smoothings.push_back(
              kSmoothingFractions[std::uniform_int_distribution<std::size_t>(
                  0, std::size(kSmoothingFractions) - 1)(random)]);
          outcome = f.editor.Smooth();
          break;
        default:
          what = "normalise";
          f.host.normaliseTexts.push_back(
              std::to_string(std::uniform_int_distribution<int>(20, 20000)(random)));
          outcome = f.editor.Normalise();
          break;
      }
      SCOPED_TRACE("run " + std::to_string(run) + " step " + std::to_string(step) + " " + what +
                   ": " + outcome.Message);
      ASSERT_FALSE(outcome.cancelled());
      if (outcome.refused()) {
        ++refused;
        EXPECT_TRUE(Same(before, Snapshot(f)));
        continue;
      }
      ++done;
      const int end = EndMarker(f.graph(), f.state().SampleRate);
      EXPECT_FALSE(
          FirstFault(std::span(f.graph().Slots.data(), static_cast<std::size_t>(end)), false));
      // Written and read back: the metafile, the analyzer file, the text.
      f.host.files.push_back(folder / "out.MCM");
      ASSERT_TRUE(f.editor.SaveAs().done());
      const Bytes saved = ReadBytes(folder / "out.MCM");
      EXPECT_TRUE(std::holds_alternative<CurveFile>(ParseCurveFile("out.MCM", saved, {})));
      f.host.files.push_back(folder / "out.KMC");
      ASSERT_TRUE(f.editor.ExportMicCorrection().done());
      EXPECT_TRUE(std::holds_alternative<CurveFile>(
          ParseCurveFile("out.KMC", ReadBytes(folder / "out.KMC"), {})));
      f.host.files.push_back(folder / "out.txt");
      ASSERT_TRUE(f.editor.ExportText().done());
      EXPECT_TRUE(std::holds_alternative<CurveFile>(
          ParseCurveFile("out.txt", ReadBytes(folder / "out.txt"), {})));
    }
  }
  // Both paths were taken.
  EXPECT_GT(refused, 10);
  EXPECT_GT(done, 50);
}

}  // namespace
}  // namespace trimscribe
