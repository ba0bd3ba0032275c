// Grouping is single-linkage over the characters sorted by their left edge;
// the strip is the labels nearest the side, and those level with them.
#include "digitize/label_boxes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace trimscribe {

namespace {

GlyphBox Union(const GlyphBox& a, const GlyphBox& b) {
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

double VerticalOverlap(const GlyphBox& a, const GlyphBox& b) {
  return std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top);
}

// A raised character: its bottom well above the line's baseline and smaller
// than a digit (an exponent, a degree sign).
bool IsRaised(const GlyphBox& glyph, double baseline, double digitHeight) {
  return glyph.Bottom < baseline - 0.3 * digitHeight && glyph.Height() < 0.8 * digitHeight;
}

// Pieces of one character put back together: a scan that took a line out
// where it crossed a character (a "1" cut by a tick beside it) leaves the
// character in pieces one above the other, each shorter than a character,
// together no taller than one. Whole characters are never joined this way,
// so labels stacked in a column stay apart however close.
std::vector<GlyphBox> JoinPieces(std::vector<GlyphBox> glyphs) {
  if (glyphs.size() < 3)
    return glyphs;
  std::vector<double> heights;
  for (const GlyphBox& glyph : glyphs)
    heights.push_back(glyph.Height());
  std::nth_element(heights.begin(),
                   heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2),
                   heights.end());
  const double character = heights[heights.size() / 2];
  for (bool joined = true; joined;) {
    joined = false;
    for (std::size_t i = 0; i < glyphs.size() && !joined; ++i) {
      for (std::size_t j = i + 1; j < glyphs.size() && !joined; ++j) {
        const GlyphBox& a = glyphs[i];
        const GlyphBox& b = glyphs[j];
        const GlyphBox both = Union(a, b);
        const double across = std::min(a.Right, b.Right) - std::max(a.Left, b.Left);
        if (a.Height() < 0.8 * character && b.Height() < 0.8 * character &&
            across >= 0.5 * std::min(a.Width(), b.Width()) && both.Height() <= 1.2 * character &&
            VerticalOverlap(a, b) < 0) {
          glyphs[i] = both;
          glyphs.erase(glyphs.begin() + static_cast<std::ptrdiff_t>(j));
          joined = true;
        }
      }
    }
  }
  return glyphs;
}

}  // namespace

std::vector<LabelBox> GroupLabels(const std::vector<GlyphBox>& pieces, double gapShare) {
  const std::vector<GlyphBox> glyphs = JoinPieces(pieces);
  std::vector<std::size_t> order(glyphs.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return glyphs[a].Left < glyphs[b].Left; });
  // Each group grows at its right end.
  struct Group {
    GlyphBox Bounds;
    std::vector<std::size_t> Members;
    double Tallest = 0;
  };
  std::vector<Group> groups;
  for (const std::size_t index : order) {
    const GlyphBox& glyph = glyphs[index];
    Group* joined = nullptr;
    double joinedGap = INFINITY;
    for (Group& group : groups) {
      const double taller = std::max(group.Tallest, glyph.Height());
      const double gap = glyph.Left - group.Bounds.Right;
      // An exponent overlaps the upper part of the line only.
      const double overlap = VerticalOverlap(group.Bounds, glyph);
      if (gap <= gapShare * taller && overlap >= 0.25 * std::min(group.Tallest, glyph.Height()) &&
          gap < joinedGap) {
        joined = &group;
        joinedGap = gap;
      }
    }
    if (!joined) {
      groups.push_back({glyph, {index}, glyph.Height()});
      continue;
    }
    joined->Bounds = Union(joined->Bounds, glyph);
    joined->Members.push_back(index);
    joined->Tallest = std::max(joined->Tallest, glyph.Height());
  }

  std::vector<LabelBox> labels;
  for (const Group& group : groups) {
    LabelBox label;
    label.Bounds = group.Bounds;
    // The baseline: the lowest bottom; the digit height: the tallest
    // character standing on it.
    double baseline = -INFINITY;
    for (const std::size_t m : group.Members)
      baseline = std::max(baseline, glyphs[m].Bottom);
    double digit = 0;
    for (const std::size_t m : group.Members)
      if (glyphs[m].Bottom >= baseline - 0.15 * group.Tallest)
        digit = std::max(digit, glyphs[m].Height());
    label.DigitHeight = digit;
    // Raised characters count only at the end, after at least one on the
    // baseline.
    std::size_t raisedFrom = group.Members.size();
    while (raisedFrom > 1 && IsRaised(glyphs[group.Members[raisedFrom - 1]], baseline, digit))
      --raisedFrom;
    for (std::size_t i = 0; i < group.Members.size(); ++i) {
      const std::size_t m = group.Members[i];
      auto& list = i < raisedFrom ? label.BaseGlyphs : label.RaisedGlyphs;
      GlyphBox& box = i < raisedFrom ? label.Base : label.Raised;
      box = list.empty() ? glyphs[m] : Union(box, glyphs[m]);
      list.push_back(m);
      if (i < raisedFrom)
        label.BaseBoxes.push_back(glyphs[m]);
    }
    labels.push_back(std::move(label));
  }
  std::sort(labels.begin(), labels.end(), [](const LabelBox& a, const LabelBox& b) {
    const double middleA = (a.Bounds.Top + a.Bounds.Bottom) / 2;
    const double middleB = (b.Bounds.Top + b.Bounds.Bottom) / 2;
    if (std::abs(middleA - middleB) > 0.5 * std::min(a.DigitHeight, b.DigitHeight))
      return middleA < middleB;
    return a.Bounds.Left < b.Bounds.Left;
  });
  return labels;
}

std::vector<LabelBox> LabelStrip(const std::vector<LabelBox>& labels, double edge, int outward,
                                 bool horizontal) {
  // How far beyond the edge each label starts, and its extent across.
  const auto distance = [&](const LabelBox& label) {
    if (horizontal)
      return outward > 0 ? label.Bounds.Top - edge : edge - label.Bounds.Bottom;
    return outward > 0 ? label.Bounds.Left - edge : edge - label.Bounds.Right;
  };
  // The line (or column) of labels level with a label.
  const auto levelWith = [&](const LabelBox& seed) {
    const double digit = seed.DigitHeight;
    std::vector<LabelBox> line;
    for (const LabelBox& label : labels) {
      if (distance(label) <= -1)
        continue;
      bool level = false;
      if (horizontal) {
        // Their baselines within half a digit.
        level = std::abs(label.Base.Bottom - seed.Base.Bottom) <= 0.5 * digit &&
                std::abs(label.DigitHeight - digit) <= 0.35 * digit;
      } else {
        // The near ends within three digits: numbers of different lengths
        // aligned at the side.
        const double near = outward > 0 ? label.Bounds.Left : label.Bounds.Right;
        const double seedNear = outward > 0 ? seed.Bounds.Left : seed.Bounds.Right;
        level = std::abs(near - seedNear) <= 3 * digit &&
                std::abs(label.DigitHeight - digit) <= 0.35 * digit;
      }
      if (level)
        line.push_back(label);
    }
    return line;
  };
  // The line with the most print, nearest the side among equals: specks and
  // stray marks nearer the side (a photo's noise) weigh little, an axis
  // title further out is one label. Tick labels stand within a few digits of
  // their side, so a line there is taken before any further out (the grain
  // of the table beyond a photographed page can hold more "print").
  const auto strip = [&](double reach) {
    std::vector<LabelBox> best;
    double bestWeight = 0, bestDistance = INFINITY;
    for (const LabelBox& seed : labels) {
      const double d = distance(seed);
      if (d <= -1 || d > reach * seed.DigitHeight)
        continue;
      std::vector<LabelBox> line = levelWith(seed);
      double weight = 0;
      for (const LabelBox& label : line)
        weight += label.DigitHeight;
      if (weight > bestWeight * 1.05 || (weight >= bestWeight * 0.95 && d < bestDistance)) {
        best = std::move(line);
        bestWeight = std::max(weight, bestWeight);
        bestDistance = d;
      }
    }
    return best;
  };
  constexpr double kNearDigits = 4;
  std::vector<LabelBox> near = strip(kNearDigits);
  return near.empty() ? strip(INFINITY) : near;
}

}  // namespace trimscribe
