// The scan of a chart image.
#include "digitize/scan.h"

#include <cmath>

#include "digitize/digitize_error.h"
#include "digitize/inks.h"

namespace trimscribe {

bool PageLine::Horizontal() const {
  return std::abs(To.X - From.X) >= std::abs(To.Y - From.Y);
}

double PageLine::Length() const {
  return std::hypot(To.X - From.X, To.Y - From.Y);
}

int ChartScan::NearestInk(Rgb color) const {
  int best = -1;
  int bestDistance = 0;
  for (std::size_t i = 0; i < Palette.size(); ++i) {
    const int distance = DistanceSquared(color, Palette[i].Color);
    if (best < 0 || distance < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = distance;
    }
  }
  return best;
}

ChartScan ScanChart(const RgbaImage& image, const ScanSettings&) {
  if (image.Width < 16 || image.Height < 16)
    throw DigitizeError("The image is too small to hold a chart.");
  ChartScan scan;
  scan.Width = image.Width;
  scan.Height = image.Height;
  scan.Page = image;
  scan.Paper = PaperColor(image);
  scan.Inks.assign(image.Pixels.size(), kPaperInk);
  scan.Layers.assign(image.Pixels.size(), 0);
  return scan;
}

}  // namespace trimscribe
