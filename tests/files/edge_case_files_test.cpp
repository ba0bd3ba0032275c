// Small files kept in tests/data/text, one per shape of line ends and blanks
// a text reader meets, each read from disk with the result it must give.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "files/calibration_file.h"
#include "files/file_io.h"
#include "model/text.h"

namespace trimscribe {
namespace {

struct EdgeCaseFile {
  const char* name;  // the file in tests/data/text
  std::size_t lines;
  int skipped;
  std::optional<double> sensitivity;
};

class EdgeCaseFiles : public ::testing::TestWithParam<EdgeCaseFile> {};

TEST_P(EdgeCaseFiles, ReadAsTheSameThreePoints) {
  const EdgeCaseFile& c = GetParam();
  const Bytes bytes =
      ReadWholeFile(std::string(TRIMSCRIBE_TEST_DATA "/text/") + c.name, kTextFileLimit);
  EXPECT_EQ(SplitTextLines(AsText(bytes)).size(), c.lines);

  const auto parsed = ParseCalibrationFile(AsText(bytes), {});
  ASSERT_TRUE(std::holds_alternative<CalibrationFile>(parsed)) << std::get<Refusal>(parsed).Message;
  const CalibrationFile& file = std::get<CalibrationFile>(parsed);
  ASSERT_EQ(file.Points.size(), 3u);
  const double expected[3][3] = {{20, -1.5, 10}, {1000, 0, 0}, {20000, 2.5, -45}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(file.Points[i].Frequency, expected[i][0]) << i;
    EXPECT_EQ(file.Points[i].Level, expected[i][1]) << i;
    EXPECT_EQ(file.Points[i].Phase, expected[i][2]) << i;
  }
  EXPECT_EQ(file.SkippedLines, c.skipped);
  EXPECT_EQ(file.Sensitivity ? std::optional(file.Sensitivity->Level) : std::nullopt,
            c.sensitivity);
}

INSTANTIATE_TEST_SUITE_P(
    Files, EdgeCaseFiles,
    ::testing::Values(EdgeCaseFile{"cr-only.txt", 4, 1, std::nullopt},
                      EdgeCaseFile{"no-final-line-end.txt", 3, 0, std::nullopt},
                      EdgeCaseFile{"utf8-bom.txt", 4, 0, -2.79},
                      EdgeCaseFile{"tabs.txt", 4, 1, std::nullopt},
                      EdgeCaseFile{"blank-lines.txt", 7, 0, std::nullopt},
                      // Character 26 ends the text; what follows is never read.
                      EdgeCaseFile{"end-of-text-mark.txt", 3, 0, std::nullopt}),
    [](const auto& info) {
      std::string name = info.param.name;
      std::erase_if(name, [](char c) { return c == '-' || c == '.'; });
      return name;
    });

}  // namespace
}  // namespace trimscribe
