// Exported chart images: a PNG of the requested size with the grid where the
// chart's geometry puts it, and an SVG that is well-formed XML with the
// requested view box and the curve as a vector path.
#include <gtest/gtest.h>

#include <QImage>
#include <QXmlStreamReader>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "render/chart_image.h"
#include "tests/support/fake_host.h"

namespace trimscribe {
namespace {

using testing::EditorFixture;

// Keeps a copy where TRIMSCRIBE_RENDER_DIR says, to look at.
void Keep(const std::vector<std::uint8_t>& bytes, const char* name) {
  if (const char* folder = std::getenv("TRIMSCRIBE_RENDER_DIR")) {
    std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
}

std::vector<std::uint8_t> Render(EditorFixture& f, ChartImageFormat format, ImageSize size) {
  ChartScales scales;
  return EncodeChartImage(format, size, [&](Canvas& canvas) {
    f.editor.DrawChart(canvas, size.Width, size.Height, scales);
  });
}

TEST(ChartImage, PngHasTheSizeAndTheGridColumnsOfTheFormula) {
  EditorFixture f;
  for (const ImageSize size : {ImageSize{1600, 900}, ImageSize{320, 200}}) {
    const auto bytes = Render(f, ChartImageFormat::Png, size);
    Keep(bytes, "chart.png");
    QImage image;
    ASSERT_TRUE(image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG"));
    ASSERT_EQ(image.size(), QSize(size.Width, size.Height));
    const double lowest = f.graph()[0].Frequency;
    const double pixelsPerLnHz = size.Width / std::log(24000 / lowest);
    for (double frequency : {100.0, 1000.0, 10000.0}) {
      const int column =
          static_cast<int>(std::nearbyint(std::log(frequency / lowest) * pixelsPerLnHz));
      EXPECT_EQ(image.pixel(column, 5) & 0xFFFFFF, 0x808080u) << frequency << " Hz at " << column;
      EXPECT_EQ(image.pixel(column + 2, 5) & 0xFFFFFF, 0x000000u) << frequency;
    }
  }
}

TEST(ChartImage, SvgIsXmlWithTheViewBoxAndTheCurvePath) {
  EditorFixture f;
  const auto bytes = Render(f, ChartImageFormat::Svg, {1600, 900});
  Keep(bytes, "chart.svg");
  QXmlStreamReader xml(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                  static_cast<qsizetype>(bytes.size())));
  QString viewBox;
  QString stroke;
  int curvePoints = 0;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement)
      continue;
    if (xml.name() == u"svg")
      viewBox = xml.attributes().value("viewBox").toString();
    if (xml.name() == u"g" && xml.attributes().hasAttribute("stroke"))
      stroke = xml.attributes().value("stroke").toString();
    // The magnitude curve, yellow: one vertex per grid point.
    if (xml.name() == u"polyline" && stroke == "#ffff00") {
      curvePoints = static_cast<int>(
          xml.attributes().value("points").toString().split(' ', Qt::SkipEmptyParts).size());
    }
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(viewBox, "0 0 1600 900");
  EXPECT_EQ(curvePoints, 309);
}

}  // namespace
}  // namespace trimscribe
