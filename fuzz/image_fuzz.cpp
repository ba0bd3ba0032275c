// Fuzz target for the chart-image loader: the input is the file, in whatever
// format its bytes say. The loader either refuses it with a message, or gives
// an image no larger than the pixel limit whose every pixel converts to the
// digitizer's RGBA; it never crashes and never hands over more than the limit.
// Loading straight into the digitizer's pixels gives the same either way.
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "digitize/digitize_error.h"
#include "fuzz/fuzz_support.h"
#include "render/image_loader.h"

namespace trimscribe::fuzz {
namespace {

// SVG text is drawn with the toolkit's fonts, which need the application
// object; no screen is needed.
void StartToolkit() {
  static std::unique_ptr<QGuiApplication> application = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "fuzz_image";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
  }();
}

}  // namespace
}  // namespace trimscribe::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trimscribe;
  fuzz::StartToolkit();
  const fuzz::MemoryFile file(std::span(data, size));
  // The batch tool's way in decodes into its own buffer where it can: the
  // same refusal, or the same pixels.
  std::string direct;
  RgbaImage directPixels;
  try {
    directPixels = LoadChartPixels(file.Path());
  } catch (const DigitizeError& refusal) {
    direct = refusal.what();
  }
  QImage image;
  try {
    image = LoadChartImage(file.Path());
  } catch (const DigitizeError& refusal) {
    FUZZ_CHECK(std::string(refusal.what()).size() > file.Path().size());
    FUZZ_CHECK(direct == refusal.what());
    return 0;
  }
  FUZZ_CHECK(direct.empty());
  FUZZ_CHECK(!image.isNull());
  FUZZ_CHECK(image.width() > 0 && image.height() > 0);
  FUZZ_CHECK(WithinPixelLimit(image.width(), image.height()));
  const RgbaImage pixels = ToRgbaImage(image);
  FUZZ_CHECK(pixels.Width == image.width() && pixels.Height == image.height());
  FUZZ_CHECK(pixels.Pixels.size() ==
             static_cast<std::size_t>(pixels.Width) * static_cast<std::size_t>(pixels.Height));
  FUZZ_CHECK(directPixels.Width == pixels.Width && directPixels.Height == pixels.Height);
  FUZZ_CHECK(directPixels.Pixels == pixels.Pixels);
  return 0;
}
