// A chart image as the digitizer sees it: a plain buffer of RGBA pixels, row
// by row from the top, with no ties to any image library. Whoever decodes the
// file (the window, the batch tool, a test that draws a chart) fills it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trimscribe {

struct Rgba {
  std::uint8_t R = 0;
  std::uint8_t G = 0;
  std::uint8_t B = 0;
  std::uint8_t A = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct RgbaImage {
  int Width = 0;
  int Height = 0;
  std::vector<Rgba> Pixels;  // Width * Height, row after row

  RgbaImage() = default;
  RgbaImage(int width, int height, Rgba fill = {255, 255, 255, 255})
      : Width(width),
        Height(height),
        Pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < Width && y < Height; }
  const Rgba& At(int x, int y) const {
    return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                  static_cast<std::size_t>(x)];
  }
  Rgba& At(int x, int y) {
    return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                  static_cast<std::size_t>(x)];
  }
};

// An opaque colour; alpha is gone once a pixel has been laid over white paper.
struct Rgb {
  std::uint8_t R = 0;
  std::uint8_t G = 0;
  std::uint8_t B = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A pixel as it would print: partly transparent pixels over white paper.
inline Rgb OverPaper(Rgba pixel) {
  if (pixel.A == 255)
    return {pixel.R, pixel.G, pixel.B};
  const auto blend = [&](std::uint8_t channel) {
    return static_cast<std::uint8_t>((channel * pixel.A + 255 * (255 - pixel.A) + 127) / 255);
  };
  return {blend(pixel.R), blend(pixel.G), blend(pixel.B)};
}

// Squared Euclidean distance in RGB; compared against a squared tolerance so
// the inner loops need no square root.
inline int DistanceSquared(Rgb a, Rgb b) {
  const int r = a.R - b.R;
  const int g = a.G - b.G;
  const int bl = a.B - b.B;
  return r * r + g * g + bl * bl;
}

// "RRGGBB" or "#RRGGBB", hexadecimal in either letter case.
std::optional<Rgb> ParseHexColor(std::string_view text);
// "RRGGBB", upper case.
std::string HexColor(Rgb color);

}  // namespace trimscribe
