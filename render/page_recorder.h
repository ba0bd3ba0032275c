// A paint device that draws nothing and keeps everything: every stroked and
// filled path with its pen (colour, width, dashes) mapped through the
// painter's transform, curves flattened to within kFlatness, every text item
// with its string and box, and where each image was placed. A PDF page drawn
// through the PDF binding's painter back end and an SVG drawn by
// QSvgRenderer both land here, so the chart readers see one kind of page.
#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "digitize/vector_page.h"

namespace trimscribe {

// How far, in page points, a flattened curve may stray from the true one.
inline constexpr double kFlatness = 0.01;

// A page drawn with more than this is a bomb, not a chart: recording stops
// and the reader is refused with the limit's message.
inline constexpr std::size_t kMaxRecordedPaths = 200'000;
inline constexpr std::size_t kMaxRecordedPoints = 4'000'000;
inline constexpr std::size_t kMaxRecordedTexts = 100'000;

class RecordingEngine;

class PageRecorder : public QPaintDevice {
 public:
  // A page of the given size in points, recorded until the deadline.
  PageRecorder(double width, double height, std::chrono::steady_clock::time_point deadline);
  ~PageRecorder() override;
  PageRecorder(const PageRecorder&) = delete;
  PageRecorder& operator=(const PageRecorder&) = delete;

  QPaintEngine* paintEngine() const override;

  // What was drawn. Paths come in drawing order.
  VectorPage& Page();
  // Why recording stopped early: a limit or the deadline; nothing when the
  // whole drawing was kept.
  const std::optional<std::string>& Stopped() const;

 protected:
  int metric(PaintDeviceMetric metric) const override;

 private:
  std::unique_ptr<RecordingEngine> engine_;
  double width_ = 0;
  double height_ = 0;
};

}  // namespace trimscribe
