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

// Zoom: 10, 20, 30, 40 on a chart from 10 to 40 Hz, minor lines every 5 Hz.
enum class FrequencyLabels { KiloSuffix, Plain, Powers, Hertz, Zoom, None };
enum class LevelLabels { Signed, Decibels, None };

struct LabelledChartOptions {
  int Width = 2000;
  int Height = 1200;
  FrequencyLabels Frequencies = FrequencyLabels::KiloSuffix;
  LevelLabels Levels = LevelLabels::Signed;
  bool LinearFrequency = false;  // 0 to 20 kHz on a linear axis
  double Degrees = 0;            // the page turned clockwise about its centre
  double FontPixels = 24;
  // The level range and the step of its grid lines and labels.
  double TopDb = 12;
  double BottomDb = -12;
  double LevelStep = 4;
  // A phase axis on the right, -180° to 180° in 90° steps with ticks, and
  // with PhaseFall a red phase curve on it, falling that many degrees a
  // decade from +120° at 20 Hz, printed wrapped into ±180°.
  bool PhaseAxis = false;
  double PhaseFall = 0;
  // The frequency labels above the frame (no title then) and the level
  // labels right of it, as some programs print a chart's axes.
  bool FrequenciesOnTop = false;
  bool LevelsOnRight = false;
};

// The phase the phase curve prints, unwrapped.
inline double ChartPhase(double frequency, double fall) {
  return 120 - fall * std::log10(frequency / 20);
}
inline constexpr unsigned kPhaseCurveRgb = 0xD62728;

class LabelledChart {
 public:
  explicit LabelledChart(LabelledChartOptions options = {}) : o_(options) {}

  double LowHz() const { return o_.Frequencies == FrequencyLabels::Zoom ? 10 : 20; }
  double HighHz() const { return o_.Frequencies == FrequencyLabels::Zoom ? 40 : 20000; }
  double TopDb() const { return o_.TopDb; }
  double BottomDb() const { return o_.BottomDb; }
  // Degrees at the top and bottom of the frame.
  static constexpr double kTopDegrees = 180, kBottomDegrees = -180;

  // With the default 2000 by 1200 pixels the frame runs from 200 to 1900 across and from 72 to
  // 1020 down.
  double Left() const { return o_.Width * 0.10; }
  double Right() const { return o_.Width * 0.95; }
  double Top() const { return o_.Height * 0.06; }
  double Bottom() const { return o_.Height * 0.85; }

  QPointF Page(double frequency, double level) const {
    const double share = o_.LinearFrequency
                             ? frequency / HighHz()
                             : std::log10(frequency / LowHz()) / std::log10(HighHz() / LowHz());
    return {Left() + (Right() - Left()) * share,
            Top() + (Bottom() - Top()) * (TopDb() - level) / (TopDb() - BottomDb())};
  }
  QTransform Turn() const { return TurnAboutCentre(o_.Width, o_.Height, o_.Degrees); }
  PixelPoint Pixel(double frequency, double level) const {
    return PixelOnTurnedPage(Turn(), Page(frequency, level));
  }
  ReferencePoint Reference(double frequency, double level) const {
    const PixelPoint p = Pixel(frequency, level);
    return {p.X, p.Y, frequency, level};
  }
  std::vector<ReferencePoint> References() const {
    return {Reference(LowHz(), TopDb()), Reference(HighHz(), TopDb()),
            Reference(LowHz(), BottomDb())};
  }

  QImage Draw() const {
    QImage image(o_.Width, o_.Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setTransform(Turn());

    painter.setPen(QPen(QColor(170, 170, 170), 1));
    for (const double f : GridFrequencies())
      painter.drawLine(Page(f, TopDb()), Page(f, BottomDb()));
    for (const double level : GridLevels())
      painter.drawLine(Page(LowEdge(), level), Page(HighHz(), level));
    painter.setPen(QPen(Qt::black, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(Page(LowEdge(), TopDb()), Page(HighHz(), BottomDb())));
    // The phase axis's ticks, outside the frame.
    for (const double degrees : PhaseTicks())
      painter.drawLine(PhasePage(degrees), PhasePage(degrees) + QPointF(o_.FontPixels * 0.4, 0));

    QFont font("Liberation Sans");
    font.setPixelSize(static_cast<int>(o_.FontPixels));
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const auto centred = [&](QPointF at, const QString& text) {
      painter.drawText(at + QPointF(-metrics.horizontalAdvance(text) / 2, 0), text);
    };
    const double below = o_.FontPixels * 1.4;
    for (const auto& [f, text] : FrequencyTexts())
      if (o_.FrequenciesOnTop)
        centred(Page(f, TopDb()) - QPointF(0, o_.FontPixels * 0.6), text);
      else
        centred(Page(f, BottomDb()) + QPointF(0, below), text);
    if (o_.Frequencies == FrequencyLabels::Powers) {
      QFont small = font;
      small.setPixelSize(static_cast<int>(o_.FontPixels * 0.7));
      for (int power = 2; power <= 4; ++power) {
        const QPointF at = Page(std::pow(10.0, power), BottomDb()) + QPointF(0, below);
        const double width = metrics.horizontalAdvance("10");
        painter.setFont(font);
        painter.drawText(at + QPointF(-width / 2 - 4, 0), "10");
        painter.setFont(small);
        painter.drawText(at + QPointF(width / 2 - 3, -o_.FontPixels * 0.45),
                         QString::number(power));
      }
      painter.setFont(font);
    }
    if (o_.PhaseAxis) {
      for (const double degrees : PhaseTicks()) {
        QString text = degrees < 0 ? QString(QChar(0x2212)) + QString::number(-degrees)
                                   : QString::number(degrees);
        text += QChar(0x00B0);
        painter.drawText(PhasePage(degrees) + QPointF(o_.FontPixels * 0.8, metrics.capHeight() / 2),
                         text);
      }
    }
    if (o_.Levels != LevelLabels::None) {
      for (double level = BottomDb(); level <= TopDb() + 1e-9; level += o_.LevelStep) {
        QString text = level > 0 && o_.Levels == LevelLabels::Signed ? "+" : "";
        text +=
            level < 0 ? QString(QChar(0x2212)) + QString::number(-level) : QString::number(level);
        if (o_.Levels == LevelLabels::Decibels)
          text += " dB";
        if (o_.LevelsOnRight) {
          painter.drawText(
              Page(HighHz(), level) + QPointF(o_.FontPixels * 0.6, metrics.capHeight() / 2), text);
          continue;
        }
        const QPointF at = Page(LowEdge(), level);
        painter.drawText(at + QPointF(-metrics.horizontalAdvance(text) - o_.FontPixels * 0.6,
                                      metrics.capHeight() / 2),
                         text);
      }
    }
    painter.setFont(font);
    if (!o_.FrequenciesOnTop)
      centred(QPointF((Left() + Right()) / 2, Top() - 8), "MIC 7033921  (serial 2024)");

    QPainterPath path;
    for (int i = 0; i <= 1000; ++i) {
      const double f = LowHz() * 1.25 * std::pow(HighHz() * 0.9 / (LowHz() * 1.25), i / 1000.0);
      const QPointF p = Page(f, ChartCurve(f));
      i == 0 ? path.moveTo(p) : path.lineTo(p);
    }
    painter.setPen(QPen(QColor(kCurveRgb), 3));
    painter.drawPath(path);
    if (o_.PhaseFall != 0) {
      // Wrapped into ±180° as charts print phase: a vertical line at each
      // wrap.
      QPainterPath phase;
      double last = 0;
      for (int i = 0; i <= 2000; ++i) {
        const double f = LowHz() * std::pow(HighHz() / LowHz(), i / 2000.0);
        const double wrapped = std::remainder(ChartPhase(f, o_.PhaseFall), 360.0);
        const QPointF p(Page(f, 0).x(), PhasePage(wrapped).y());
        if (i > 0 && std::abs(wrapped - last) > 180) {
          phase.lineTo(QPointF(p.x(), PhasePage(wrapped > last ? -180 : 180).y()));
          phase.moveTo(QPointF(p.x(), PhasePage(wrapped > last ? 180 : -180).y()));
        }
        i == 0 ? phase.moveTo(p) : phase.lineTo(p);
        last = wrapped;
      }
      painter.setPen(QPen(QColor(kPhaseCurveRgb), 3));
      painter.drawPath(phase);
    }
    painter.end();
    return image;
  }

  // The grid lines inside the frame.
  std::vector<double> GridFrequencies() const {
    std::vector<double> lines;
    if (o_.LinearFrequency) {
      for (double f = 2000; f < HighHz(); f += 2000)
        lines.push_back(f);
    } else if (o_.Frequencies == FrequencyLabels::Zoom) {
      for (double f = 15; f < HighHz(); f += 5)
        lines.push_back(f);
    } else {
      for (double decade = 10; decade <= 10000; decade *= 10)
        for (int step = 1; step <= 9; ++step)
          if (decade * step > LowHz() && decade * step < HighHz())
            lines.push_back(decade * step);
    }
    return lines;
  }
  std::vector<double> GridLevels() const {
    std::vector<double> levels;
    for (double level = BottomDb() + o_.LevelStep; level < TopDb() - 1e-9; level += o_.LevelStep)
      levels.push_back(level);
    return levels;
  }
  std::vector<double> PhaseTicks() const {
    if (!o_.PhaseAxis)
      return {};
    return {-180, -90, 0, 90, 180};
  }
  // Where a phase lies on the right side of the frame, page coordinates.
  QPointF PhasePage(double degrees) const {
    return {Page(HighHz(), 0).x(),
            Top() + (Bottom() - Top()) * (kTopDegrees - degrees) / (kTopDegrees - kBottomDegrees)};
  }
  PixelPoint PhasePixel(double degrees) const {
    return PixelOnTurnedPage(Turn(), PhasePage(degrees));
  }
  const LabelledChartOptions& Options() const { return o_; }

 private:
  double LowEdge() const { return o_.LinearFrequency ? 0 : LowHz(); }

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
      case FrequencyLabels::Zoom:
        return {{10, "10"}, {20, "20"}, {30, "30"}, {40, "40"}};
      case FrequencyLabels::Powers:
      case FrequencyLabels::None:
        return {};
    }
    return {};
  }

  LabelledChartOptions o_;
};

}  // namespace trimscribe::testing
