/*
 * Builds the binary analyzer export from a model fixture and decodes single records back out of
 * the bytes to check their values. Record 0 repeats the sample rate in its three fields, and grid
 * point i of the graph lands in record i + 1. Both size checks expect 7464 bytes, which is 311
 * records of 24 bytes, numbered 0 to 310.
 */
#include "files/analyzer_export.h"

#include <gtest/gtest.h>

#include "files/command_error.h"
#include "model/grid.h"
#include "tests/support/model_fixture.h"

namespace trimscribe {
namespace {

using testing::ModelFixture;

GraphPoint RecordAt(const Bytes& bytes, std::size_t record) {
  return DecodeRecord(bytes, record * kRecordSize);
}

TEST(AnalyzerExport, StartUpFileAt48000) {
  ModelFixture f(48000);
  const Bytes bytes = BuildAnalyzerExport(f.state);
  ASSERT_EQ(bytes.size(), 7464u);
  EXPECT_EQ(RecordAt(bytes, 0), (GraphPoint{48000, 48000, 48000}));
  EXPECT_EQ(RecordAt(bytes, 1), (GraphPoint{16.11328125, 0, 0}));
  EXPECT_EQ(RecordAt(bytes, 151), (GraphPoint{773.4375, 0, 0}));
  EXPECT_EQ(RecordAt(bytes, 310), (GraphPoint{48000, 0, 0}));
}

TEST(AnalyzerExport, FirstAndLastRecordAt44100) {
  ModelFixture f(44100);
  (*f.state.Graph)[0].Phase = 0.75;
  const Bytes bytes = BuildAnalyzerExport(f.state);
  ASSERT_EQ(bytes.size(), 7464u);
  // The grid scales with the sample rate: 16.11328125 Hz at 48000 becomes 16.11328125 * 44100 /
  // 48000 = 14.8040771484375 Hz here.
  EXPECT_EQ(RecordAt(bytes, 1), (GraphPoint{14.8040771484375, 0, 0.75}));
  EXPECT_EQ(RecordAt(bytes, 310).Frequency, 44100);
}

TEST(AnalyzerExport, LevelsInDbAndNoLevelForNonPositiveMagnitudes) {
  ModelFixture f(48000);
  CorrectionGraph& graph = *f.state.Graph;
  const struct {
    double magnitude;
    double level;
  } rows[] = {{2.0, 6.020599913279624}, {0.5, -6.020599913279624}, {1.0, 0.0}};
  for (std::size_t i = 0; i < std::size(rows); ++i)
    graph[static_cast<int>(i)].Magnitude = rows[i].magnitude;
  const int end = EndMarker(graph, 48000);
  // The export stores 20 * log10(magnitude), so 2.0 gives about 6.02 dB. Neither marker value has
  // a logarithm, yet the export must not throw.
  for (const double marker : {0.0, -1.0}) {
    graph[end].Magnitude = marker;
    const Bytes bytes = BuildAnalyzerExport(f.state);
    for (std::size_t i = 0; i < std::size(rows); ++i)
      EXPECT_NEAR(RecordAt(bytes, 1 + i).Magnitude, rows[i].level, 1e-12) << rows[i].magnitude;
    EXPECT_EQ(RecordAt(bytes, 3).Magnitude, 0.0);  // exactly, for 1.0
    // The end marker has no level: 0 dB, as always.
    EXPECT_EQ(RecordAt(bytes, static_cast<std::size_t>(end) + 1).Magnitude, 0.0);
  }
  // A grid point without a level below it would put a made-up 0 dB into the
  // correction: refused, as the text export refuses it.
  for (const double magnitude : {0.0, -1.0}) {
    graph[4].Magnitude = magnitude;
    EXPECT_THROW(BuildAnalyzerExport(f.state), CommandError) << magnitude;
  }
}

}  // namespace
}  // namespace trimscribe
