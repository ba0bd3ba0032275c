// Shrinking averages each output pixel over the source area it covers
// (separably, rows then columns), which is what a scanner at the lower
// resolution would have seen.
#include "digitize/label_strip.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace trimscribe {

namespace {

// Weights of the source pixels covering output pixel i when `length` source
// pixels become `outLength`, as (first source pixel, weights).
struct Span {
  int First = 0;
  std::vector<float> Weights;
};

// Each output pixel's weights add up to 1, so flat grey stays the same grey. Shrinking 5 pixels to
// 2 gives a step of 2.5: weights 0.4, 0.4, 0.2 from pixel 0, then 0.2, 0.4, 0.4 from pixel 2, the
// middle pixel shared by both.
std::vector<Span> AreaSpans(int length, int outLength) {
  const double step = static_cast<double>(length) / outLength;
  std::vector<Span> spans(static_cast<std::size_t>(outLength));
  for (int i = 0; i < outLength; ++i) {
    // Capped at `length`, since rounding in the product could otherwise reach past the last source
    // pixel.
    const double from = i * step, to = std::min<double>(length, (i + 1) * step);
    Span& span = spans[static_cast<std::size_t>(i)];
    span.First = static_cast<int>(std::floor(from));
    for (int s = span.First; s < to; ++s) {
      const double covered = std::min<double>(s + 1, to) - std::max<double>(s, from);
      span.Weights.push_back(static_cast<float>(covered / (to - from)));
    }
  }
  return spans;
}

std::vector<Span> LinearSpans(int length, int outLength) {
  const double step = static_cast<double>(length) / outLength;
  std::vector<Span> spans(static_cast<std::size_t>(outLength));
  for (int i = 0; i < outLength; ++i) {
    const double at = std::clamp((i + 0.5) * step - 0.5, 0.0, length - 1.0);
    // Held at `length - 2` so that the second weight has a pixel to fall on; at the last pixel
    // `share` is then 1.
    const int first = std::min(static_cast<int>(std::floor(at)), std::max(0, length - 2));
    const float share = static_cast<float>(at - first);
    spans[static_cast<std::size_t>(i)] =
        length == 1 ? Span{0, {1.0f}} : Span{first, {1 - share, share}};
  }
  return spans;
}

}  // namespace

double ReadingScale(double digitHeight) {
  // Written as a negation so that NaN, too, gives a scale of 1.
  if (!(digitHeight > 0))
    return 1;
  // Digits 8 pixels high give 4; digits 2 pixels high would give 16 and are held at 8.
  return std::clamp(kReadDigitHeight / digitHeight, 1.0 / 16, 8.0);
}

GrayImage ScaleForReading(const GrayImage& strip, double scale, int pad) {
  if (strip.Width <= 0 || strip.Height <= 0)
    return GrayImage(2 * pad, 2 * pad);
  // At least one pixel each way, as the spans divide by the output length.
  const int width = std::max(1, static_cast<int>(std::lround(strip.Width * scale)));
  const int height = std::max(1, static_cast<int>(std::lround(strip.Height * scale)));
  // Chosen for each axis by its rounded length; an unchanged length goes to the linear spans,
  // which then copy it exactly.
  const auto spans = [](int length, int outLength) {
    return outLength < length ? AreaSpans(length, outLength) : LinearSpans(length, outLength);
  };
  const std::vector<Span> columns = spans(strip.Width, width);
  const std::vector<Span> rows = spans(strip.Height, height);
  // Rows first: each source row resampled to the output width.
  std::vector<float> across(static_cast<std::size_t>(width) *
                            static_cast<std::size_t>(strip.Height));
  for (int y = 0; y < strip.Height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Span& span = columns[static_cast<std::size_t>(x)];
      float sum = 0;
      for (std::size_t k = 0; k < span.Weights.size(); ++k)
        sum += span.Weights[k] * strip.At(span.First + static_cast<int>(k), y);
      // Kept as float, so grey levels are rounded only once, after both passes.
      across[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
             static_cast<std::size_t>(x)] = sum;
    }
  }
  GrayImage out(width + 2 * pad, height + 2 * pad);
  for (int y = 0; y < height; ++y) {
    const Span& span = rows[static_cast<std::size_t>(y)];
    for (int x = 0; x < width; ++x) {
      float sum = 0;
      for (std::size_t k = 0; k < span.Weights.size(); ++k)
        sum += span.Weights[k] * across[static_cast<std::size_t>(span.First + static_cast<int>(k)) *
                                            static_cast<std::size_t>(width) +
                                        static_cast<std::size_t>(x)];
      // Shifted by `pad`; the border keeps the image's white fill.
      out.At(x + pad, y + pad) = static_cast<std::uint8_t>(std::clamp(std::lround(sum), 0L, 255L));
    }
  }
  return out;
}

}  // namespace trimscribe
