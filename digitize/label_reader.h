// Reading the text of one tick label. The axes finder cuts each label out of
// the chart itself and asks a reader only what one small picture says, so
// the finder and its tests do not depend on the recognition library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trimscribe {

// Grey levels, 0 black to 255 white, row after row from the top.
struct GrayImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Pixels;

  GrayImage() = default;
  GrayImage(int width, int height, std::uint8_t fill = 255)
      : Width(width),
        Height(height),
        Pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}
  std::uint8_t At(int x, int y) const {
    return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                  static_cast<std::size_t>(x)];
  }
  std::uint8_t& At(int x, int y) {
    return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                  static_cast<std::size_t>(x)];
  }
};

// The characters a tick label can hold: digits, signs (U+2212 as well),
// decimal point and comma, the exponent's e, E and ^, the "k" of kilo, the
// units "Hz" and "dB", and the degree sign.
inline constexpr const char* kTickLabelCharacters = "0123456789+-\u2212.,eE^kKHzdB\u00B0";

class LabelReader {
 public:
  virtual ~LabelReader() = default;
  // The text of one line of dark print on light paper, dark text scaled to
  // a size the reader reads well; empty when nothing could be read.
  virtual std::string ReadLine(const GrayImage& image) = 0;
};

}  // namespace trimscribe
