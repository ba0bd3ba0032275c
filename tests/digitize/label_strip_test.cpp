// Label strips scaled for the reader: the scale for any digit height, and
// strokes that survive shrinking a big scan.
#include <gtest/gtest.h>

#include "digitize/label_strip.h"

namespace trimscribe {
namespace {

TEST(ReadingScale, BringsDigitsToTheReadersHeight) {
  struct Case {
    double digitHeight;
    double scale;
  };
  const Case cases[] = {
      {8, 4},            // a small screen chart, up
      {32, 1},           // as it is
      {96, 1.0 / 3},     // a 600 dpi scan, down
      {1, 8},            // never more than 8 times up
      {1000, 1.0 / 16},  // nor 16 times down
      {0, 1},            // no height, no scale
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(ReadingScale(c.digitHeight), c.scale) << c.digitHeight;
}

// The darkness of an image: the sum of 255 minus each grey level.
double Ink(const GrayImage& image) {
  double sum = 0;
  for (const std::uint8_t level : image.Pixels)
    sum += 255 - level;
  return sum;
}

TEST(ScaleForReading, ShrinksByAveragingSoThinStrokesStay) {
  // A 2-pixel vertical stroke in a 300-pixel-high strip, shrunk 8 times:
  // every column it falls in stays grey, and the ink is kept.
  GrayImage strip(120, 300);
  for (int y = 20; y < 280; ++y)
    for (int x = 61; x < 63; ++x)
      strip.At(x, y) = 0;
  const GrayImage small = ScaleForReading(strip, 1.0 / 8, 4);
  EXPECT_EQ(small.Width, 15 + 8);
  EXPECT_EQ(small.Height, 38 + 8);
  EXPECT_NEAR(Ink(small) * 64, Ink(strip), 0.02 * Ink(strip));
  std::uint8_t darkest = 255;
  for (const std::uint8_t level : small.Pixels)
    darkest = std::min(darkest, level);
  EXPECT_LE(darkest, 255 - 255 / 4 + 2);
  // The border is paper.
  for (int x = 0; x < small.Width; ++x)
    EXPECT_EQ(small.At(x, 0), 255);
}

TEST(ScaleForReading, GrowsSmallStripsSmoothly) {
  GrayImage strip(10, 6);
  for (int y = 0; y < 6; ++y)
    strip.At(4, y) = 0;
  const GrayImage big = ScaleForReading(strip, 4, 0);
  EXPECT_EQ(big.Width, 40);
  EXPECT_EQ(big.Height, 24);
  EXPECT_NEAR(Ink(big) / 16, Ink(strip), 0.05 * Ink(strip));
  EXPECT_LE(big.At(18, 10), 40);
  EXPECT_EQ(big.At(2, 10), 255);
}

}  // namespace
}  // namespace trimscribe
