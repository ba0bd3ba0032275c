// Chart image loading through QImageReader.
#include "render/image_loader.h"

#include <QFileInfo>
#include <QImageReader>
#include <cstring>
#include <mutex>

#include "digitize/digitize_error.h"

namespace trimscribe {

namespace {

// Decoders report a damaged file (a JPEG that ends early, a PNG whose data
// stops) as a warning and still hand back an image, grey or transparent
// where the data ran out. Any warning during the decode marks the file as
// broken.
class DecodeWarnings {
 public:
  DecodeWarnings() {
    count_ = 0;
    previous_ = qInstallMessageHandler(&DecodeWarnings::Handle);
  }
  DecodeWarnings(const DecodeWarnings&) = delete;
  DecodeWarnings& operator=(const DecodeWarnings&) = delete;
  ~DecodeWarnings() { qInstallMessageHandler(previous_); }
  int Count() const { return count_; }

 private:
  static void Handle(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type != QtDebugMsg && type != QtInfoMsg)
      ++count_;
  }
  static inline int count_ = 0;
  QtMessageHandler previous_ = nullptr;
};

}  // namespace

QImage LoadChartImage(const std::string& path) {
  const QString name = QString::fromStdString(path);
  const QFileInfo info(name);
  if (!info.exists())
    throw DigitizeError("Cannot open " + path + ": the file does not exist.");
  if (!info.isFile())
    throw DigitizeError("Cannot open " + path + ": it is not a file.");
  if (info.size() == 0)
    throw DigitizeError(path + " is empty: it holds no image.");

  // Room for the largest image allowed, decoded at 32 bits per pixel, and no
  // more: a damaged header that claims more is refused by the decoder.
  static std::once_flag limitSet;
  std::call_once(limitSet, [] {
    QImageReader::setAllocationLimit(static_cast<int>(kMaxChartPixels * 4 / 1000000 + 16));
  });

  QImageReader reader(name);
  reader.setAutoTransform(true);
  if (!reader.canRead()) {
    if (reader.error() == QImageReader::UnsupportedFormatError) {
      throw DigitizeError(path +
                          " is not an image in a format this editor reads (PNG, JPEG, BMP, TIFF, "
                          "WebP, GIF and others).");
    }
    throw DigitizeError("Cannot read " + path + ": " + reader.errorString().toStdString() + ".");
  }
  const QSize size = reader.size();
  if (size.isValid() && static_cast<long long>(size.width()) * size.height() > kMaxChartPixels) {
    throw DigitizeError(path + " is " + std::to_string(size.width()) + " x " +
                        std::to_string(size.height()) +
                        " pixels, over the limit of 100 megapixels: scale it down first.");
  }
  QImage image;
  int warnings = 0;
  {
    const DecodeWarnings watch;
    image = reader.read();
    warnings = watch.Count();
  }
  if (image.isNull() || warnings != 0)
    throw DigitizeError("Cannot read " + path + ": the image is damaged or truncated.");
  if (static_cast<long long>(image.width()) * image.height() > kMaxChartPixels) {
    throw DigitizeError(path + " is over the limit of 100 megapixels: scale it down first.");
  }
  return image;
}

RgbaImage ToRgbaImage(const QImage& image) {
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  RgbaImage pixels;
  pixels.Width = rgba.width();
  pixels.Height = rgba.height();
  pixels.Pixels.resize(static_cast<std::size_t>(pixels.Width) *
                       static_cast<std::size_t>(pixels.Height));
  const std::size_t rowBytes = static_cast<std::size_t>(pixels.Width) * sizeof(Rgba);
  for (int y = 0; y < pixels.Height; ++y) {
    std::memcpy(
        &pixels.Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(pixels.Width)],
        rgba.constScanLine(y), rowBytes);
  }
  return pixels;
}

}  // namespace trimscribe
