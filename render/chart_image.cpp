#include "render/chart_image.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QImageWriter>
#include <QSvgGenerator>
#include <string>

#include "files/command_error.h"
#include "render/qt_canvas.h"
#include "render/svg_canvas.h"

namespace trimscribe {

namespace {

// For PNG Qt maps quality onto zlib's levels, 100 being no compression.
constexpr int kPngQuality = 80;

std::vector<std::uint8_t> BufferBytes(const QBuffer& buffer) {
  const QByteArray& data = buffer.data();
  return {data.begin(), data.end()};
}

std::string SizeText(ImageSize size) {
  return std::to_string(size.Width) + " x " + std::to_string(size.Height);
}

std::vector<std::uint8_t> EncodePng(ImageSize size, const std::function<void(Canvas&)>& paint) {
  QImage image(size.Width, size.Height, QImage::Format_RGB32);
  if (image.isNull())
    throw CommandError("Not enough memory for a chart image of " + SizeText(size) + " pixels");
  {
    QtCanvas canvas(image);
    paint(canvas);
  }
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  // zlib's fast end: a chart is mostly flat runs of a few colours, which the
  // fastest level packs nearly as tightly as the default, in a third of the
  // time.
  writer.setQuality(kPngQuality);
  if (!writer.write(image))
    throw CommandError("The PNG image could not be made: " + writer.errorString().toStdString());
  return BufferBytes(buffer);
}

std::vector<std::uint8_t> EncodeSvg(ImageSize size, const std::function<void(Canvas&)>& paint,
                                    const std::string& title) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(QSize(size.Width, size.Height));
  generator.setViewBox(QRect(0, 0, size.Width, size.Height));
  generator.setResolution(QtCanvas::kDotsPerInch);
  // Qt 6.4 writes the title into the XML as it stands: escaped here, so a
  // title with "<" or "&" still gives a well-formed file.
  generator.setTitle(title.empty() ? QString("Trimscribe chart")
                                   : QString::fromStdString(title).toHtmlEscaped());
  {
    SvgCanvas canvas(generator);
    if (!canvas.active())
      throw CommandError("The SVG image could not be made");
    paint(canvas);
  }
  return BufferBytes(buffer);
}

}  // namespace

std::vector<std::uint8_t> EncodeChartImage(ChartImageFormat format, ImageSize size,
                                           const std::function<void(Canvas&)>& paint,
                                           const std::string& title) {
  return format == ChartImageFormat::Svg ? EncodeSvg(size, paint, title) : EncodePng(size, paint);
}

void SubstituteChartFonts() {
  QFont::insertSubstitution("Arial", "Liberation Sans");
}

}  // namespace trimscribe
