/*
 * Checks that AppendRecord and DecodeRecord agree with a fixed byte layout and undo each other.
 * The literal bytes come first, because a mistake made alike in both directions would cancel out
 * in a round trip.
 */
#include "files/record_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace trimscribe {
namespace {

TEST(RecordCodec, LittleEndianBytesOfEachField) {
  Bytes bytes;
  AppendRecord(bytes, {1.0, -10.0, 48000.0});
  const Bytes expected = {
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,  // 1.0
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24, 0xC0,  // -10.0
      0x00, 0x00, 0x00, 0x00, 0x00, 0x70, 0xE7, 0x40,  // 48000.0
  };
  EXPECT_EQ(bytes, expected);
  const GraphPoint back = DecodeRecord(bytes, 0);
  EXPECT_EQ(back, (GraphPoint{1.0, -10.0, 48000.0}));
}

TEST(RecordCodec, EveryBitPatternSurvivesAtAnyOffset) {
  const double values[] = {0.0,
                           -0.0,
                           16.11328125,
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  Bytes bytes = {0xAA};  // records need not start on an aligned byte
  for (double v : values)
    AppendRecord(bytes, {v, -v, v});
  ASSERT_EQ(bytes.size(), 1 + kRecordSize * std::size(values));
  for (std::size_t i = 0; i < std::size(values); ++i) {
    const GraphPoint p = DecodeRecord(bytes, 1 + i * kRecordSize);
    const double negated = -values[i];
    // Bytes are compared and not values: NaN is unequal to itself, and 0.0 equals -0.0, which
    // would hide a lost sign.
    EXPECT_EQ(std::memcmp(&p.Frequency, &values[i], 8), 0) << i;
    EXPECT_EQ(std::memcmp(&p.Magnitude, &negated, 8), 0) << i;
    EXPECT_EQ(std::memcmp(&p.Phase, &values[i], 8), 0) << i;
  }
}

}  // namespace
}  // namespace trimscribe
