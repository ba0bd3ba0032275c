// Chart image loading through QImageReader.
#include "render/image_loader.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "digitize/digitize_error.h"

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

std::uint32_t Little32(const QByteArray& bytes, int at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::uint16_t Little16(const QByteArray& bytes, int at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// Whether the file's data ends before its format says it does. Some decoders
// (BMP, GIF) fill what is missing without a word, and a BMP header may claim
// far more pixels than the file holds: those are caught here, before any
// memory is set aside for the pixels.
bool EndsEarly(const QString& name, const QByteArray& format) {
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly))
    return false;  // the decoder reports it
  const qint64 size = file.size();
  const QByteArray head = file.read(64);
  constexpr qint64 kTail = 4096;
  file.seek(std::max<qint64>(0, size - kTail));
  const QByteArray tail = file.read(kTail);
  if (format == "bmp") {
    if (head.size() < 30 || !head.startsWith("BM"))
      return false;
    const std::uint32_t dataAt = Little32(head, 10);
    const std::uint32_t headerSize = Little32(head, 14);
    long double width = 0;
    long double height = 0;
    long double bits = 0;
    std::uint32_t compression = 0;
    if (headerSize == 12) {
      width = Little16(head, 18);
      height = Little16(head, 20);
      bits = Little16(head, 24);
    } else if (headerSize >= 40 && head.size() >= 34) {
      width = static_cast<std::int32_t>(Little32(head, 18));
      height = static_cast<std::int32_t>(Little32(head, 22));
      bits = Little16(head, 28);
      compression = Little32(head, 30);
    } else {
      return false;
    }
    // Run-length data has no fixed size; the others a whole number of
    // 4-byte words per row.
    if (compression != 0 && compression != 3 && compression != 6)
      return false;
    const long double row = std::floor((std::fabs(width) * bits + 31) / 32) * 4;
    return dataAt + row * std::fabs(height) > static_cast<long double>(size);
  }
  if (format == "png")
    return !tail.contains(QByteArray("IEND\xAE\x42\x60\x82", 8));
  if (format == "jpeg" || format == "jpg")
    return !tail.contains(QByteArray("\xFF\xD9", 2));
  if (format == "gif") {
    // The trailer ends the file; some writers pad after it with zeros.
    qsizetype last = tail.size() - 1;
    while (last >= 0 && tail[last] == '\0')
      --last;
    return last < 0 || tail[last] != '\x3B';
  }
  if (format == "webp") {
    return head.size() >= 12 && head.startsWith("RIFF") &&
           static_cast<qint64>(Little32(head, 4)) + 8 > size;
  }
  return false;
}

std::string MiB(qint64 bytes) {
  return std::to_string(bytes >> 20) + " MiB";
}

// An SVG is text the toolkit parses whole and draws element by element: its
// size bounds the time and memory the drawing takes. A compressed one is
// measured as it expands, and refused as soon as it expands beyond the bound.
void RequireSmallSvg(const std::string& path, qint64 fileSize) {
  const std::string tooLarge =
      path + " holds more than " + MiB(kMaxSvgBytes) +
      " of SVG text, more than any chart needs: refused before drawing it.";
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly))
    return;
  const QByteArray magic = file.peek(2);
  const bool compressed = magic == QByteArray("\x1F\x8B", 2);
  if (!compressed) {
    if (fileSize > kMaxSvgBytes)
      throw DigitizeError(tooLarge);
    return;
  }
  if (fileSize > kMaxSvgBytes)
    throw DigitizeError(tooLarge);
  QByteArray input = file.readAll();
  z_stream stream{};
  // 16 + window bits: a gzip stream, as compressed SVG files are.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
    throw DigitizeError("Cannot read " + path + ": not enough memory to expand it.");
  stream.next_in = reinterpret_cast<Bytef*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  std::vector<unsigned char> buffer(1 << 16);
  qint64 expanded = 0;
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = buffer.data();
    stream.avail_out = static_cast<uInt>(buffer.size());
    status = inflate(&stream, Z_NO_FLUSH);
    expanded += static_cast<qint64>(buffer.size() - stream.avail_out);
    if (expanded > kMaxSvgBytes) {
      inflateEnd(&stream);
      throw DigitizeError(tooLarge);
    }
    if (status == Z_BUF_ERROR && stream.avail_in == 0)
      break;
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END)
    throw DigitizeError("Cannot read " + path + ": the image is damaged or truncated.");
}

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
  if (EndsEarly(name, format))
    throw DigitizeError(damaged);
  QSize expected = size;
  if (reader.transformation() & QImageIOHandler::TransformationRotate90)
    expected.transpose();
  quiet.Reset();
  QImage image = reader.read();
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

bool WithinPixelLimit(long long width, long long height) {
  return width >= 0 && height >= 0 && width * height <= kMaxChartPixels;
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
