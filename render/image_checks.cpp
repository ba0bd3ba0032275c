// The checks on a chart image file before it is decoded: what the decoders
// would let through without a word (data that ends early) or could not
// survive (SVG text that expands without bound).
#include "render/image_checks.h"

#include <zlib.h>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "digitize/digitize_error.h"
#include "render/image_loader.h"

namespace trimscribe {

namespace {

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

}  // namespace

bool ImageDataEndsEarly(const QString& name, const QByteArray& format) {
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

namespace {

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

}  // namespace

void RequireSmallSvg(const std::string& path, qint64 fileSize) {
  SmallSvgText(path, fileSize);
}

QByteArray SmallSvgText(const std::string& path, qint64 fileSize) {
  const std::string tooLarge =
      path + " holds more than " + MiB(kMaxSvgBytes) +
      " of SVG text, more than any chart needs: refused before drawing it.";
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  const QByteArray magic = file.peek(2);
  const bool compressed = magic == QByteArray("\x1F\x8B", 2);
  if (fileSize > kMaxSvgBytes)
    throw DigitizeError(tooLarge);
  QByteArray input = file.readAll();
  if (!compressed) {
    RequireBoundedSvgUse(path, input);
    return input;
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
  return text;
}

}  // namespace trimscribe
