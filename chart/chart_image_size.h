// What a chart image is exported as: the file format and the size in pixels.
// Shared by the editor's export command and the painters that make the file.
#pragma once

namespace trimscribe {

enum class ChartImageFormat { Png, Svg };

struct ImageSize {
  int Width = 1600;
  int Height = 900;

  friend bool operator==(const ImageSize&, const ImageSize&) = default;
};

// The sizes a chart image may be exported at, both ends included.
inline constexpr ImageSize kSmallestImage{320, 200};
inline constexpr ImageSize kLargestImage{7680, 4320};

}  // namespace trimscribe
