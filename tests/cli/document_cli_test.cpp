// The batch tool on PDF and SVG documents other programs wrote: a chart read
// from its paths gives the correction the drawn data gives when imported as
// calibration points; a certificate's table is imported with the summary of
// a calibration file; a scanned page goes through the image pipeline; and
// the refusals exit 1 with their message and write nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

#include "tests/cli/cli_fixture.h"

namespace trimscribe {
namespace {

namespace fs = std::filesystem;
using testing::Cli;
using testing::EditorFixture;
using testing::Result;

const std::string kDocuments = std::string(TRIMSCRIBE_TEST_DATA) + "/documents/";

class DocumentCli : public Cli {
 protected:
  // The grid as the editor holds it after loading `path`.
  static std::vector<GraphPoint> Grid(const std::string& path) {
    EditorFixture f;
    LoadInto(f, path);
    std::vector<GraphPoint> grid;
    for (int slot = 0; slot < kGridPoints; ++slot)
      grid.push_back((*f.editor.state().Graph)[slot]);
    return grid;
  }

  // The data file's column as calibration text, imported by the tool; with
  // `phase`, the phase column too.
  std::vector<GraphPoint> Imported(int column, bool phase) {
    std::ifstream in(kDocuments + "response.txt");
    std::ostringstream text;
    double f = 0, values[3];
    while (in >> f >> values[0] >> values[1] >> values[2]) {
      text << f << ' ' << values[column];
      if (phase)
        text << ' ' << values[2];
      text << '\n';
    }
    WriteText("data.txt", text.str());
    const Result result =
        Run("import-cal '" + Path("data.txt") + "' -o '" + Path("data.MCM") + "'");
    EXPECT_EQ(result.exit, 0) << result.err;
    return Grid(Path("data.MCM"));
  }
};

struct DocumentCase {
  const char* Name;
  const char* Arguments;  // after the document's path
  int Column;             // of the data the curve shows
  double Tolerance;       // dB at every grid point
  const char* Source;
  bool Phase = false;  // the phase curve read too, within 0.1 degree
};

class DocumentDigitize : public DocumentCli, public ::testing::WithParamInterface<DocumentCase> {};

TEST_P(DocumentDigitize, GivesTheCorrectionOfTheDrawnData) {
  const DocumentCase& c = GetParam();
  const std::string file = c.Name;
  const Result result = Run("digitize '" + kDocuments + file.substr(0, file.find(':')) + "' " +
                            c.Arguments + " -o '" + Path("out.MCM") + "'");
  ASSERT_EQ(result.exit, 0) << result.err << result.out;
  EXPECT_NE(result.out.find(c.Source), std::string::npos) << result.out;
  const std::vector<GraphPoint> read = Grid(Path("out.MCM"));
  const std::vector<GraphPoint> truth = Imported(c.Column, c.Phase);
  double worst = 0;
  int compared = 0;
  for (std::size_t slot = 0; slot < read.size(); ++slot) {
    // Inside the drawn data's span and the chart's: 20 Hz to 19.3 kHz.
    if (truth[slot].Frequency < 20 || truth[slot].Frequency > 19330)
      continue;
    const double error = std::fabs(read[slot].Magnitude - truth[slot].Magnitude);
    EXPECT_LE(error, c.Tolerance) << "at " << truth[slot].Frequency << " Hz";
    if (c.Phase) {
      // The grid holds radians.
      EXPECT_NEAR((read[slot].Phase - truth[slot].Phase) * 180 / std::numbers::pi, 0, 0.1)
          << "phase at " << truth[slot].Frequency << " Hz";
    }
    worst = std::max(worst, error);
    ++compared;
  }
  EXPECT_GT(compared, 200);
  std::cout << file << ": worst " << worst << " dB over " << compared << " grid points\n";
}

INSTANTIATE_TEST_SUITE_P(
    Documents, DocumentDigitize,
    ::testing::Values(
        DocumentCase{"mpl_certificate.pdf", "", 0, 0.01, "Read from the chart's paths"},
        DocumentCase{"r_legend.pdf", "--curve 2", 1, 0.01, "Read from the chart's paths"},
        DocumentCase{"mpl_legend.svg", "--curve 1", 0, 0.01, "Read from the chart's paths"},
        DocumentCase{"gp_phase.pdf", "--page 1 --curve 1", 0, 0.01, "Read from the chart's paths"},
        DocumentCase{"gp_phase.svg:phase", "--curve 1 --phase-curve 2", 0, 0.01,
                     "Phase: curve 2 read on the phase axis", true},
        // The scan's own pixels: its frame's corners, as matplotlib placed
        // them at 150 dpi.
        DocumentCase{"mpl_scanned.pdf",
                     "--point 115.665,46.920=20,5 --point 1008.703,46.842=20000,5 "
                     "--point 115.712,587.678=20,-15 --color 000000",
                     0, 0.3, "Read from pixels"}),
    [](const auto& info) {
      std::string name = info.param.Name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
          ch = '_';
      return name;
    });

TEST_F(DocumentCli, WritesEveryCurveWithAll) {
  const Result result =
      Run("digitize '" + kDocuments + "gp_phase.svg' --all -o '" + dir.string() + "'");
  ASSERT_EQ(result.exit, 0) << result.err;
  EXPECT_TRUE(fs::exists(Path("000000-solid.MCM"))) << result.out;
  EXPECT_TRUE(fs::exists(Path("2050C0-dashed.MCM"))) << result.out;
}

TEST_F(DocumentCli, ImportsACertificatesTableWithTheCalibrationSummary) {
  const Result result =
      Run("import-cal '" + kDocuments + "mpl_certificate.pdf' -o '" + Path("table.MCM") + "'");
  ASSERT_EQ(result.exit, 0) << result.err;
  EXPECT_NE(result.out.find("Calibration file read: 30 points, 0 lines skipped."),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("Frequency range: 20 Hz to 16255"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("The chart on the page agrees with it within 0.10 dB."),
            std::string::npos)
      << result.out;
  // The table's own digits, laid on the grid as a calibration file's.
  std::ifstream in(kDocuments + "mpl_table.txt");
  WriteText("table.txt", std::string(std::istreambuf_iterator<char>(in), {}));
  ASSERT_EQ(Run("import-cal '" + Path("table.txt") + "' -o '" + Path("text.MCM") + "'").exit, 0);
  EXPECT_EQ(Grid(Path("table.MCM")), Grid(Path("text.MCM")));
}

TEST_F(DocumentCli, ReportsAChartThatDisagreesWithItsTable) {
  const Result result =
      Run("import-cal '" + kDocuments + "mpl_misprint.pdf' -o '" + Path("table.MCM") + "'");
  ASSERT_EQ(result.exit, 0) << result.err;
  EXPECT_NE(result.out.find("differs from the table by up to 0.30 dB (at 320 Hz): the table's "
                            "values were used."),
            std::string::npos)
      << result.out;
}

struct RefusalCase {
  const char* Name;
  const char* Command;
  const char* File;
  const char* Message;
};

class DocumentRefusals : public DocumentCli, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DocumentRefusals, ExitOneWithTheirMessageAndWriteNothing) {
  const RefusalCase& c = GetParam();
  const Result result =
      Run(std::string(c.Command) + " '" + kDocuments + c.File + "' -o '" + Path("out.MCM") + "'");
  EXPECT_EQ(result.exit, 1) << result.out;
  EXPECT_NE(result.err.find(kDocuments + c.File), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(c.Message), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(Path("out.MCM")));
}

INSTANTIATE_TEST_SUITE_P(
    Documents, DocumentRefusals,
    ::testing::Values(
        RefusalCase{"encrypted", "digitize", "encrypted.pdf", "encrypted with a password"},
        RefusalCase{"encrypted_table", "import-cal", "encrypted.pdf", "encrypted with a password"},
        RefusalCase{"no_chart", "digitize", "mpl_no_chart.pdf", "holds no chart"},
        RefusalCase{"linear", "digitize", "mpl_linear.pdf", "frequency axis is linear"},
        RefusalCase{"several_curves", "digitize", "r_legend.pdf", "choose one with --curve N"},
        RefusalCase{"no_such_curve", "digitize --curve 3", "r_legend.pdf", "no curve 3"},
        RefusalCase{"no_such_page", "digitize --page 2", "r_legend.pdf", "there is no page 2"},
        RefusalCase{"no_table", "import-cal", "gp_phase.pdf", "open it in the chart digitizer"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace trimscribe
