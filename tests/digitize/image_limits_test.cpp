// What the image loader refuses that its decoders let through: data that ends
// early in every format, headers that claim more pixels than the file holds,
// SVG text too large to draw, and the pixel limit's exact edge. Nothing the
// decoders print may reach the terminal.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <cstdio>
#include <fstream>
#include <string>

#include "digitize/digitize_error.h"
#include "render/image_loader.h"
#include "tests/support/drawn_chart.h"
#include "tests/support/temp_folder.h"

namespace trimscribe {
namespace {

using testing::DrawnChart;
using testing::TempFolder;

void WriteBytes(const std::string& path, const QByteArray& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.constData(), bytes.size());
}

QByteArray Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
  return bytes;
}

QByteArray FileBytes(const std::string& path) {
  QFile file(QString::fromStdString(path));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  return file.readAll();
}

// The loader's refusal, or "(loaded)".
std::string Refusal(const std::string& path) {
  try {
    LoadChartImage(path);
  } catch (const DigitizeError& error) {
    return error.what();
  }
  return "(loaded)";
}

void PutLittle32(QByteArray& bytes, int at, std::int32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + i] = static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
}

QByteArray Gzip(const QByteArray& text) {
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(text.size()))),
                 '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(static_cast<qsizetype>(stream.total_out));
  deflateEnd(&stream);
  return out;
}

// Standard error while `body` runs, read back from a temporary file.
std::string StderrOf(const std::function<void()>& body) {
  std::fflush(stderr);
  char name[] = "/tmp/trimscribe-stderr-XXXXXX";
  const int file = ::mkstemp(name);
  const int saved = ::dup(2);
  ::dup2(file, 2);
  body();
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  ::close(file);
  QFile read(name);
  read.open(QIODevice::ReadOnly);
  const std::string text = read.readAll().toStdString();
  ::unlink(name);
  return text;
}

TEST(ImageLimits, DataThatEndsEarlyIsDamagedInEveryFormat) {
  const QImage chart = DrawnChart({.Width = 400, .Height = 240}).Draw();
  const TempFolder folder;
  struct Format {
    const char* name;
    QByteArray whole;
  };
  const Format formats[] = {
      {"png", Encoded(chart, "png")},
      {"jpeg", Encoded(chart, "jpeg")},
      {"bmp", Encoded(chart, "bmp")},
      {"tiff", Encoded(chart, "tiff")},
      {"webp", Encoded(chart, "webp")},
      // Drawn by another program: Qt writes no GIF.
      {"gif", FileBytes(TRIMSCRIBE_TEST_DATA "/images/chart.gif")},
  };
  for (const Format& format : formats) {
    SCOPED_TRACE(format.name);
    const std::string path = folder / (std::string("chart.") + format.name);
    WriteBytes(path, format.whole);
    EXPECT_EQ(Refusal(path), "(loaded)");
    for (const double kept : {0.95, 0.6}) {
      WriteBytes(path, format.whole.left(static_cast<qsizetype>(format.whole.size() * kept)));
      std::string refusal;
      const std::string printed = StderrOf([&] { refusal = Refusal(path); });
      EXPECT_EQ(refusal, "Cannot read " + path + ": the image is damaged or truncated.") << kept;
      EXPECT_EQ(printed, "") << kept;
    }
  }
}

TEST(ImageLimits, HeadersThatClaimMoreThanTheFileHoldsAreRefusedBeforeDecoding) {
  const TempFolder folder;
  const QByteArray bmp = Encoded(DrawnChart({.Width = 400, .Height = 200}).Draw(), "bmp");
  struct Case {
    const char* name;
    std::int32_t width, height;
    const char* message;
  };
  const Case cases[] = {
      // 100 megapixels, top-down, over 400 x 200 pixels of data.
      {"BottomUpClaim", 10000, 10000, ": the image is damaged or truncated."},
      {"TopDownClaim", 10000, -10000, ": the image is damaged or truncated."},
      {"OverTheLimit", 10000, 10001, " is 10000 x 10001 pixels, over the limit of 100 megapixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray claim = bmp;
    PutLittle32(claim, 18, c.width);
    PutLittle32(claim, 22, c.height);
    const std::string path = folder / "claim.bmp";
    WriteBytes(path, claim);
    EXPECT_NE(Refusal(path).find(c.message), std::string::npos) << Refusal(path);
  }
}

// The limit is on the product: 100 megapixels in any shape is allowed, one
// row more is not. Headers alone show it, without decoding 400 MB.
TEST(ImageLimits, OneHundredMegapixelsExactlyIsWithinTheLimit) {
  EXPECT_TRUE(WithinPixelLimit(10000, 10000));
  EXPECT_TRUE(WithinPixelLimit(12500, 8000));
  EXPECT_FALSE(WithinPixelLimit(10000, 10001));
  EXPECT_FALSE(WithinPixelLimit(8001, 12500));
  const TempFolder folder;
  const std::string path = folder / "claim.png";
  for (const auto& [width, height] : {std::pair{10000, 10000}, std::pair{12500, 8000}}) {
    WriteBytes(path, testing::PngClaimingSize(width, height));
    // Past the limit's test; the file itself holds no such image.
    EXPECT_EQ(Refusal(path), "Cannot read " + path + ": the image is damaged or truncated.");
  }
  WriteBytes(path, testing::PngClaimingSize(10000, 10001));
  EXPECT_EQ(Refusal(path), path +
                               " is 10000 x 10001 pixels, over the limit of 100 megapixels: scale "
                               "it down first.");
}

TEST(ImageLimits, SvgTextIsBoundedBeforeItIsDrawn) {
  const TempFolder folder;
  const QByteArray chart = FileBytes(TRIMSCRIBE_TEST_DATA "/images/chart.svg");
  // A chart drawn by another program, with its labels as text, reads plain
  // and compressed.
  WriteBytes(folder / "chart.svg", chart);
  EXPECT_EQ(Refusal(folder / "chart.svg"), "(loaded)");
  WriteBytes(folder / "chart.svgz", Gzip(chart));
  EXPECT_EQ(Refusal(folder / "chart.svgz"), "(loaded)");

  // Tens of megabytes of elements that compress to a few kilobytes.
  QByteArray bomb = chart.left(chart.indexOf("</svg>"));
  const QByteArray element =
      "<rect x=\"1\" y=\"1\" width=\"398\" height=\"238\" fill=\"#123456\"/>\n";
  bomb += element.repeated(static_cast<qsizetype>(kMaxSvgBytes / element.size() + 1000));
  bomb += "</svg>\n";
  const QByteArray packed = Gzip(bomb);
  ASSERT_LT(packed.size(), 1 << 20);
  const std::string tooMuch = " holds more than 8 MiB of SVG text, more than any chart needs";
  for (const auto& [name, bytes] : {std::pair{"bomb.svgz", packed}, std::pair{"big.svg", bomb}}) {
    WriteBytes(folder / name, bytes);
    EXPECT_EQ(Refusal(folder / name), folder / name + tooMuch + ": refused before drawing it.");
  }
  // A compressed file cut short.
  WriteBytes(folder / "cut.svgz", Gzip(chart).left(Gzip(chart).size() / 2));
  EXPECT_EQ(Refusal(folder / "cut.svgz"),
            "Cannot read " + (folder / "cut.svgz") + ": the image is damaged or truncated.");
}

}  // namespace
}  // namespace trimscribe
