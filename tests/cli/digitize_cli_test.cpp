// The batch tool's digitize command on chart images the test draws: the
// same file the window's Apply makes, and a table of bad inputs, each with
// its message, exit code 1 and no output written.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "digitize/pipeline.h"
#include "render/image_loader.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/chart_references.h"
#include "tests/support/drawn_chart.h"

namespace trimscribe {
namespace {

namespace fs = std::filesystem;
using testing::Cli;
using testing::DrawnChart;
using testing::EditorFixture;
using testing::Result;

// The frequency a message writes right after `lead` ("399" of "covers only
// 399–908 Hz"), or 0 when there is none.
double HzAfter(const std::string& text, const std::string& lead) {
  const std::size_t at = text.find(lead);
  if (at == std::string::npos)
    return 0;
  std::string digits;
  for (std::size_t i = at + lead.size();
       i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == ',');
       ++i)
    if (text[i] != ',')
      digits += text[i];
  return digits.empty() ? 0 : std::stod(digits);
}

// The fixture draws one chart with known reference points and hands the tool the same points as
// text. The drawing stays in a member because the tests need its References() to build both the
// command line and the expected result.
class DigitizeCli : public Cli {
 protected:
  // googletest builds a new fixture for each test, so chart.png is drawn afresh and is there
  // before the test body runs.
  DigitizeCli() : chart({.Width = 800, .Height = 480}) {
    chart.Draw().save(QString::fromStdString(Path("chart.png")));
  }

  // The --point options for `references`.
  static std::string Points(const std::vector<ReferencePoint>& references) {
    // The text starts with a space and can be put straight after the quoted image path. No points
    // give an empty string.
    std::string text;
    for (const ReferencePoint& point : references) {
      // A double printed with %.17g takes at most 24 characters, so four of them with the option
      // name, the separators and the final zero need 109 bytes at most. Seventeen significant
      // digits let the tool read back exactly the same doubles, which the byte comparisons below
      // depend on.
      char option[128];
      std::snprintf(option, sizeof option, " --point %.17g,%.17g=%.17g,%.17g", point.X, point.Y,
                    point.Frequency, point.Level);
      text += option;
    }
    return text;
  }

  DrawnChart chart;
};

TEST_F(DigitizeCli, WritesWhatApplyMakes) {
  // Without --minimum-phase the trace keeps 0 degrees, as the window's No.
  for (const char* color : {"", " --color 1946C8"}) {
    SCOPED_TRACE(color);
    const bool minimum = *color != '\0';
    const Result result =
        Run("digitize '" + Path("chart.png") + "'" + Points(chart.References()) + color +
            (minimum ? " --minimum-phase" : "") + " --rate 44100 -o '" + Path("out.MCM") + "'");
    ASSERT_EQ(result.exit, 0) << result.err;
    EXPECT_NE(result.out.find("Trace applied: "), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("\nPhase: the minimum phase of the levels.\n") != std::string::npos,
              minimum)
        << result.out;
    // The colour and the range are always named.
    EXPECT_NE(result.out.find("Curve colour: "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Traced "), std::string::npos) << result.out;

    const RgbaImage image = ToRgbaImage(LoadChartImage(Path("chart.png")));
    DigitizeRequest request{chart.References(), std::nullopt, kDefaultTolerance, std::nullopt, {}};
    if (*color != '\0')
      request.Color = ParseHexColor("1946C8");
    const auto trace = LevelPoints(DigitizeChart(image, request).ChosenCurve()->Trace);
    EXPECT_EQ(ReadWholeFile(Path("out.MCM"), kBinaryFileLimit), Library([&](EditorFixture& f) {
                f.editor.SampleRateCommand(44100);
                f.host.answers = {minimum};
                ASSERT_TRUE(f.editor.ApplyTrace(trace).done());
              }));
    fs::remove(Path("out.MCM"));
  }
}

TEST_F(DigitizeCli, BadInputsExitOneWithTheirMessageAndWriteNothing) {
  // The PNG is encoded into memory so that a row below can store just its first two thirds.
  // QImage::save opens the buffer for writing itself.
  const QByteArray png = [&] {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    chart.Draw().save(&buffer, "png");
    return bytes;
  }();
  // Returning the full path lets a table row create its file and name it in one expression. The
  // files are written while the table is being built, before the first run.
  const auto write = [&](const char* name, const QByteArray& bytes) {
    WriteText(name, bytes.toStdString());
    return Path(name);
  };
  const std::string points = Points(chart.References());
  // The chart read as if its axis ran from 20 kHz to 20 MHz: everything
  // traced lies above the grid.
  std::vector<ReferencePoint> high = chart.References();
  for (ReferencePoint& point : high)
    point.Frequency *= 1000;
  // With 15 dB for every point the values lie on one horizontal line, whatever the frequencies, so
  // no level scale can be worked out although the pixel positions are fine.
  std::vector<ReferencePoint> level = chart.References();
  for (ReferencePoint& point : level)
    point.Level = 15;

  // The message is searched for anywhere in standard error, so a row may give only a distinctive
  // part of it. The path in front of it is not checked here.
  struct Case {
    const char* name;
    std::string image;
    std::string options;
    std::string message;  // after the image's path where it starts with ": " or " "
  };
  const std::string chartPath = Path("chart.png");
  // The HEIC bytes need their length, 24, spelled out because they hold zeros that would end a C
  // string. Their literal is split after \x18 because the f that follows is a hex digit and would
  // join the escape. The huge image claims 12000 x 9000 = 108,000,000 pixels, just over the limit.
  // The last three rows use the good chart, so only their options can cause the refusal.
  const Case cases[] = {
      {"not an image", write("notes.txt", "20 0\n1000 1\n"), points,
       " is not an image in a format this editor reads (PNG, JPEG, BMP, TIFF, WebP, GIF and "
       "others)."},
      {"unsupported",
       write("photo.heic", QByteArray("\0\0\0\x18"
                                      "ftypheic\0\0\0\0mif1heic",
                                      24)),
       points,
       " is not an image in a format this editor reads (PNG, JPEG, BMP, TIFF, WebP, GIF and "
       "others)."},
      {"truncated", write("cut.png", png.left(png.size() * 2 / 3)), points,
       ": the image is damaged or truncated."},
      {"empty", write("empty.png", {}), points, " is empty: it holds no image."},
      {"over the size limit", write("huge.png", testing::PngClaimingSize(12000, 9000)), points,
       " is 12000 x 9000 pixels, over the limit of 100 megapixels: scale it down first."},
      {"missing", Path("missing.png"), points, ": the file does not exist."},
      {"no pixel of the colour", chartPath, points + " --color 00FF00",
       "No pixel of the curve's colour #00FF00 (tolerance 100) is in the image."},
      {"trace too short to place", chartPath, Points(high) + " --color 1946C8",
       "The trace is too short to place: from "},
      {"reference values in a row", chartPath, Points(level),
       "The reference points' values lie on one line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result result =
        Run("digitize '" + c.image + "'" + c.options + " -o '" + Path("out.MCM") + "'");
    EXPECT_EQ(result.exit, 1) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // The output name is shared and not removed between cases, so a file written by one case also
    // fails the cases after it.
    EXPECT_FALSE(fs::exists(Path("out.MCM")));
  }
}

// Charts drawn by gnuplot and matplotlib, kept in tests/data/charts with the
// scripts that drew them and their reference points.
class DigitizeCliCharts : public Cli {
 protected:
  // The chart's --point options, from the references file beside it.
  static std::string Points(const std::string& name) {
    // The words from the references file go in unquoted and unchanged, so they must already have
    // the x,y=frequency,level form of the option.
    std::string text;
    for (const std::string& point : testing::ChartReferenceWords(name))
      text += " --point " + point;
    return text;
  }
  // Every call writes to the same out.MCM, so a test that checks for its absence must do so before
  // a run that succeeds.
  Result Digitize(const std::string& name, const std::string& options) {
    return Run("digitize '" + testing::ChartFixture(name) + "'" + Points(name) + options + " -o '" +
               Path("out.MCM") + "'");
  }
};

TEST_F(DigitizeCliCharts, RefusesAPartialTraceUnlessAskedFor) {
  const Result refused = Digitize("mpl_partial.png", " --color 1F77B4");
  EXPECT_EQ(refused.exit, 1);
  // The curve is drawn from 400 Hz; the trace starts within a pixel of it
  // (a 200th of a decade).
  EXPECT_NEAR(std::log10(HzAfter(refused.err, "The trace covers only ") / 400), 0, 0.005)
      << refused.err;
  // The colour was given: the advice is what was not.
  EXPECT_NE(refused.err.find("Hz of 20\u201320,000 Hz: give a point on the curve with --start, or "
                             "accept the trace with --partial"),
            std::string::npos)
      << refused.err;
  EXPECT_FALSE(fs::exists(Path("out.MCM")));

  const Result accepted = Digitize("mpl_partial.png", " --color 1F77B4 --partial");
  EXPECT_EQ(accepted.exit, 0) << accepted.err;
  EXPECT_NEAR(std::log10(HzAfter(accepted.out, "Traced ") / 400), 0, 0.005) << accepted.out;
  EXPECT_NE(accepted.out.find(" Hz of 20\u201320,000 Hz\n"), std::string::npos) << accepted.out;
  EXPECT_TRUE(fs::exists(Path("out.MCM")));
}

TEST_F(DigitizeCliCharts, ListsEveryCurveAndTakesTheOneChosen) {
  // Two response curves and a straight line: which one is meant is the
  // user's to say, so without a choice nothing is written and every curve is
  // listed by number.
  const Result found = Digitize("mpl_three.png", "");
  EXPECT_EQ(found.exit, 1) << found.out;
  EXPECT_FALSE(fs::exists(Path("out.MCM")));
  EXPECT_NE(found.err.find("curves that could be the one to read:"), std::string::npos)
      << found.err;
  EXPECT_NE(found.err.find("choose one with --curve N"), std::string::npos) << found.err;
  for (const char* ink : {"1F77B4", "D62728"}) {
    const Rgb color = *ParseHexColor(ink);
    bool named = false;
    for (std::size_t at = found.err.find_first_of("0123456789ABCDEF"); at + 6 <= found.err.size();
         ++at) {
      const auto read = ParseHexColor(found.err.substr(at, 6));
      named = named || (read && DistanceSquared(*read, color) < 30 * 30);
    }
    EXPECT_TRUE(named) << ink << " not named in " << found.err;
  }

  // --curve N takes curve N of the list the run prints; --all writes each.
  const Result listed = Digitize("mpl_three.png", " --curve 1");
  ASSERT_EQ(listed.exit, 0) << listed.err;
  EXPECT_NE(listed.out.find("Curves found:\n  1: "), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("\n  3: "), std::string::npos) << listed.out;
  const std::string first = listed.out.substr(listed.out.find("  1: ") + 5, 6);
  EXPECT_NE(listed.out.find("Curve colour: " + first), std::string::npos) << listed.out;
  fs::remove(Path("out.MCM"));
  const Result beyond = Digitize("mpl_three.png", " --curve 4");
  EXPECT_EQ(beyond.exit, 1);
  EXPECT_NE(beyond.err.find("There is no curve 4 on the chart"), std::string::npos) << beyond.err;
  EXPECT_FALSE(fs::exists(Path("out.MCM")));

  // A folder that is not there is refused before anything is read.
  const Result nowhere = Run("digitize '" + testing::ChartFixture("mpl_three.png") + "'" +
                             Points("mpl_three.png") + " --all -o '" + Path("all") + "'");
  EXPECT_EQ(nowhere.exit, 1);
  EXPECT_EQ(nowhere.out, "");
  EXPECT_NE(nowhere.err.find("no such folder"), std::string::npos) << nowhere.err;
  EXPECT_FALSE(fs::exists(Path("all")));

  fs::create_directories(Path("all"));
  const Result all = Run("digitize '" + testing::ChartFixture("mpl_three.png") + "'" +
                         Points("mpl_three.png") + " --all -o '" + Path("all") + "'");
  ASSERT_EQ(all.exit, 0) << all.err;
  int written = 0;
  for (const auto& entry : fs::directory_iterator(Path("all"))) {
    EXPECT_EQ(entry.path().extension(), ".MCM");
    EXPECT_NE(entry.path().filename().string().find("-solid"), std::string::npos);
    ++written;
  }
  EXPECT_EQ(written, 3);
  fs::remove_all(Path("all"));

  // --start on each curve (at 100 Hz, read off the chart's own scale) picks
  // that curve, whatever its colour.
  const struct {
    const char* ink;
    double level;
  } curves[] = {{"1F77B4", 4 * std::sin(4.0) - 1},
                {"D62728", -(4 * std::sin(4.0) - 1) + 1},
                {"2CA02C", 3 * std::log10(100 / 700.0) - 2}};
  for (const auto& curve : curves) {
    SCOPED_TRACE(curve.ink);
    // mpl_three.png: 20 Hz at x = 86.4, 20 kHz at 784.5; +10 dB at y = 34.83,
    // -10 dB at 436.62.
    const double x = 86.4 + (784.5 - 86.4) * std::log10(100 / 20.0) / 3;
    const double y = 34.83 + (436.62 - 34.83) * (10 - curve.level) / 20;
    const Result picked =
        Digitize("mpl_three.png", " --start " + std::to_string(x) + "," + std::to_string(y));
    ASSERT_EQ(picked.exit, 0) << picked.err;
    const auto named = ParseHexColor(picked.out.substr(picked.out.find("Curve colour: ") + 14, 6));
    ASSERT_TRUE(named) << picked.out;
    EXPECT_LT(DistanceSquared(*named, *ParseHexColor(curve.ink)), 60 * 60) << picked.out;
    EXPECT_NE(picked.out.find("Traced 20"), std::string::npos) << picked.out;
    fs::remove(Path("out.MCM"));
  }
}

// The --point options the tool printed, one a line, in order.
std::vector<std::string> PrintedPoints(const std::string& out) {
  std::vector<std::string> points;
  std::istringstream lines(out);
  // Cutting the line at "--point " drops whatever stands before it but keeps the option name, so
  // an entry can go back on a command line as it is. Lines without the option are skipped.
  for (std::string line; std::getline(lines, line);)
    if (const auto at = line.find("--point "); at != std::string::npos)
      points.push_back(line.substr(at));
  return points;
}

TEST_F(DigitizeCli, FindsTheAxesItselfAndPrintsThePointsItUsed) {
  // Large enough for its labels to be read.
  const DrawnChart big;
  big.Draw().save(QString::fromStdString(Path("big.png")));
  // The colour is fixed for all the runs, so they differ only in where the reference points come
  // from.
  const std::string image = "digitize '" + Path("big.png") + "' --color 1946C8";

  const Result found = Run(image + " --auto-axes -o '" + Path("auto.MCM") + "'");
  ASSERT_EQ(found.exit, 0) << found.err;
  const auto printed = PrintedPoints(found.out);
  // Three points are the fewest the tool accepts, as the usage test below shows with two, so fewer
  // could not be fed back.
  ASSERT_GE(printed.size(), 3u) << found.out;
  EXPECT_NE(found.out.find("Reference points found:\n"), std::string::npos) << found.out;

  // Run again with the points it printed: the same file.
  std::string again;
  for (const std::string& point : printed)
    again += " " + point;
  ASSERT_EQ(Run(image + again + " -o '" + Path("again.MCM") + "'").exit, 0);
  // Equal bytes also mean that the points were printed with enough digits to lose nothing that
  // affects the file.
  EXPECT_EQ(ReadWholeFile(Path("auto.MCM"), kBinaryFileLimit),
            ReadWholeFile(Path("again.MCM"), kBinaryFileLimit));

  // Given points win; the found ones are printed beside them.
  const Result both =
      Run(image + Points(big.References()) + " --auto-axes -o '" + Path("both.MCM") + "'");
  ASSERT_EQ(both.exit, 0) << both.err;
  EXPECT_NE(both.out.find("Reference points found (the given ones are used):\n"), std::string::npos)
      << both.out;
  // The list must equal the first run's, so the given points neither change what is found nor
  // appear as --point lines themselves.
  EXPECT_EQ(PrintedPoints(both.out), printed);
  ASSERT_EQ(Run(image + Points(big.References()) + " -o '" + Path("given.MCM") + "'").exit, 0);
  EXPECT_EQ(ReadWholeFile(Path("both.MCM"), kBinaryFileLimit),
            ReadWholeFile(Path("given.MCM"), kBinaryFileLimit));
}

TEST_F(DigitizeCli, AutoAxesRefusalSaysWhichAxisAndWritesNothing) {
  // The small chart's labels are too small to read; with points given the
  // refusal is only printed and the points are used.
  const std::string image = "digitize '" + Path("chart.png") + "' --color 1946C8 --auto-axes";
  // The same message goes to standard error here, where it ends the run, and to standard output
  // below, where the given points let the run go on.
  const Result alone = Run(image + " -o '" + Path("out.MCM") + "'");
  EXPECT_EQ(alone.exit, 1) << alone.out;
  EXPECT_NE(alone.err.find("Cannot find the axes: "), std::string::npos) << alone.err;
  EXPECT_FALSE(fs::exists(Path("out.MCM")));

  const Result given = Run(image + Points(chart.References()) + " -o '" + Path("out.MCM") + "'");
  EXPECT_EQ(given.exit, 0) << given.err;
  EXPECT_NE(given.out.find("Cannot find the axes: "), std::string::npos) << given.out;
  EXPECT_TRUE(fs::exists(Path("out.MCM")));
}

TEST_F(DigitizeCli, MalformedOptionsAreUsageErrors) {
  const std::string image = " '" + Path("chart.png") + "'";
  const std::string three = " --point 1,2=20,0 --point 100,2=2000,0 --point 50,80=200,-10";
  for (const std::string& arguments : {
           "digitize" + image + " --point 1,2=20,0 --point 100,2=2000,0 -o x.MCM",
           "digitize" + image + " --point 1,2=20 --point 100,2=2000,0 --point 5,5=1,1 -o x.MCM",
           "digitize" + image + " --point '1;2=20,0' --point 100,2=2000,0 --point 5,5=1,1 -o x.MCM",
           "digitize" + image + three + " --color blue -o x.MCM",
           "digitize" + image + three + " --tolerance -1 -o x.MCM",
           "digitize" + image + three + " --tolerance 442 -o x.MCM",
           "digitize" + image + three + " --start 12 -o x.MCM",
           "digitize" + image + three + " --start 12,y -o x.MCM",
           "digitize" + image + three + " --partial yes -o x.MCM",
           "digitize" + image + three + " --rate 96000 -o x.MCM",
           "digitize" + image + three,
       }) {
    const Result result = Run(arguments);
    EXPECT_EQ(result.exit, 2) << arguments;
    EXPECT_NE(result.err.find("\nTry 'trimscribe-cli digitize --help'."), std::string::npos)
        << arguments;
  }
}

}  // namespace
}  // namespace trimscribe
