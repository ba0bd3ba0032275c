// A canvas that draws nothing and records every call with the pen, brush and
// font state it was made in, so chart tests can check what a painter drew.
// Text is measured as a fixed width per character (UTF-8 code point).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "chart/canvas.h"

namespace trimscribe::testing {

// Keeps the pen, brush and font settings as current state and copies the ones that matter into a
// record at each drawing call, so a later colour change leaves earlier records alone. Every kind
// of drawing has its own vector, while events is one list across kinds and shows their order.
// Setting throwOnText lets a test see how a painter copes when drawing fails halfway.
class RecordingCanvas : public Canvas {
 public:
  struct LineCall {
    int X0, Y0, X1, Y1;
    std::uint32_t Color;
    int Width;
    bool Dashed;
  };
  struct PolylineCall {
    std::vector<CanvasPoint> Points;
    std::uint32_t Color;
    int Width;
    bool Dashed;
  };
  struct TextCall {
    int Left, Top;
    std::string Text;
    // Background is the brush colour at the time of the call, as TextOut is given none of its own.
    std::uint32_t Color, Background;
  };
  struct FillCall {
    int Left, Top, Right, Bottom;
    std::uint32_t Color;
  };

  explicit RecordingCanvas(int characterHeight = 11, int characterWidth = 6)
      : characterHeight_(characterHeight), characterWidth_(characterWidth) {}

  void SetPenColor(std::uint32_t color) override {
    penColor = color;
    events.push_back("pen color " + std::to_string(color));
  }
  void SetPenWidth(int width) override {
    penWidth = width;
    events.push_back("pen width " + std::to_string(width));
  }
  void SetPenDashed(bool dashed) override {
    penDashed = dashed;
    events.push_back(dashed ? "pen dashed" : "pen solid");
  }
  // Adds no event, unlike the pen setters; the colour shows only in the fills and texts that
  // follow.
  void SetBrushColor(std::uint32_t color) override { brushColor = color; }
  void SetFont(std::string_view face, int points) override {
    fontFace = face;
    fontPoints = points;
  }
  void SetFontColor(std::uint32_t color) override { fontColor = color; }

  int TextWidth(std::string_view text) override {
    int characters = 0;
    for (char c : text) {
      // UTF-8 continuation bytes look like 10xxxxxx and are skipped. A degree sign (C2 B0)
      // followed by C is three bytes but two characters, so 12 wide at the default width of 6.
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
        ++characters;
    }
    return characters * characterWidth_;
  }
  int CharacterHeight() override { return characterHeight_; }

  void FillRect(int left, int top, int right, int bottom) override {
    fills.push_back({left, top, right, bottom, brushColor});
    events.push_back("fill");
  }
  void Line(int x0, int y0, int x1, int y1) override {
    lines.push_back({x0, y0, x1, y1, penColor, penWidth, penDashed});
    events.push_back("line");
  }
  void Polyline(std::span<const CanvasPoint> points) override {
    // The points are copied, because the span only refers to the caller's storage.
    polylines.push_back({{points.begin(), points.end()}, penColor, penWidth, penDashed});
    events.push_back("polyline " + std::to_string(points.size()));
  }
  void TextOut(int left, int top, std::string_view text) override {
    // Thrown before anything is stored, so the failed call leaves no trace in texts or events.
    if (throwOnText)
      throw std::runtime_error("text fault");
    texts.push_back({left, top, std::string(text), fontColor, brushColor});
    events.push_back("text");
  }

  // Lines from the top edge down, as frequency lines are drawn.
  std::vector<LineCall> VerticalLines() const {
    std::vector<LineCall> result;
    for (const LineCall& l : lines) {
      // Only the start point is tested against the edge: (50, 0) to (50, 90) counts, the same line
      // drawn upwards does not.
      if (l.X0 == l.X1 && l.Y0 == 0)
        result.push_back(l);
    }
    return result;
  }
  // Lines from the left edge across, as the centre and level lines are drawn.
  std::vector<LineCall> HorizontalLines() const {
    std::vector<LineCall> result;
    for (const LineCall& l : lines) {
      if (l.Y0 == l.Y1 && l.X0 == 0)
        result.push_back(l);
    }
    return result;
  }

  // Fills do not count, so a painter that only clears its background has drawn nothing here.
  bool DrewAnything() const { return !lines.empty() || !polylines.empty() || !texts.empty(); }

  std::vector<LineCall> lines;
  std::vector<PolylineCall> polylines;
  std::vector<TextCall> texts;
  std::vector<FillCall> fills;
  std::vector<std::string> events;

  std::uint32_t penColor = 0;
  int penWidth = 1;
  bool penDashed = false;
  std::uint32_t brushColor = 0xFFFFFF;
  std::string fontFace;
  int fontPoints = 0;
  std::uint32_t fontColor = 0;
  bool throwOnText = false;

 private:
  int characterHeight_;
  int characterWidth_;
};

}  // namespace trimscribe::testing
