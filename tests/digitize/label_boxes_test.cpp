// Character boxes put together into tick labels, exponents told by their
// place, and the strip of labels beside a side of the frame.
#include <gtest/gtest.h>

#include "digitize/label_boxes.h"

namespace trimscribe {
namespace {

// Characters of a label set in a 20-pixel font: digits 14 wide and 20 high
// standing on `baseline`, 2 apart; '^' makes the next ones raised exponents
// (12 high, bottom 10 above the baseline), ' ' a word space of 8.
std::vector<GlyphBox> Set(const char* text, double left, double baseline) {
  std::vector<GlyphBox> glyphs;
  bool raised = false;
  double x = left;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '^') {
      raised = true;
      continue;
    }
    if (*c == ' ') {
      x += 8;
      continue;
    }
    if (raised)
      glyphs.push_back({x, baseline - 22, x + 9, baseline - 10});
    else if (*c == '-')
      glyphs.push_back({x, baseline - 11, x + 12, baseline - 9});
    else
      glyphs.push_back({x, baseline - 20, x + 14, baseline});
    x = glyphs.back().Right + 2;
  }
  return glyphs;
}

std::vector<GlyphBox> Join(std::vector<std::vector<GlyphBox>> parts) {
  std::vector<GlyphBox> all;
  for (auto& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(GroupLabels, PutsCharactersTogetherIntoLabels) {
  struct Case {
    const char* name;
    std::vector<GlyphBox> glyphs;
    std::vector<std::size_t> baseCounts;    // per label, left to right
    std::vector<std::size_t> raisedCounts;  // per label
  };
  const Case cases[] = {
      {"labels along the bottom",
       Join({Set("20", 0, 100), Set("100", 200, 100), Set("1k", 400, 100)}),
       {2, 3, 2},
       {0, 0, 0}},
      {"a space inside a label",
       Join({Set("1 kHz", 0, 100), Set("10 kHz", 300, 100)}),
       {4, 5},
       {0, 0}},
      {"raised exponents",
       Join({Set("10^2", 0, 100), Set("10^3", 150, 100), Set("10^-1", 300, 100)}),
       {2, 2, 2},
       {1, 1, 2}},
      {"a minus in front is no exponent", Set("-10", 0, 100), {3}, {0}},
      {"a column at the left",
       Join({Set("+4", 0, 100), Set("0", 14, 160), Set("-4", 0, 220)}),
       {2, 1, 2},
       {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto labels = GroupLabels(c.glyphs);
    ASSERT_EQ(labels.size(), c.baseCounts.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
      EXPECT_EQ(labels[i].BaseGlyphs.size(), c.baseCounts[i]) << i;
      EXPECT_EQ(labels[i].RaisedGlyphs.size(), c.raisedCounts[i]) << i;
      EXPECT_DOUBLE_EQ(labels[i].DigitHeight, 20) << i;
    }
  }
}

TEST(LabelStrip, TakesTheFirstLineBesideTheSideAndLeavesTheTitle) {
  // Labels 10 below the frame's bottom at y = 80, and a title further down.
  const auto bottom = GroupLabels(Join(
      {Set("20", 0, 110), Set("200", 300, 110), Set("2k", 600, 110), Set("Frequency", 250, 160)}));
  const auto strip = LabelStrip(bottom, 80, +1, true);
  ASSERT_EQ(strip.size(), 3u);
  EXPECT_DOUBLE_EQ(strip[2].Bounds.Left, 600);

  // Right-aligned labels left of the frame at x = 100, a title far left.
  const auto left = GroupLabels(
      Join({Set("+10", 46, 50), Set("0", 78, 150), Set("-10", 48, 250), Set("L", 0, 150)}));
  EXPECT_EQ(LabelStrip(left, 100, -1, false).size(), 3u);

  // Beyond a photographed page, the grain of the table far out makes a
  // column of more "print" than the labels beside the side.
  std::vector<std::vector<GlyphBox>> photo = {Set("+10", 46, 50), Set("0", 78, 150),
                                              Set("-10", 48, 250)};
  for (double y = 20; y < 300; y += 24)
    photo.push_back(Set("88", -300, y));
  const auto near = LabelStrip(GroupLabels(Join(photo)), 100, -1, false);
  ASSERT_EQ(near.size(), 3u);
  EXPECT_DOUBLE_EQ(near[1].Bounds.Left, 78);
}

}  // namespace
}  // namespace trimscribe
