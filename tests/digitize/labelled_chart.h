// A chart drawn by the tests with a chosen style of tick labels: a black
// frame, a grey log-frequency and level grid, labels below and left of the
// frame, and one curve. Its true scale is known, so the axes found on it can
// be checked to the pixel.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <cmath>
#include <vector>

#include "digitize/axis_calibration.h"
#include "tests/support/drawn_chart.h"

namespace trimscribe::testing {

// FrequencyTexts gives Draw the strings for KiloSuffix, Plain and Hertz. Powers gets none there,
// because its raised exponents need a second font and Draw places them itself.
enum class FrequencyLabels { KiloSuffix, Plain, Powers, Hertz, None };
enum class LevelLabels { Signed, Decibels, None };

struct LabelledChartOptions {
  int Width = 2000;
  int Height = 1200;
  FrequencyLabels Frequencies = FrequencyLabels::KiloSuffix;
  LevelLabels Levels = LevelLabels::Signed;
  bool LinearFrequency = false;  // 0 to 20 kHz on a linear axis
  double Degrees = 0;            // the page turned clockwise about its centre
  double FontPixels = 24;
};

class LabelledChart {
 public:
  explicit LabelledChart(LabelledChartOptions options = {}) : o_(options) {}

  static constexpr double kLowHz = 20, kHighHz = 20000, kTopDb = 12, kBottomDb = -12;

  // With the default 2000 by 1200 pixels the frame runs from 200 to 1900 across and from 72 to
  // 1020 down.
  double Left() const { return o_.Width * 0.10; }
  double Right() const { return o_.Width * 0.95; }
  double Top() const { return o_.Height * 0.06; }
  double Bottom() const { return o_.Height * 0.85; }

  // Gives the position before the page is turned. The log axis spans three decades, hence the
  // division by 3: at the default size 200 Hz lies at x = 200 + 1700 / 3 = 766.7, and 0 dB halfway
  // down at y = 546. On that axis the frequency must be above 0.
  QPointF Page(double frequency, double level) const {
    const double share =
        o_.LinearFrequency ? frequency / kHighHz : std::log10(frequency / kLowHz) / 3;
    return {Left() + (Right() - Left()) * share,
            Top() + (Bottom() - Top()) * (kTopDb - level) / (kTopDb - kBottomDb)};
  }
  // Draw paints through this transform and Pixel maps through it too, so the positions a test
  // expects turn together with the ink.
  QTransform Turn() const { return TurnAboutCentre(o_.Width, o_.Height, o_.Degrees); }
  PixelPoint Pixel(double frequency, double level) const {
    return PixelOnTurnedPage(Turn(), Page(frequency, level));
  }
  ReferencePoint Reference(double frequency, double level) const {
    const PixelPoint p = Pixel(frequency, level);
    return {p.X, p.Y, frequency, level};
  }
  // Three corners that are not on one line fix both scales and the turn. On a linear axis 20 Hz
  // lies 0.001 of the frame's width inside its left edge, which is still a true point of the
  // scale.
  std::vector<ReferencePoint> References() const {
    return {Reference(kLowHz, kTopDb), Reference(kHighHz, kTopDb), Reference(kLowHz, kBottomDb)};
  }

  QImage Draw() const {
    QImage image(o_.Width, o_.Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setTransform(Turn());

    painter.setPen(QPen(QColor(170, 170, 170), 1));
    std::vector<double> lines;
    if (o_.LinearFrequency) {
      for (double f = 2000; f < kHighHz; f += 2000)
        lines.push_back(f);
    } else {
      // Starting at 10 brings in 30 to 90 Hz. The strict comparisons leave out 20 and 20000 Hz,
      // where the frame is drawn.
      for (double decade = 10; decade <= 10000; decade *= 10)
        for (int step = 1; step <= 9; ++step)
          if (decade * step > kLowHz && decade * step < kHighHz)
            lines.push_back(decade * step);
    }
    for (const double f : lines)
      painter.drawLine(Page(f, kTopDb), Page(f, kBottomDb));
    for (double level = kBottomDb + 4; level < kTopDb; level += 4)
      painter.drawLine(Page(LowEdge(), level), Page(kHighHz, level));
    painter.setPen(QPen(Qt::black, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(Page(LowEdge(), kTopDb), Page(kHighHz, kBottomDb)));

    QFont font("Liberation Sans");
    font.setPixelSize(static_cast<int>(o_.FontPixels));
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    // drawText takes the left end of the baseline, so half the text's width comes off x, while y
    // stays the baseline.
    const auto centred = [&](QPointF at, const QString& text) {
      painter.drawText(at + QPointF(-metrics.horizontalAdvance(text) / 2, 0), text);
    };
    const double below = o_.FontPixels * 1.4;
    for (const auto& [f, text] : FrequencyTexts())
      centred(Page(f, kBottomDb) + QPointF(0, below), text);
    if (o_.Frequencies == FrequencyLabels::Powers) {
      QFont small = font;
      small.setPixelSize(static_cast<int>(o_.FontPixels * 0.7));
      for (int power = 2; power <= 4; ++power) {
        const QPointF at = Page(std::pow(10.0, power), kBottomDb) + QPointF(0, below);
        const double width = metrics.horizontalAdvance("10");
        // Set again in each pass, because the pass before ended with the small font.
        painter.setFont(font);
        painter.drawText(at + QPointF(-width / 2 - 4, 0), "10");
        painter.setFont(small);
        // The base ends at width / 2 - 4 from the centre, so the exponent starts 1 pixel after it.
        painter.drawText(at + QPointF(width / 2 - 3, -o_.FontPixels * 0.45),
                         QString::number(power));
      }
      painter.setFont(font);
    }
    if (o_.Levels != LevelLabels::None) {
      for (double level = kBottomDb; level <= kTopDb; level += 4) {
        QString text = level > 0 && o_.Levels == LevelLabels::Signed ? "+" : "";
        // The minus is U+2212, not the ASCII hyphen. With Signed labels 4 reads "+4", while 0 gets
        // no sign.
        text +=
            level < 0 ? QString(QChar(0x2212)) + QString::number(-level) : QString::number(level);
        if (o_.Levels == LevelLabels::Decibels)
          text += " dB";
        const QPointF at = Page(LowEdge(), level);
        // Right-aligned, so that labels of different widths end at the same distance from the
        // frame; half the capital height centres them on their level.
        painter.drawText(at + QPointF(-metrics.horizontalAdvance(text) - o_.FontPixels * 0.6,
                                      metrics.capHeight() / 2),
                         text);
      }
    }
    painter.setFont(font);
    centred(QPointF((Left() + Right()) / 2, Top() - 8), "MIC 7033921  (serial 2024)");

    QPainterPath path;
    for (int i = 0; i <= 1000; ++i) {
      // Even steps in log frequency from 25 Hz to 18 kHz, so the curve ends short of the frame on
      // both sides.
      const double f = 25 * std::pow(18000 / 25.0, i / 1000.0);
      const QPointF p = Page(f, ChartCurve(f));
      i == 0 ? path.moveTo(p) : path.lineTo(p);
    }
    painter.setPen(QPen(QColor(kCurveRgb), 3));
    painter.drawPath(path);
    painter.end();
    return image;
  }

 private:
  // The log axis cannot start at 0 Hz, where Page would take the logarithm of 0.
  double LowEdge() const { return o_.LinearFrequency ? 0 : kLowHz; }

  std::vector<std::pair<double, QString>> FrequencyTexts() const {
    if (o_.LinearFrequency)
      return {{0, "0"}, {5000, "5000"}, {10000, "10000"}, {15000, "15000"}, {20000, "20000"}};
    switch (o_.Frequencies) {
      case FrequencyLabels::KiloSuffix:
        return {{20, "20"}, {100, "100"}, {1000, "1k"}, {10000, "10k"}, {20000, "20k"}};
      case FrequencyLabels::Plain:
        return {{20, "20"}, {100, "100"}, {1000, "1000"}, {10000, "10000"}};
      case FrequencyLabels::Hertz:
        return {{20, "20 Hz"}, {200, "200 Hz"}, {2000, "2 kHz"}, {20000, "20 kHz"}};
      case FrequencyLabels::Powers:
      case FrequencyLabels::None:
        return {};
    }
    return {};
  }

  LabelledChartOptions o_;
};

}  // namespace trimscribe::testing
