// Tick label texts drawn at sizes from a small screen chart to a 600 dpi
// scan, scaled for the reader and read by Tesseract: the value read is the
// value printed.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>

#include "digitize/label_strip.h"
#include "digitize/tesseract_reader.h"
#include "digitize/tick_label.h"

namespace trimscribe {
namespace {

// The text drawn black on white, `digit` pixels high to the top of its
// digits, cut tight to its ink.
GrayImage Drawn(const QString& text, double digit) {
  QFont font("Liberation Sans");
  font.setPixelSize(std::max(4, static_cast<int>(std::lround(digit / 0.716))));
  const QFontMetricsF metrics(font);
  const int width = static_cast<int>(metrics.horizontalAdvance(text)) + 8;
  const int height = static_cast<int>(metrics.height()) + 8;
  QImage image(width, height, QImage::Format_Grayscale8);
  image.fill(255);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QPointF(4, 4 + metrics.ascent()), text);
  painter.end();
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (image.constScanLine(y)[x] < 160) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  GrayImage cut(std::max(1, right - left + 1), std::max(1, bottom - top + 1));
  for (int y = 0; y < cut.Height; ++y)
    for (int x = 0; x < cut.Width; ++x)
      cut.At(x, y) = image.constScanLine(top + y)[left + x];
  return cut;
}

TEST(TesseractReader, ReadsLabelTextsAtEverySizeOnceScaled) {
  TesseractReader reader;
  const struct {
    const char* text;
    double value;
  } labels[] = {
      {"20", 20},       {"1k", 1000},     {"2.5k", 2500},     {"1 kHz", 1000},   {"20 Hz", 20},
      {"1e3", 1000},    {"1E+04", 10000}, {"+5", 5},          {"\u221210", -10}, {"-10", -10},
      {"5 dB", 5},      {"0dB", 0},       {"-90\u00B0", -90}, {"180", 180},      {"20,000", 20000},
      {"10000", 10000}, {"2,5", 2.5},     {"-6", -6},         {"+4", 4},         {"500", 500},
  };
  int wrong = 0, total = 0;
  // At 9 pixels a comma and a point are a pixel or two apart: a misread or
  // two is left to the fit to outvote. From 14 pixels on, none.
  int tinyWrong = 0;
  for (const double digit : {9.0, 14.0, 24.0, 60.0, 100.0}) {
    for (const auto& label : labels) {
      const GrayImage strip = Drawn(QString::fromUtf8(label.text), digit);
      const std::string read = reader.ReadLine(ScaleForReading(strip, ReadingScale(digit)));
      const auto value = ReadTickLabel(read);
      ++total;
      if (!value || value->Value != label.value) {
        ++wrong;
        std::printf("    digits %g px: '%s' read as '%s'\n", digit, label.text, read.c_str());
        if (digit < 10)
          ++tinyWrong;
        else
          ADD_FAILURE() << "digits " << digit << " px: '" << label.text << "' read as '" << read
                        << "'";
      }
    }
  }
  std::printf("    %d of %d labels misread\n", wrong, total);
  EXPECT_LE(tinyWrong, 2);
}

}  // namespace
}  // namespace trimscribe
