// Chart image loading through QImageReader, after the file's own checks
// (render/image_checks.h).
#include "render/image_loader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "digitize/digitize_error.h"
#include "render/image_checks.h"

namespace trimscribe {

namespace {

// Everything the toolkit and its decoders say while a file is looked at and
// decoded is held back from the terminal: libpng and libtiff report damage in
// their own words (libtiff with a made-up file name), and the refusal says it
// better. Decoders report a damaged file (a JPEG that ends early, a PNG whose
// data stops) as a warning and still hand back an image, grey or transparent
// where the data ran out, so a warning during the decode marks the file as
// broken.
class QuietToolkit {
 public:
  QuietToolkit() {
    warnings_ = 0;
    lastWarning_.clear();
    previous_ = qInstallMessageHandler(&QuietToolkit::Handle);
  }
  QuietToolkit(const QuietToolkit&) = delete;
  QuietToolkit& operator=(const QuietToolkit&) = delete;
  ~QuietToolkit() { qInstallMessageHandler(previous_); }
  // Starts counting afresh, for the decode itself.
  void Reset() {
    warnings_ = 0;
    lastWarning_.clear();
  }
  int Warnings() const { return warnings_; }
  const QString& LastWarning() const { return lastWarning_; }

 private:
  static void Handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) {
      ++warnings_;
      lastWarning_ = message;
    }
  }
  static inline int warnings_ = 0;
  static inline QString lastWarning_;
  QtMessageHandler previous_ = nullptr;
};

// Some decoder libraries (libtiff among them) write to the standard error
// stream directly, past the toolkit's message handler: while a file is looked
// at and decoded, that stream goes nowhere. The decode runs on the one thread
// that asked for it; the stream is back as soon as it returns or throws.
class SilentStandardError {
 public:
  SilentStandardError() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && nowhere >= 0)
      ::dup2(nowhere, STDERR_FILENO);
    if (nowhere >= 0)
      ::close(nowhere);
  }
  SilentStandardError(const SilentStandardError&) = delete;
  SilentStandardError& operator=(const SilentStandardError&) = delete;
  ~SilentStandardError() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
    }
  }

 private:
  int saved_ = -1;
};

// Asks the kernel to back a large buffer, not yet written, with huge pages:
// at 100 megapixels a picture is 400 MB, and filling it a 4 KiB page at a
// time costs more than decoding it. Only a hint; nothing changes but speed.
void PreferHugePages(void* data, std::size_t bytes) {
  constexpr std::uintptr_t kHuge = 2u << 20;
  if (bytes < 16 * kHuge)
    return;
  const auto start = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
  if (end > start)
    ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace

void RequireBoundedSvg(const std::string& path) {
  RequireSmallSvg(path, QFileInfo(QString::fromStdString(path)).size());
}

namespace {

// The image a decoder is to fill, of the size and format it will have; a
// null image lets the decoder allocate its own.
using Target = std::function<QImage(QSize, QImage::Format)>;

QImage Load(const std::string& path, const Target& target) {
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

  const SilentStandardError silent;
  QuietToolkit quiet;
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
  const QByteArray format = reader.format();
  if (format == "svg" || format == "svgz")
    RequireSmallSvg(path, info.size());
  const QSize size = reader.size();
  const std::string overLimit = " pixels, over the limit of 100 megapixels: scale it down first.";
  if (size.isValid() && !WithinPixelLimit(size.width(), size.height())) {
    throw DigitizeError(path + " is " + std::to_string(size.width()) + " x " +
                        std::to_string(size.height()) + overLimit);
  }
  const std::string damaged = "Cannot read " + path + ": the image is damaged or truncated.";
  if (ImageDataEndsEarly(name, format))
    throw DigitizeError(damaged);
  QSize expected = size;
  if (reader.transformation() & QImageIOHandler::TransformationRotate90)
    expected.transpose();
  quiet.Reset();
  // The PNG and JPEG decoders write every pixel of an image of the right size
  // and format when they are given one; others (GIF) may draw over what it
  // holds, and get none.
  QImage image;
  const bool known = size.isValid() && reader.imageFormat() != QImage::Format_Invalid;
  if ((format == "png" || format == "jpeg") && known)
    image = target(size, reader.imageFormat());
  // Run-length BMP data may skip pixels (a line ended early, a jump), which
  // the decoder leaves as the memory held them: they are colour 0, as every
  // BMP reader shows them, rather than whatever was there before.
  // The header of a top-down BMP gives its height as negative.
  if (format == "bmp" && reader.imageFormat() != QImage::Format_Invalid && size.width() > 0 &&
      size.height() != 0 && WithinPixelLimit(size.width(), std::abs(size.height()))) {
    image = QImage(size.width(), std::abs(size.height()), reader.imageFormat());
    if (!image.isNull())
      image.fill(0);
  }
  if (!reader.read(&image))
    image = QImage();
  if (image.isNull() && quiet.LastWarning().contains("allocation limit"))
    throw DigitizeError(path + " is too large to decode: over the limit of 100 megapixels.");
  if (image.isNull() || quiet.Warnings() != 0 || (expected.isValid() && image.size() != expected))
    throw DigitizeError(damaged);
  if (!WithinPixelLimit(image.width(), image.height())) {
    throw DigitizeError(path + " is " + std::to_string(image.width()) + " x " +
                        std::to_string(image.height()) + overLimit);
  }
  return image;
}

// Where the pixels of a decoder's 32-bit image lie in memory: the bytes of
// 0xAARRGGBB words, or already R, G, B, A.
bool IsWords(QImage::Format format) {
  return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32;
}

Rgba FromWord(QRgb word, bool opaque) {
  return {static_cast<std::uint8_t>(qRed(word)), static_cast<std::uint8_t>(qGreen(word)),
          static_cast<std::uint8_t>(qBlue(word)),
          opaque ? std::uint8_t{255} : static_cast<std::uint8_t>(qAlpha(word))};
}

}  // namespace

QImage LoadChartImage(const std::string& path) {
  return Load(path, [](QSize size, QImage::Format format) {
    QImage image(size, format);
    if (!image.isNull())
      PreferHugePages(image.bits(), static_cast<std::size_t>(image.sizeInBytes()));
    return image;
  });
}

RgbaImage LoadChartPixels(const std::string& path) {
  // The decoder writes straight into the digitizer's buffer, which is then
  // turned into RGBA where it lies: one picture in memory, not two.
  RgbaImage pixels;
  uchar* buffer = nullptr;
  const QImage image = Load(path, [&](QSize size, QImage::Format format) {
    if (!IsWords(format) && format != QImage::Format_RGBA8888)
      return QImage();
    const auto count =
        static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height());
    pixels.Pixels.reserve(count);
    PreferHugePages(pixels.Pixels.data(), count * sizeof(Rgba));
    pixels.Pixels.resize(count);
    pixels.Width = size.width();
    pixels.Height = size.height();
    buffer = reinterpret_cast<uchar*>(pixels.Pixels.data());
    return QImage(buffer, size.width(), size.height(), size.width() * 4, format);
  });
  if (buffer == nullptr || image.constBits() != buffer ||
      image.size() != QSize(pixels.Width, pixels.Height) ||
      image.bytesPerLine() != image.width() * 4)
    return ToRgbaImage(image);
  if (IsWords(image.format())) {
    const bool opaque = image.format() == QImage::Format_RGB32;
    const auto* words = reinterpret_cast<const QRgb*>(buffer);
    for (std::size_t i = 0; i < pixels.Pixels.size(); ++i)
      pixels.Pixels[i] = FromWord(words[i], opaque);
  }
  return pixels;
}

bool WithinPixelLimit(long long width, long long height) {
  return width >= 0 && height >= 0 && width * height <= kMaxChartPixels;
}

RgbaImage ToRgbaImage(const QImage& image) {
  // The decoders' usual 32-bit formats are taken pixel by pixel, without a
  // converted copy of the whole image first: at 100 megapixels that copy is
  // 400 MB more, and most of the time the load takes. An RGB32 pixel is
  // opaque whatever its top byte holds, as the toolkit's conversion has it.
  const QImage::Format format = image.format();
  const bool words = IsWords(format);
  const QImage converted = words || format == QImage::Format_RGBA8888
                               ? QImage()
                               : image.convertToFormat(QImage::Format_RGBA8888);
  const QImage& source = converted.isNull() ? image : converted;
  RgbaImage pixels;
  pixels.Width = source.width();
  pixels.Height = source.height();
  const auto width = static_cast<std::size_t>(pixels.Width);
  // Filled row by row as converted: sized up front, every pixel would be
  // written twice.
  pixels.Pixels.reserve(width * static_cast<std::size_t>(pixels.Height));
  PreferHugePages(pixels.Pixels.data(), pixels.Pixels.capacity() * sizeof(Rgba));
  const bool opaque = format == QImage::Format_RGB32;
  std::vector<Rgba> row(words ? width : 0);
  for (int y = 0; y < pixels.Height; ++y) {
    if (!words) {
      const auto* from = reinterpret_cast<const Rgba*>(source.constScanLine(y));
      pixels.Pixels.insert(pixels.Pixels.end(), from, from + width);
      continue;
    }
    const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    for (std::size_t x = 0; x < width; ++x)
      row[x] = FromWord(from[x], opaque);
    pixels.Pixels.insert(pixels.Pixels.end(), row.begin(), row.end());
  }
  return pixels;
}

}  // namespace trimscribe
