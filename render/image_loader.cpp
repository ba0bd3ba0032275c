// Chart image loading through QImageReader.
#include "render/image_loader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <utility>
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

// Whether a BMP's run-length coded pixels (8 or 4 bits) stop before their end
// mark and before their last row: the decoder leaves the rest blank without a
// word.
bool RunLengthEndsEarly(QFile& file, std::uint32_t dataAt, bool fourBits, long double rows) {
  const qint64 size = file.size();
  if (dataAt >= static_cast<std::uint64_t>(size))
    return true;
  const uchar* bytes = file.map(0, size);
  if (bytes == nullptr)
    return false;  // the decoder reports what it cannot read
  qint64 at = dataAt;
  long double row = 0;
  bool ended = false;
  while (!ended && row < rows && at + 2 <= size) {
    const unsigned count = bytes[at];
    const unsigned code = bytes[at + 1];
    at += 2;
    if (count != 0)
      continue;  // a run of one value
    if (code == 0) {
      ++row;
    } else if (code == 1) {
      ended = true;
    } else if (code == 2) {
      if (at + 2 > size)
        break;
      row += bytes[at + 1];
      at += 2;
    } else {
      // `code` pixels as they are, padded to a 16-bit boundary.
      const qint64 length = fourBits ? (code + 1) / 2 : code;
      at += (length + 1) / 2 * 2;
    }
  }
  file.unmap(const_cast<uchar*>(bytes));
  return !ended && row < rows;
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
    // Run-length data has no fixed size: it must reach its end mark, or its
    // last row, before the file ends. The others hold a whole number of
    // 4-byte words per row.
    if (compression == 1 || compression == 2)
      return RunLengthEndsEarly(file, dataAt, compression == 2, std::fabs(height));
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

std::string MiB(qint64 bytes) {
  return std::to_string(bytes >> 20) + " MiB";
}

// How deep an SVG's elements may nest, counting each <use> as the element it
// draws: the toolkit draws a nested element by calling itself, and charts
// nest a few levels, a few dozen at the most.
constexpr int kMaxSvgDepth = 256;

// A <use> draws the element it names once more, and that element may hold
// further <use>s: a few hundred bytes can ask for billions of elements, and
// the drawing takes as long as the text written out would. So the text is
// measured as it would be with every <use> replaced by what it draws, and
// held to the bound of plain text, and its nesting to kMaxSvgDepth. Only
// what the reader gets through is measured: the drawing stops where it does.
void RequireBoundedSvgUse(const std::string& path, const QByteArray& text) {
  struct Element {
    qint64 Bytes = 0;  // its own text with its children's
    QString Refers;    // the id a <use> names
    std::vector<int> Children;
  };
  std::vector<Element> elements;
  QHash<QString, int> ids;
  std::vector<std::pair<int, qint64>> open;  // element, where it starts
  QXmlStreamReader reader(text);
  while (!reader.atEnd()) {
    const qint64 before = reader.characterOffset();
    const QXmlStreamReader::TokenType token = reader.readNext();
    if (token == QXmlStreamReader::StartElement) {
      const int index = static_cast<int>(elements.size());
      Element element;
      const QXmlStreamAttributes attributes = reader.attributes();
      if (reader.name() == u"use") {
        QStringView href = attributes.value(QStringLiteral("http://www.w3.org/1999/xlink"),
                                            QStringLiteral("href"));
        if (href.isEmpty())
          href = attributes.value(QStringLiteral("href"));
        if (href.startsWith(u'#'))
          element.Refers = href.mid(1).toString();
      }
      const QStringView id = attributes.value(QStringLiteral("id"));
      if (!id.isEmpty() && !ids.contains(id.toString()))
        ids.insert(id.toString(), index);
      if (!open.empty())
        elements[static_cast<std::size_t>(open.back().first)].Children.push_back(index);
      elements.push_back(std::move(element));
      open.emplace_back(index, before);
    } else if (token == QXmlStreamReader::EndElement && !open.empty()) {
      const auto [index, start] = open.back();
      elements[static_cast<std::size_t>(index)].Bytes = reader.characterOffset() - start;
      open.pop_back();
    }
  }
  for (const auto& [index, start] : open)
    elements[static_cast<std::size_t>(index)].Bytes = reader.characterOffset() - start;

  // Sizes and depths as drawn, children first, without recursion (the text
  // may nest deeply); a <use> that ends up drawing itself counts as beyond
  // every bound.
  constexpr qint64 kBeyond = std::numeric_limits<qint64>::max() / 4;
  enum class State : unsigned char { New, Open, Done };
  std::vector<State> state(elements.size(), State::New);
  std::vector<qint64> drawn(elements.size(), 0);
  std::vector<int> depth(elements.size(), 0);
  const auto target = [&](int index) -> int {
    const QString& refers = elements[static_cast<std::size_t>(index)].Refers;
    return refers.isEmpty() ? -1 : ids.value(refers, -1);
  };
  const std::string refused =
      " than any chart needs, once each <use> is replaced by what it draws: refused before "
      "drawing it.";
  for (std::size_t root = 0; root < elements.size(); ++root) {
    if (state[root] != State::New)
      continue;
    std::vector<int> stack{static_cast<int>(root)};
    while (!stack.empty()) {
      const int index = stack.back();
      const auto at = static_cast<std::size_t>(index);
      if (state[at] == State::New) {
        state[at] = State::Open;
        for (const int child : elements[at].Children) {
          if (state[static_cast<std::size_t>(child)] == State::New)
            stack.push_back(child);
        }
        if (const int to = target(index); to >= 0) {
          if (state[static_cast<std::size_t>(to)] == State::Open)
            throw DigitizeError(path + " holds a <use> that draws itself, or more" + refused);
          if (state[static_cast<std::size_t>(to)] == State::New)
            stack.push_back(to);
        }
        continue;
      }
      stack.pop_back();
      if (state[at] == State::Done)
        continue;
      qint64 bytes = elements[at].Bytes;
      int deepest = 0;
      // Each child's own text is inside this element's already; only what
      // its <use>s add is more.
      for (const int child : elements[at].Children) {
        const auto c = static_cast<std::size_t>(child);
        bytes = std::min(kBeyond, bytes + drawn[c] - elements[c].Bytes);
        deepest = std::max(deepest, depth[c]);
      }
      if (const int to = target(index); to >= 0) {
        bytes = std::min(kBeyond, bytes + drawn[static_cast<std::size_t>(to)]);
        deepest = std::max(deepest, depth[static_cast<std::size_t>(to)]);
      }
      drawn[at] = bytes;
      depth[at] = deepest + 1;
      state[at] = State::Done;
      if (bytes > kMaxSvgBytes)
        throw DigitizeError(path + " draws more than " + MiB(kMaxSvgBytes) + " of SVG text, more" +
                            refused);
      if (depth[at] > kMaxSvgDepth) {
        throw DigitizeError(path + " nests its elements more than " + std::to_string(kMaxSvgDepth) +
                            " deep, more" + refused);
      }
    }
  }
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
  if (fileSize > kMaxSvgBytes)
    throw DigitizeError(tooLarge);
  QByteArray input = file.readAll();
  if (!compressed) {
    RequireBoundedSvgUse(path, input);
    return;
  }
  QByteArray text;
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
    const auto got = static_cast<qint64>(buffer.size() - stream.avail_out);
    expanded += got;
    if (expanded > kMaxSvgBytes) {
      inflateEnd(&stream);
      throw DigitizeError(tooLarge);
    }
    text.append(reinterpret_cast<const char*>(buffer.data()), got);
    if (status == Z_BUF_ERROR && stream.avail_in == 0)
      break;
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END)
    throw DigitizeError("Cannot read " + path + ": the image is damaged or truncated.");
  RequireBoundedSvgUse(path, text);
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
  if (EndsEarly(name, format))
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
