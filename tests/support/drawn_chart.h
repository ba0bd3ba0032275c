// A printed calibration chart drawn by the tests themselves: a log-frequency
// grid from 20 Hz to 20 kHz with level lines and labels, a known smooth
// curve, a second curve of another colour crossing it and a label printed
// over it. Variants turn the page, dash the curve, add noise or scale it up.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QTransform>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "digitize/axis_calibration.h"
#include "digitize/image.h"

namespace trimscribe::testing {

inline constexpr Rgb kCurveInk{25, 70, 200};
inline constexpr QRgb kCurveRgb = qRgb(25, 70, 200);
inline constexpr QRgb kCrossingRgb = qRgb(215, 35, 35);

// The curve printed on the chart, in dB.
inline double ChartCurve(double frequency) {
  const double u = std::log10(frequency);
  return 3 * std::sin(1.9 * u) + 2.5 * std::exp(-std::pow((u - 3.8) / 0.25, 2)) - 1;
}

// A page turned clockwise by the given degrees about its centre.
inline QTransform TurnAboutCentre(int width, int height, double degrees) {
  QTransform turn;
  turn.translate(width / 2.0, height / 2.0);
  turn.rotate(degrees);
  turn.translate(-width / 2.0, -height / 2.0);
  return turn;
}

// The image pixel of a point on the page: QPainter's coordinates put pixel
// centres at half-integers, ours at integers.
inline PixelPoint PixelOnTurnedPage(const QTransform& turn, QPointF page) {
  const QPointF point = turn.map(page);
  return {point.x() - 0.5, point.y() - 0.5};
}

struct ChartOptions {
  int Width = 2000;
  int Height = 1200;
  double CurveWidth = 3;
  bool Dashed = false;
  double Degrees = 0;  // the page turned clockwise about its centre
  int Noise = 0;       // largest change per channel
  double LowFrequency = 25;
  double HighFrequency = 18000;
};

class DrawnChart {
 public:
  explicit DrawnChart(ChartOptions options = {}) : o_(options) {}

  static constexpr double kTopDb = 15;
  static constexpr double kBottomDb = -15;

  // Where a value is printed on the unturned page, then on the turned one.
  QPointF Page(double frequency, double level) const {
    const double left = o_.Width * 0.06, right = o_.Width * 0.97;
    const double top = o_.Height * 0.05, bottom = o_.Height * 0.90;
    return {left + (right - left) * std::log10(frequency / 20) / 3,
            top + (bottom - top) * (kTopDb - level) / (kTopDb - kBottomDb)};
  }
  QTransform Turn() const { return TurnAboutCentre(o_.Width, o_.Height, o_.Degrees); }
  PixelPoint Pixel(double frequency, double level) const {
    return PixelOnTurnedPage(Turn(), Page(frequency, level));
  }
  ReferencePoint Reference(double frequency, double level) const {
    const PixelPoint pixel = Pixel(frequency, level);
    return {pixel.X, pixel.Y, frequency, level};
  }
  // Three grid crossings, as a user would click them.
  std::vector<ReferencePoint> References() const {
    return {Reference(20, 15), Reference(20000, 15), Reference(1000, -15)};
  }

  QImage Draw() const {
    QImage image(o_.Width, o_.Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(Turn());
    const double scale = o_.Width / 2000.0;

    painter.setPen(QPen(QColor(160, 160, 160), 1 * scale));
    for (double decade = 10; decade <= 10000; decade *= 10) {
      for (int step = 1; step <= 10; ++step) {
        const double f = decade * step;
        if (f < 20 || f > 20000)
          continue;
        painter.drawLine(Page(f, kTopDb), Page(f, kBottomDb));
      }
    }
    for (double level = kBottomDb; level <= kTopDb; level += 2.5)
      painter.drawLine(Page(20, level), Page(20000, level));

    QFont font("Liberation Sans");
    font.setPixelSize(static_cast<int>(22 * scale));
    painter.setFont(font);
    painter.setPen(Qt::black);
    const std::pair<double, const char*> frequencyLabels[] = {
        {20, "20"}, {100, "100"}, {1000, "1k"}, {10000, "10k"}, {20000, "20k"}};
    for (const auto& [f, text] : frequencyLabels)
      painter.drawText(Page(f, kBottomDb) + QPointF(-12 * scale, 30 * scale), text);
    for (double level = kBottomDb; level <= kTopDb; level += 5)
      painter.drawText(Page(20, level) + QPointF(-60 * scale, 8 * scale),
                       QString::number(level, 'f', 0) + " dB");

    // The second curve first, so the crossing hides a little of the first.
    DrawCurve(
        painter, [](double f) { return 6 * std::log10(f / 600); }, 20, 20000, QColor(kCrossingRgb),
        2 * scale, false);
    DrawCurve(painter, ChartCurve, o_.LowFrequency, o_.HighFrequency, QColor(kCurveRgb),
              o_.CurveWidth * scale, o_.Dashed);
    // A label printed over the curve.
    painter.setPen(Qt::black);
    font.setPixelSize(static_cast<int>(40 * scale));
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(Page(150, ChartCurve(150)) + QPointF(0, 14 * scale), "MIC 7033921");
    painter.end();

    if (o_.Noise > 0) {
      std::mt19937 random(7);
      std::uniform_int_distribution<int> change(-o_.Noise, o_.Noise);
      for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
          const auto noisy = [&](int channel) {
            return std::clamp(channel + change(random), 0, 255);
          };
          row[x] = qRgb(noisy(qRed(row[x])), noisy(qGreen(row[x])), noisy(qBlue(row[x])));
        }
      }
    }
    return image;
  }

 private:
  template <typename Level>
  void DrawCurve(QPainter& painter, Level level, double low, double high, const QColor& color,
                 double width, bool dashed) const {
    QPainterPath path;
    constexpr int kSteps = 2000;
    for (int i = 0; i <= kSteps; ++i) {
      const double f = low * std::pow(high / low, static_cast<double>(i) / kSteps);
      if (i == 0)
        path.moveTo(Page(f, level(f)));
      else
        path.lineTo(Page(f, level(f)));
    }
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    if (dashed)
      pen.setDashPattern({6, 3});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
  }

  ChartOptions o_;
};

// A PNG whose header claims the given size, followed by the start of its
// image data and nothing more.
inline QByteArray PngClaimingSize(quint32 width, quint32 height) {
  QByteArray chunk("IHDR");
  for (const quint32 value : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8)
      chunk.append(static_cast<char>((value >> shift) & 0xFF));
  chunk.append("\x08\x02\x00\x00\x00", 5);
  quint32 crc = 0xFFFFFFFF;
  for (const char byte : chunk) {
    crc ^= static_cast<quint8>(byte);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  crc ^= 0xFFFFFFFF;
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  png.append("\x00\x00\x00\x0d", 4);
  png.append(chunk);
  for (int shift = 24; shift >= 0; shift -= 8)
    png.append(static_cast<char>((crc >> shift) & 0xFF));
  png.append("\x00\x00\x00\x10IDAT", 8);
  png.append(QByteArray(16, '\x55'));
  return png;
}

}  // namespace trimscribe::testing
