// Charts and tables read from documents other programs wrote (matplotlib,
// gnuplot and R, through their PDF and SVG back ends): every curve within
// 0.01 dB of the data the program drew, at every data frequency inside the
// plot; the table to the printed digit; and the refusals, each with its
// message naming the file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>
#include <array>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "digitize/digitize_error.h"
#include "digitize/value_table.h"
#include "digitize/vector_chart.h"
#include "render/chart_document.h"
#include "render/document_curves.h"
#include "render/page_recorder.h"

namespace trimscribe {
namespace {

const std::string kData = std::string(TRIMSCRIBE_TEST_DATA) + "/documents/";

// One line of the data file. CurveCase::Column picks the entry of Values, so their order has to
// follow the file's columns.
struct DataRow {
  double Frequency = 0;
  double Values[3] = {0, 0, 0};  // level at 0°, level at 90°, phase
};

std::vector<DataRow> ReadData() {
  // Reading stops at the first line that does not give four numbers. A missing file gives no rows,
  // which the count of compared frequencies then turns into a failure.
  std::ifstream in(kData + "response.txt");
  std::vector<DataRow> rows;
  DataRow row;
  while (in >> row.Frequency >> row.Values[0] >> row.Values[1] >> row.Values[2])
    rows.push_back(row);
  return rows;
}

// The curve's value at a frequency: straight between its vertices over
// log f, as the chart drew it.
double ValueAt(const VectorCurve& curve, double frequency, bool phase) {
  const auto& p = curve.Points;
  // Takes the first segment whose right end reaches the frequency, so the vertices have to rise in
  // frequency and there must be at least one. Between 0 dB at 100 Hz and 2 dB at 10 kHz, 1 kHz
  // gives t = 0.5 and 1 dB.
  for (std::size_t i = 1; i < p.size(); ++i) {
    // The small margin keeps a frequency that equals a vertex, but for rounding, in the segment
    // that ends there.
    if (frequency <= p[i].Frequency * (1 + 1e-9)) {
      const double a = std::log(p[i - 1].Frequency);
      const double b = std::log(p[i].Frequency);
      // Two vertices at one frequency, a vertical step, would divide by zero; the left value is
      // taken instead.
      const double t = b > a ? (std::log(frequency) - a) / (b - a) : 0;
      const double va = phase ? p[i - 1].Phase : p[i - 1].Level;
      const double vb = phase ? p[i].Phase : p[i].Level;
      // The clamp gives the first vertex's value to frequencies left of the curve, as the return
      // after the loop gives the last one's to those on the right.
      return va + std::clamp(t, 0.0, 1.0) * (vb - va);
    }
  }
  return phase ? p.back().Phase : p.back().Level;
}

struct CurveCase {
  const char* Name;
  const char* File;
  std::size_t Curve;
  int Column;  // into DataRow::Values
  // In dB for the level columns and in degrees for column 2.
  double Tolerance;
  const char* Legend;
  bool Dashed;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// place of its raw bytes.
void PrintTo(const CurveCase& c, std::ostream* out) {
  *out << c.Name;
}

class VectorCurves : public ::testing::TestWithParam<CurveCase> {};

TEST_P(VectorCurves, FollowTheDrawnDataAtEveryFrequencyInThePlot) {
  const CurveCase& c = GetParam();
  const ChartDocument document(kData + c.File);
  const VectorChart chart = ReadVectorChart(document.ReadPage(0));
  ASSERT_GT(chart.Curves.size(), c.Curve);
  const VectorCurve& curve = chart.Curves[c.Curve];
  EXPECT_EQ(curve.Name, c.Legend);
  EXPECT_EQ(curve.Dashed, c.Dashed);
  const bool phase = c.Column == 2;
  // The phase axis belongs to the chart and not to the curve: the level curves of the gp_ files
  // also sit on a chart with a phase axis.
  ASSERT_EQ(chart.Phase.has_value(), phase || std::string(c.File).rfind("gp_", 0) == 0);
  EXPECT_NEAR(chart.PlottedLow, 20, 0.01);
  EXPECT_NEAR(chart.PlottedHigh, 20000, 1);
  double worst = 0;
  int compared = 0;
  for (const DataRow& row : ReadData()) {
    if (row.Frequency < chart.PlottedLow || row.Frequency > chart.PlottedHigh)
      continue;
    const double error = std::fabs(ValueAt(curve, row.Frequency, phase) - row.Values[c.Column]);
    EXPECT_LE(error, c.Tolerance) << "at " << row.Frequency << " Hz";
    worst = std::max(worst, error);
    ++compared;
  }
  // Without a least count the test would pass when the data file or the plotted range came out
  // empty.
  EXPECT_GE(compared, 119);
  std::cout << c.Name << ": worst " << worst << (phase ? " degrees" : " dB") << " over " << compared
            << " frequencies\n";
}

// Rows for one chart in several formats expect the same curves, so the format must make no
// difference.
INSTANTIATE_TEST_SUITE_P(
    Documents, VectorCurves,
    ::testing::Values(
        CurveCase{"matplotlib_pdf_certificate", "mpl_certificate.pdf", 0, 0, 0.01, "", false},
        CurveCase{"matplotlib_svg_legend_0", "mpl_legend.svg", 0, 0, 0.01, "0°", false},
        CurveCase{"matplotlib_svg_legend_90", "mpl_legend.svg", 1, 1, 0.01, "90°", true},
        CurveCase{"matplotlib_svgz_legend_90", "mpl_legend.svgz", 1, 1, 0.01, "90°", true},
        CurveCase{"gnuplot_pdfcairo_level", "gp_phase.pdf", 0, 0, 0.01, "", false},
        CurveCase{"gnuplot_pdfcairo_phase", "gp_phase.pdf", 1, 2, 0.09, "", true},
        CurveCase{"gnuplot_svg_level", "gp_phase.svg", 0, 0, 0.01, "", false},
        CurveCase{"gnuplot_svg_phase", "gp_phase.svg", 1, 2, 0.09, "", true},
        CurveCase{"r_cairo_pdf_0", "r_legend.pdf", 0, 0, 0.01, "0°", false},
        CurveCase{"r_cairo_pdf_90", "r_legend.pdf", 1, 1, 0.01, "90°", true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ValueTables, ReadThePrintedDigitsUnderTheChart) {
  const ChartDocument document(kData + "mpl_certificate.pdf");
  const auto table = ReadValueTable(document.ReadPage(0));
  ASSERT_TRUE(table);
  std::ifstream in(kData + "mpl_table.txt");
  std::vector<std::array<std::string, 3>> printed;
  std::string f, l, p;
  while (in >> f >> l >> p)
    printed.push_back({f, l, p});
  ASSERT_EQ(table->Rows.size(), printed.size());
  for (std::size_t i = 0; i < printed.size(); ++i) {
    EXPECT_EQ(table->Rows[i].FrequencyText, printed[i][0]);
    EXPECT_EQ(table->Rows[i].LevelText, printed[i][1]);
    // Exact equality is meant: the same decimal text has to give the same double.
    EXPECT_EQ(table->Rows[i].Frequency, std::stod(printed[i][0]));
    EXPECT_EQ(table->Rows[i].Level, std::stod(printed[i][1]));
    ASSERT_TRUE(table->Rows[i].Phase);
    EXPECT_EQ(*table->Rows[i].Phase, std::stod(printed[i][2]));
  }
  EXPECT_THAT(table->FrequencyHeader, ::testing::HasSubstr("Frequency (Hz)"));
  EXPECT_EQ(table->LevelHeader, "Level (dB)");
  EXPECT_EQ(table->PhaseHeader, "Phase (\u00b0)");
}

TEST(ValueTables, AreNotFoundInAChartOrATitleBlock) {
  // The first two files hold charts that the curve tests read, with numbers along their axes that
  // must not pass for table columns.
  for (const char* file : {"gp_phase.pdf", "r_legend.pdf", "mpl_no_chart.pdf"}) {
    const ChartDocument document(kData + file);
    EXPECT_FALSE(ReadValueTable(document.ReadPage(0))) << file;
  }
}

struct RefusalCase {
  const char* Name;
  const char* File;
  const char* Message;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.Name;
}

class DocumentRefusals : public ::testing::TestWithParam<RefusalCase> {};

// The whole read, as the batch tool does it: open, read the page, read the
// chart; each refusal names the file.
TEST_P(DocumentRefusals, NameTheFileAndTheFault) {
  const RefusalCase& c = GetParam();
  const std::string path = kData + c.File;
  // Stays empty when nothing is thrown, which fails both checks below.
  std::string message;
  try {
    // The time limit that bomb-forms.pdf has to run into. The refusal names it in whole seconds,
    // so 1500 ms appears as 1 s.
    const ChartDocument document(path, std::chrono::milliseconds(1500));
    // The inner handler sits where document is still alive, because errors from reading the page
    // or the chart get their file name from PageName. An error from opening the file has no
    // document to ask and must name the path itself.
    try {
      ReadVectorChart(document.ReadPage(0));
    } catch (const DigitizeError& error) {
      message = document.PageName(0) + " " + error.what();
    }
  } catch (const DigitizeError& error) {
    message = error.what();
  }
  EXPECT_THAT(message, ::testing::HasSubstr(path));
  EXPECT_THAT(message, ::testing::HasSubstr(c.Message));
}

INSTANTIATE_TEST_SUITE_P(
    Documents, DocumentRefusals,
    ::testing::Values(RefusalCase{"encrypted", "encrypted.pdf", "encrypted with a password"},
                      RefusalCase{"no_chart", "mpl_no_chart.pdf", "holds no chart"},
                      RefusalCase{"linear_frequency_axis", "mpl_linear.pdf",
                                  "frequency axis is linear"},
                      RefusalCase{"nested_forms_bomb", "bomb-forms.pdf", "took longer than 1 s"},
                      RefusalCase{"labels_as_outlines", "r_legend.svg", "labels are outlines"},
                      RefusalCase{"missing", "no-such-file.pdf", "does not exist"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PageRecorder, FlattensCurvesWithinTheFlatnessAndKeepsThePen) {
  PageRecorder recorder(200, 200, std::chrono::steady_clock::now() + std::chrono::seconds(10));
  {
    // The block ends the painter before the page is read.
    QPainter painter(&recorder);
    QPen pen(QColor(10, 20, 30), 2, Qt::DashLine);
    painter.setPen(pen);
    // The transform takes each coordinate to 10 plus twice its value, so the path's ends (0, 0)
    // and (50, 0) come out at (10, 10) and (110, 10), and the pen's width of 2 becomes 4.
    painter.translate(10, 10);
    painter.scale(2, 2);
    QPainterPath path(QPointF(0, 0));
    path.cubicTo(QPointF(0, 50), QPointF(50, 50), QPointF(50, 0));
    painter.drawPath(path);
  }
  const VectorPage& page = recorder.Page();
  ASSERT_EQ(page.Paths.size(), 1u);
  const VectorPath& path = page.Paths[0];
  EXPECT_TRUE(path.Stroked);
  EXPECT_FALSE(path.Filled);
  EXPECT_EQ(path.Stroke, (Rgb{10, 20, 30}));
  EXPECT_DOUBLE_EQ(path.Width, 4);
  EXPECT_FALSE(path.Dashes.empty());
  ASSERT_EQ(path.Subpaths.size(), 1u);
  const auto& points = path.Subpaths[0];
  EXPECT_EQ(points.front(), (VectorPoint{10, 10}));
  EXPECT_EQ(points.back(), (VectorPoint{110, 10}));
  // Every chord's middle lies on the true curve within the flatness: the
  // curve is x(t) = 150 t (1 - t)·... in page points; check the distance to
  // the densely sampled curve instead of solving for t.
  std::vector<VectorPoint> dense;
  // The cubic is written out with the control points (0, 0), (0, 50), (50, 50) and (50, 0) and
  // then moved as the painter does. At t = 0.5 it gives x = 25 and y = 37.5, which is (60, 85) on
  // the page.
  for (int i = 0; i <= 20000; ++i) {
    const double t = i / 20000.0;
    const double u = 1 - t;
    const double x = 3 * u * t * t * 50 + t * t * t * 50;
    const double y = 3 * u * u * t * 50 + 3 * u * t * t * 50;
    dense.push_back({10 + 2 * x, 10 + 2 * y});
  }
  for (std::size_t i = 1; i < points.size(); ++i) {
    const VectorPoint mid{(points[i - 1].X + points[i].X) / 2, (points[i - 1].Y + points[i].Y) / 2};
    double nearest = INFINITY;
    for (const VectorPoint& d : dense)
      nearest = std::min(nearest, std::hypot(d.X - mid.X, d.Y - mid.Y));
    // The extra 0.005 allows for the gaps between the dense samples.
    EXPECT_LE(nearest, kFlatness + 0.005);
  }
}

TEST(PageRecorder, StopsAtThePathLimit) {
  PageRecorder recorder(100, 100, std::chrono::steady_clock::now() + std::chrono::seconds(60));
  {
    QPainter painter(&recorder);
    // Draws one line more than the limit, so the last one has to be dropped and the recorder has
    // to say why it stopped. The deadline is a minute away so that the count is reached first.
    for (std::size_t i = 0; i <= kMaxRecordedPaths; ++i)
      painter.drawLine(QPointF(0, 0), QPointF(1, 1));
  }
  ASSERT_TRUE(recorder.Stopped());
  EXPECT_THAT(*recorder.Stopped(), ::testing::HasSubstr("paths"));
  EXPECT_EQ(recorder.Page().Paths.size(), kMaxRecordedPaths);
}

// The window draws document curves over the page it shows: each curve's
// vertices, moved to the picture's pixels, lie on the curve's own ink.
TEST(ChartDocuments, PutTheCurvesOnThePictureTheWindowShows) {
  for (const char* file : {"r_legend.pdf", "mpl_legend.svg"}) {
    SCOPED_TRACE(file);
    double dpi = 0;
    // The curves are read separately from the file, so the picture's dpi is needed to move them
    // into the same pixels.
    const QImage picture = LoadChartPage(kData + file, 0, &dpi);
    DocumentReading reading = ReadDocumentCurves(kData + file, 0);
    ToRenderedPixels(reading, dpi);
    const FoundCurve& curve = reading.Result.Curves.at(0);
    int onInk = 0;
    for (const TracePoint& point : curve.Trace) {
      const QPoint pixel(static_cast<int>(std::lround(point.X)),
                         static_cast<int>(std::lround(point.Y)));
      // A vertex counts as on the ink when one of the 3 by 3 pixels around it is darker than mid
      // grey, which takes up the rounding to whole pixels. The bounds check comes first so that no
      // pixel outside the picture is read.
      bool dark = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          dark = dark || (picture.rect().contains(pixel + QPoint(dx, dy)) &&
                          qGray(picture.pixel(pixel + QPoint(dx, dy))) < 128);
      onInk += dark ? 1 : 0;
    }
    // In whole numbers: of 200 vertices, 190 have to lie on dark pixels.
    EXPECT_GE(onInk, static_cast<int>(curve.Trace.size()) * 95 / 100);
    // The frame's corners as reference points map the moved vertices back
    // to the values read from the paths.
    const AxisCalibration calibration(reading.References);
    for (const TracePoint& point : curve.Trace) {
      // The frequency is compared as a ratio, so the tolerance is equally strict at both ends of
      // the axis; the level is compared as a difference.
      EXPECT_NEAR(calibration.FrequencyAt({point.X, point.Y}) / point.Frequency, 1, 1e-9);
      EXPECT_NEAR(calibration.ValueAt({point.X, point.Y}).V, point.Level, 1e-9);
    }
  }
}

TEST(ChartDocuments, RenderAScannedPageAtItsImagesOwnResolution) {
  const ChartDocument document(kData + "mpl_scanned.pdf");
  const VectorPage page = document.ReadPage(0);
  EXPECT_FALSE(HasVectorFrame(page));
  // With no vector frame on the page, the resolution comes from the embedded image: 8.27 inches at
  // 150 dpi are about 1240 pixels.
  EXPECT_NEAR(ScannedImageDpi(page), 150, 1);
  double dpi = 0;
  const QImage image = document.RenderPage(0, &dpi);
  EXPECT_NEAR(dpi, 150, 1);
  EXPECT_NEAR(image.width(), 8.27 * 150, 3);
  // A vector page renders at 300 dpi.
  const ChartDocument certificate(kData + "mpl_certificate.pdf");
  // Overwrites dpi with the resolution used for this page; 8.27 inches at 300 dpi are 2481 pixels.
  const QImage rendered = certificate.RenderPage(0, &dpi);
  EXPECT_EQ(dpi, kRenderDpi);
  EXPECT_NEAR(rendered.width(), 8.27 * 300, 3);
}

}  // namespace
}  // namespace trimscribe
