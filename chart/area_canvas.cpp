/*
 * Draws into a rectangle of another canvas. Shapes arrive in coordinates counted from the area's
 * own top left corner, are cut to width_ and height_, and go to target_ shifted by left_ and top_.
 * Slanted lines and integer polylines all end in PolylineF, which does the clipping for them; text
 * is shifted but not cut. Pen widths and font sizes are scaled before they are passed on.
 */
#include "chart/area_canvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace trimscribe {

namespace {

// Clips the segment a-b to [0, width] x [0, height] (Liang-Barsky); false
// when nothing of it lies inside.
bool ClipSegment(CanvasPointF& a, CanvasPointF& b, double width, double height) {
  const double dx = b.X - a.X;
  const double dy = b.Y - a.Y;
  double t0 = 0;
  double t1 = 1;
  // One entry per edge: left, right, top, bottom. A negative p means the segment enters across
  // that edge and raises t0, a positive one that it leaves and lowers t1. With width 100, X from
  // -50 to 150 gives t0 = 0.25 and t1 = 0.75, so X runs from 0 to 100.
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {a.X, width - a.X, a.Y, height - a.Y};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this edge: there is no crossing to divide for, and a negative q puts the whole
    // segment outside.
    if (p[i] == 0) {
      if (q[i] < 0)
        return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1)
      return false;
  }
  // Both ends are computed from the old start, so it is kept before a is overwritten.
  const CanvasPointF start = a;
  a = {start.X + t0 * dx, start.Y + t0 * dy};
  b = {start.X + t1 * dx, start.Y + t1 * dy};
  return true;
}

}  // namespace

void AreaCanvas::SetPenWidth(int width) {
  target_.SetPenWidth(std::max(1, static_cast<int>(std::lrint(width * penScale_))));
}

void AreaCanvas::SetFont(std::string_view face, int points) {
  // Scaling only enlarges: a fontScale_ below 1 leaves the requested size.
  target_.SetFont(face, std::max(points, static_cast<int>(std::lrint(points * fontScale_))));
}

void AreaCanvas::FillRect(int left, int top, int right, int bottom) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, width_);
  bottom = std::min(bottom, height_);
  if (right > left && bottom > top)
    target_.FillRect(left_ + left, top_ + top, left_ + right, top_ + bottom);
}

void AreaCanvas::Line(int x0, int y0, int x1, int y1) {
  // The lines the painters draw run along a row or a column.
  if (y0 == y1) {
    if (y0 < 0 || y0 >= height_)
      return;
    // Ends beyond the same side clamp to one value, e.g. -20 and -5 both to -1, and nothing is
    // drawn.
    const int from = std::clamp(x0, -1, width_);
    const int to = std::clamp(x1, -1, width_);
    if (from != to)
      target_.Line(left_ + from, top_ + y0, left_ + to, top_ + y1);
    return;
  }
  if (x0 == x1) {
    if (x0 < 0 || x0 >= width_)
      return;
    const int from = std::clamp(y0, -1, height_);
    const int to = std::clamp(y1, -1, height_);
    if (from != to)
      target_.Line(left_ + x0, top_ + from, left_ + x1, top_ + to);
    return;
  }
  const CanvasPoint points[] = {{x0, y0}, {x1, y1}};
  Polyline(points);
}

void AreaCanvas::Polyline(std::span<const CanvasPoint> points) {
  std::vector<CanvasPointF> real;
  real.reserve(points.size());
  for (const CanvasPoint& p : points)
    real.push_back({static_cast<double>(p.X), static_cast<double>(p.Y)});
  PolylineF(real);
}

void AreaCanvas::PolylineF(std::span<const CanvasPointF> points) {
  // Each stretch that stays inside goes out as one polyline; a stretch ends
  // where the line leaves the area.
  const double right = width_ - 1;
  const double bottom = height_ - 1;
  std::vector<CanvasPointF> run;
  const auto flush = [&] {
    if (run.size() >= 2) {
      // Shifted only here, because the join test below compares points in area coordinates.
      for (CanvasPointF& p : run) {
        p.X += left_;
        p.Y += top_;
      }
      target_.PolylineF(run);
    }
    run.clear();
  };
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    CanvasPointF a = points[i];
    CanvasPointF b = points[i + 1];
    const bool clipped = ClipSegment(a, b, right, bottom);
    if (!clipped) {
      flush();
      continue;
    }
    // An unclipped start keeps its exact value (t0 is 0), so exact comparison is enough to
    // continue the run.
    const bool joins = !run.empty() && run.back().X == a.X && run.back().Y == a.Y;
    if (!joins) {
      flush();
      run.push_back(a);
    }
    run.push_back(b);
    // The line left the area: the next segment starts a stretch of its own.
    if (b.X != points[i + 1].X || b.Y != points[i + 1].Y)
      flush();
  }
  flush();
}

void AreaCanvas::TextOut(int left, int top, std::string_view text) {
  if (textShown_)
    target_.TextOut(left_ + left, top_ + top, text);
}

}  // namespace trimscribe
