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

// A run-length coded BMP (as Windows programs write them; Qt writes none),
// 8 or 4 bits a pixel: rows of runs, each row ended by 00 00.
QByteArray RunLengthBmp(int width, int height, bool fourBits, const QByteArray& data) {
  const int colors = fourBits ? 16 : 256;
  QByteArray palette;
  for (int i = 0; i < colors; ++i)
    palette += i == 1 ? QByteArray("\xC8\x46\x19\x00", 4) : QByteArray("\xFF\xFF\xFF\x00", 4);
  const int headerSize = 14 + 40 + static_cast<int>(palette.size());
  QByteArray bytes(headerSize, '\0');
  bytes[0] = 'B';
  bytes[1] = 'M';
  PutLittle32(bytes, 2, headerSize + static_cast<int>(data.size()));
  PutLittle32(bytes, 10, headerSize);
  PutLittle32(bytes, 14, 40);
  PutLittle32(bytes, 18, width);
  PutLittle32(bytes, 22, height);
  PutLittle32(bytes, 26, 1 | ((fourBits ? 4 : 8) << 16));  // planes, bits
  PutLittle32(bytes, 30, fourBits ? 2 : 1);
  PutLittle32(bytes, 34, static_cast<int>(data.size()));
  PutLittle32(bytes, 46, colors);
  bytes.replace(54, palette.size(), palette);
  return bytes + data;
}

TEST(ImageLimits, RunLengthBmpThatStopsEarlyIsDamaged) {
  const TempFolder folder;
  const std::string path = folder / "runs.bmp";
  // 200 rows of 200 pixels: two runs, an absolute stretch of three, a run.
  QByteArray row = QByteArray("\x50\x00\x50\x01\x00\x03\x01\x00\x01\x00\x25\x00", 12);
  row += QByteArray("\x00\x00", 2);
  QByteArray rows = row.repeated(200);
  QByteArray fourBitRow = QByteArray("\x64\x00\x61\x11\x03\x00", 6) + QByteArray("\x00\x00", 2);
  struct Case {
    const char* name;
    QByteArray file;
    bool loads;
  };
  const QByteArray end("\x00\x01", 2);
  for (const Case& c : {
           Case{"WithItsEndMark", RunLengthBmp(200, 200, false, rows + end), true},
           Case{"AllRowsNoEndMark", RunLengthBmp(200, 200, false, rows), true},
           Case{"FourBits", RunLengthBmp(200, 200, true, fourBitRow.repeated(200) + end), true},
           Case{"HalfTheRows", RunLengthBmp(200, 200, false, rows.left(rows.size() / 2)), false},
           Case{"CutInsideARow", RunLengthBmp(200, 200, false, rows.left(rows.size() - 7)), false},
           Case{"FourBitsHalf", RunLengthBmp(200, 200, true, fourBitRow.repeated(100)), false},
           // The end mark ends the picture; the rows after it are blank.
           Case{"EndMarkBeforeTheLastRow", RunLengthBmp(200, 4000, false, rows + end), true},
       }) {
    SCOPED_TRACE(c.name);
    WriteBytes(path, c.file);
    const std::string refusal = Refusal(path);
    if (c.loads)
      EXPECT_EQ(refusal, "(loaded)");
    else
      EXPECT_NE(refusal, "(loaded)");
  }
}

// Pixels the runs skip (a row ended early, a jump) are colour 0, the same on
// every load, not whatever the memory held.
TEST(ImageLimits, PixelsRunLengthDataSkipsAreColorZero) {
  const TempFolder folder;
  const std::string path = folder / "skips.bmp";
  // Each row: 20 pixels of colour 1, then the row ends; a jump of 5 rows.
  QByteArray row = QByteArray("\x14\x01\x00\x00", 4);
  QByteArray data = row.repeated(50) + QByteArray("\x00\x02\x00\x05", 4) + row.repeated(145);
  WriteBytes(path, RunLengthBmp(300, 200, false, data + QByteArray("\x00\x01", 2)));
  const RgbaImage first = ToRgbaImage(LoadChartImage(path));
  for (int again = 0; again < 3; ++again)
    EXPECT_TRUE(ToRgbaImage(LoadChartImage(path)).Pixels == first.Pixels);
  EXPECT_TRUE(LoadChartPixels(path).Pixels == first.Pixels);
  const Rgba paper{255, 255, 255, 255};
  const Rgba ink{0x19, 0x46, 0xC8, 255};
  EXPECT_EQ(first.At(5, 199), ink);      // bottom row, drawn
  EXPECT_EQ(first.At(250, 199), paper);  // past the row's end
  EXPECT_EQ(first.At(5, 149), paper);    // a row jumped over

  // Top down (a negative height), which the format does not allow for runs
  // but the decoder reads: the same.
  WriteBytes(path, RunLengthBmp(300, -200, false, data + QByteArray("\x00\x01", 2)));
  const RgbaImage down = ToRgbaImage(LoadChartImage(path));
  EXPECT_TRUE(ToRgbaImage(LoadChartImage(path)).Pixels == down.Pixels);
  EXPECT_EQ(down.At(250, 0), paper);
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

// A <use> draws its element again: nested, a few hundred bytes ask for
// billions of elements. Measured as if each <use> were written out, before
// anything is drawn; a chart's own <use>s (its markers and glyphs) pass.
TEST(ImageLimits, SvgUseIsBoundedBeforeItIsDrawn) {
  const TempFolder folder;
  const QByteArray head =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
      "width=\"100\" height=\"100\"><defs><rect id=\"a0\" width=\"1\" height=\"1\"/>";
  // Ten <use>s of the level below, nine levels deep: a billion rectangles.
  const auto laughs = [&](const char* attribute) {
    QByteArray text = head;
    for (int level = 1; level <= 9; ++level) {
      text += "<g id=\"a" + QByteArray::number(level) + "\">";
      for (int i = 0; i < 10; ++i)
        text += "<use " + QByteArray(attribute) + "=\"#a" + QByteArray::number(level - 1) + "\"/>";
      text += "</g>";
    }
    return text + "</defs><use xlink:href=\"#a9\"/></svg>";
  };
  QByteArray deep = head + "</defs>";
  for (int i = 0; i < 300; ++i)
    deep += "<g>";
  deep += "<rect width=\"1\" height=\"1\"/>";
  for (int i = 0; i < 300; ++i)
    deep += "</g>";
  deep += "</svg>";
  // Shallow in the text, deep once the <use>s are followed.
  QByteArray chain =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" "
      "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"9\" height=\"9\">"
      "<defs><rect id=\"c0\" width=\"1\" height=\"1\"/>";
  for (int i = 1; i <= 300; ++i) {
    chain += "<g id=\"c" + QByteArray::number(i) + "\"><use xlink:href=\"#c" +
             QByteArray::number(i - 1) + "\"/></g>";
  }
  chain += "</defs><use xlink:href=\"#c300\"/></svg>";
  const QByteArray self = head + "</defs><g id=\"loop\"><use xlink:href=\"#loop\"/></g></svg>";

  const std::string tooMuch =
      " than any chart needs, once each <use> is replaced by what it draws: refused before "
      "drawing it.";
  struct Row {
    const char* name;
    QByteArray text;
    std::string refusal;  // after the file's name
  };
  for (const Row& row : {
           Row{"laughs.svg", laughs("xlink:href"), " draws more than 8 MiB of SVG text, more"},
           Row{"plain-href.svg", laughs("href"), " draws more than 8 MiB of SVG text, more"},
           Row{"deep.svg", deep, " nests its elements more than 256 deep, more"},
           Row{"chain.svg", chain, " nests its elements more than 256 deep, more"},
           Row{"self.svg", self, " holds a <use> that draws itself, or more"},
       }) {
    for (const bool packed : {false, true}) {
      const std::string path = folder / (std::string(row.name) + (packed ? "z" : ""));
      WriteBytes(path, packed ? Gzip(row.text) : row.text);
      EXPECT_EQ(Refusal(path), path + row.refusal + tooMuch);
    }
  }
  // Within the bounds: a hundred uses of a small group, 200 levels of nesting.
  QByteArray fine = head + "<g id=\"g\">";
  for (int i = 0; i < 10; ++i)
    fine += "<use xlink:href=\"#a0\"/>";
  fine += "</g></defs>";
  for (int i = 0; i < 10; ++i)
    fine += "<use xlink:href=\"#g\"/>";
  for (int i = 0; i < 200; ++i)
    fine += "<g>";
  for (int i = 0; i < 200; ++i)
    fine += "</g>";
  fine += "</svg>";
  WriteBytes(folder / "fine.svg", fine);
  EXPECT_EQ(Refusal(folder / "fine.svg"), "(loaded)");
}

}  // namespace
}  // namespace trimscribe
