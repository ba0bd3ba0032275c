#include "files/connection_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace trimscribe {
namespace {

// The header of the file layout for a rate, lines 1 to 14, ending in CR LF.
std::string Header(const std::string& rate = "48000") {
  return rate +
         "\r\nFQ Low\r\n20\r\nFQ High\r\n20000\r\nMM FQ\r\n100\r\nDBMax\r\n10\r\nDBMIN\r\n-10\r\n"
         "MM DB\r\n50\r\nValues: Frequency Amplitude Phase\r\n";
}

TEST(ConnectionText, FullLayoutGivesRateRulerTextsAndPoints) {
  const ConnectionText text =
      ParseConnectionText(Header() + "16.11328125 0 0\r\n1000 -3.5 12.25\r\n23625 40 270\r\n", {});
  EXPECT_EQ(text.Rate, 48000);
  EXPECT_EQ(text.RulerTexts, (std::vector<std::string>{"20", "20000", "100", "10", "-10", "50"}));
  ASSERT_EQ(text.Points.size(), 3u);
  EXPECT_EQ(text.Points[0].Line, 15);
  EXPECT_EQ(text.Points[0].Frequency, 16.11328125);
  EXPECT_EQ(text.Points[1].Line, 16);
  EXPECT_EQ(text.Points[1].Level, -3.5);
  EXPECT_EQ(text.Points[1].Phase, 12.25);
  EXPECT_EQ(text.Points[2].Level, 40);
  EXPECT_EQ(text.Points[2].Phase, 270);
  EXPECT_FALSE(text.Stop);
}

TEST(ConnectionText, LinesEndingInLineFeedsAloneReadLikeCrLf) {
  std::string unix = Header() + "1000 6 90\r\n";
  std::erase(unix, '\r');
  const ConnectionText text = ParseConnectionText(unix, {});
  EXPECT_EQ(text.Rate, 48000);
  EXPECT_EQ(text.RulerTexts.size(), 6u);
  ASSERT_EQ(text.Points.size(), 1u);
  EXPECT_EQ(text.Points[0].Line, 15);
}

// With a comma as decimal and a point as thousands separator, "1.000,5" drops the point and reads
// as 1000.5.
TEST(ConnectionText, LocaleDecimalSeparatorAndOneThousandsSeparatorInTheFrequency) {
  const ConnectionText text =
      ParseConnectionText(Header() + "1.000,5 -3,5 12,25\r\n", NumberSeparators{",", "."});
  ASSERT_EQ(text.Points.size(), 1u);
  EXPECT_EQ(text.Points[0].Frequency, 1000.5);
  EXPECT_EQ(text.Points[0].Level, -3.5);
  EXPECT_EQ(text.Points[0].Phase, 12.25);
}

TEST(ConnectionText, SkippedLinesInHeaderAndDataPart) {
  // Before the rate only 1 to 9 qualifies; a negative first value line is
  // passed over and the next digit line becomes "Min FQ (Hz)".
  const std::string text =
      "\r\nrate follows\r\n0\r\n44100\r\n-5\r\n30\r\n\r\n20000\r\n.5\r\n7\r\n"
      "-10\r\n-20\r\n-1\r\n60\r\n"
      "0 1 1\r\n-100 1 1\r\n.5 1 1\r\n 100 1 1\r\nx 1 1\r\n\r\n"
      "Values: Frequency Amplitude Phase\r\n500 1 2\r\n";
  const ConnectionText parsed = ParseConnectionText(text, {});
  EXPECT_EQ(parsed.Rate, 44100);
  EXPECT_EQ(parsed.RulerTexts, (std::vector<std::string>{"30", "20000", "7", "-10", "-20", "60"}));
  ASSERT_EQ(parsed.Points.size(), 1u);
  EXPECT_EQ(parsed.Points[0].Line, 22);
  EXPECT_EQ(parsed.Points[0].Frequency, 500);
  EXPECT_FALSE(parsed.Stop);
}

struct StopCase {
  const char* name;
  std::string text;
  bool rate;           // the rate step runs before the stop
  std::size_t points;  // points read before it
  int line;
  std::string message;
};

class ConnectionTextStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(ConnectionTextStop, MessageNamesTheLine) {
  const StopCase& c = GetParam();
  const ConnectionText text = ParseConnectionText(c.text, {});
  EXPECT_EQ(text.Rate.has_value(), c.rate);
  EXPECT_EQ(text.Points.size(), c.points);
  ASSERT_TRUE(text.Stop);
  EXPECT_EQ(text.Stop->Message, c.message);
  EXPECT_EQ(text.Stop->Line, c.line);
}

// The fields are split at single blanks, and the phase is the rest of the line. "1000  6 90"
// therefore has an empty level between its two blanks, a line with tabs has no blank and so an
// empty frequency, and "90 deg" is judged as one phase. 2147483647 is the largest signed 32-bit
// number, so it reads and is then turned down as a rate, while 2147483648 does not read at all. In
// the last case the unreadable level 6000x is reported before the huge phase matters.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionTextStop,
    ::testing::Values(
        StopCase{"RateWithTrailingBlank", "\r\n48000 \r\n", false, 0, 2,
                 "Line: 2 48000  No valid Samplerate"},
        StopCase{"RateWithDecimals", "48000.0\r\n", false, 0, 1,
                 "Line: 1 48000.0 No valid Samplerate"},
        StopCase{"RateBeyond32Bits", "2147483648\r\n", false, 0, 1,
                 "Line: 1 2147483648 No valid Samplerate"},
        StopCase{"Rate96000", "96000\r\n", false, 0, 1, "96000is not a vaild Samplerate"},
        StopCase{"LargestRateThatReads", "2147483647\r\n", false, 0, 1,
                 "2147483647is not a vaild Samplerate"},
        StopCase{"LineFeedLinesEndingInTheHeader", "48000\nFQ Low\n20\n", true, 0, 3,
                 "Line 3: the text ends after 1 of the 6 ruler values"},
        StopCase{"EmptyText", "", false, 0, 1, "Line 1: the text ends before the sample rate"},
        StopCase{"NoRateLine", "FQ Low\r\n0\r\n\r\n", false, 0, 3,
                 "Line 3: the text ends before the sample rate"},
        StopCase{"RateOnly", "24000\r\n", true, 0, 1,
                 "Line 1: the text ends after 0 of the 6 ruler values"},
        StopCase{"InsideTheRulerValues", Header().substr(0, Header().find("DBMax")), true, 0, 7,
                 "Line 7: the text ends after 3 of the 6 ruler values"},
        StopCase{"BadFrequencyInLine15", Header() + "1x 0 0\r\n", true, 0, 15,
                 "Line 15: 1x is not a valid Frequency"},
        StopCase{"TabsLeaveAnEmptyFrequency", Header() + "100 1 1\r\n1000\t6\t90\r\n", true, 1, 16,
                 "Line 16:  is not a valid Frequency"},
        StopCase{"NoBlankAtAll", Header() + "1000\r\n", true, 0, 15,
                 "Line 15:  is not a valid Frequency"},
        StopCase{"TwoBlanksAfterTheFrequency", Header() + "1000  6 90\r\n", true, 0, 15,
                 "Line 15:  is not a valid Amplitude"},
        StopCase{"NoSecondBlank", Header() + "1000 6\r\n", true, 0, 15,
                 "Line 15:  is not a valid Amplitude"},
        StopCase{"LetterLevel", Header() + "1000 six 90\r\n", true, 0, 15,
                 "Line 15: six is not a valid Amplitude"},
        StopCase{"GroupedLevelIsNotANumber", Header() + "1000 1,000 90\r\n", true, 0, 15,
                 "Line 15: 1,000 is not a valid Amplitude"},
        StopCase{"BadPhase", Header() + "1000 6 90 deg\r\n", true, 0, 15,
                 "Line 15: 90 deg is not a valid Phase"},
        StopCase{"EmptyPhase", Header() + "1000 6 \r\n", true, 0, 15,
                 "Line 15:  is not a valid Phase"},
        StopCase{"UnparsableLevelBeforeTheRange", Header() + "1000 6000x 1e9\r\n", true, 0, 15,
                 "Line 15: 6000x is not a valid Amplitude"}),
    [](const auto& info) { return std::string(info.param.name); });

// Values that read but that no correction curve can hold stop the import as
// out of range; the bounds themselves are still taken.
struct RangeCase {
  const char* name;
  std::string line;
  std::size_t points;  // read before the stop, or all when none
  std::optional<std::string> message;
  // False marks a field that cannot be read, as opposed to a readable value beyond its bounds; it
  // matters only when a message is expected.
  bool outOfRange = true;  // rather than unreadable
};

class ConnectionTextRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ConnectionTextRange, LevelsAndPhasesBeyondTheBoundsStop) {
  const RangeCase& c = GetParam();
  const ConnectionText text = ParseConnectionText(Header() + "100 1 1\r\n" + c.line + "\r\n", {});
  EXPECT_EQ(text.Points.size(), c.points);
  EXPECT_EQ(text.OutOfRange, c.message.has_value() && c.outOfRange);
  if (!c.message) {
    EXPECT_FALSE(text.Stop);
    return;
  }
  ASSERT_TRUE(text.Stop);
  EXPECT_EQ(text.Stop->Message, *c.message);
  EXPECT_EQ(text.Stop->Line, 16);
}

// The phase bound of 57295779.5130823 degrees is one million radians (1000000 * 180 / pi), so 1e7
// degrees passes and 1e300 does not. The frequency 1e-400 is below the smallest positive double
// and counts as unreadable, while 1e-300 still fits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionTextRange,
    ::testing::Values(RangeCase{"LevelAtTheUpperBound", "1000 200 0", 2, std::nullopt},
                      RangeCase{"LevelAtTheLowerBound", "1000 -200 0", 2, std::nullopt},
                      RangeCase{"LevelJustAbove", "1000 200.5 0", 1,
                                "Line 16: the level 200.5 dB is outside -200 to 200 dB"},
                      RangeCase{"LevelOfSixThousandDb", "1000 -6000 0", 1,
                                "Line 16: the level -6000 dB is outside -200 to 200 dB"},
                      RangeCase{"LevelWithoutAMagnitude", "1000 1e300 0", 1,
                                "Line 16: the level 1E300 dB is outside -200 to 200 dB"},
                      RangeCase{"PhaseOfManyTurns", "1000 0 1e7", 2, std::nullopt},
                      RangeCase{"PhaseBeyondTheBound", "1000 0 1e300", 1,
                                "Line 16: the phase 1E300 degrees is outside -57295779.5130823 to "
                                "57295779.5130823 degrees"},
                      RangeCase{"FrequencyThatUnderflowsIsUnreadable", "1e-400 0 0", 1,
                                "Line 16: 1e-400 is not a valid Frequency", false},
                      RangeCase{"TinyFrequencyAboveZero", "1e-300 0 0", 2, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The first blank after the level ends it, which leaves " 90 " as the phase, and the blanks on
// both sides of the number are ignored. A doubled blank ahead of the level stops the import
// instead.
TEST(ConnectionText, TwoBlanksBeforeThePhaseAreAccepted) {
  const ConnectionText text = ParseConnectionText(Header() + "1000 6  90 \r\n", {});
  ASSERT_EQ(text.Points.size(), 1u);
  EXPECT_EQ(text.Points[0].Phase, 90);
  EXPECT_FALSE(text.Stop);
}

}  // namespace
}  // namespace trimscribe
