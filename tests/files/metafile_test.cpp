/*
 * Checks the metafile's byte layout in both directions: what BuildMetafile writes, what
 * ReadMetafileRate takes from record 0, and what ParseMetafile accepts or refuses at a given rate.
 * Many tests take the bytes of a start-up model, cut them or overwrite one record, and compare the
 * outcome exactly. The rate is handed to the parser as an argument because half of it decides
 * where the graph ends, and so what the later records mean. Unusable content comes back as a
 * Refusal value, while a file that stops too early throws CommandError, so the two are checked by
 * different means.
 */
#include "files/metafile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "files/analyzer_export.h"
#include "files/command_error.h"
#include "model/grid.h"
#include "tests/support/model_fixture.h"
#include "tests/support/temp_folder.h"

namespace trimscribe {
namespace {

using testing::ModelFixture;
using testing::RecordAt;
using testing::Records;
using testing::SetRecord;

constexpr RulerValues kZeroRuler{};

// At 48000 Hz this gives 316 records: 2 of header, 310 of graph, 2 of ruler values and 2
// connection points. The record numbers and sizes used with it below depend on that count.
Bytes StartupFile(std::int32_t rate = 48000) {
  ModelFixture f(rate);
  return BuildMetafile(f.state, kZeroRuler);
}

// A size beyond the end lengthens the file with zero bytes instead of cutting it. The cases with
// 316 records and a few bytes over rely on this.
Bytes Truncated(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// ADD_FAILURE is used because gtest's fatal checks need a function that returns void. After a
// refusal the caller goes on with empty content, so tests check sizes before indexing where they
// can.
MetafileContent ParseOk(const Bytes& bytes, std::int32_t rate) {
  auto parsed = ParseMetafile(bytes, rate);
  if (const auto* refusal = std::get_if<Refusal>(&parsed)) {
    ADD_FAILURE() << "refused: " << refusal->Message;
    return {};
  }
  return std::get<MetafileContent>(std::move(parsed));
}

// An accepted file gives "(accepted)", which lets one table hold both outcomes as plain text. A
// CommandError is not caught here and fails the test that called.
std::string RefusalOf(const Bytes& bytes, std::int32_t rate) {
  const auto parsed = ParseMetafile(bytes, rate);
  const auto* refusal = std::get_if<Refusal>(&parsed);
  return refusal != nullptr ? refusal->Message : "(accepted)";
}

TEST(MetafileWriter, StartUpFileRecordByRecord) {
  ModelFixture f(48000);
  const Bytes bytes = BuildMetafile(f.state, kZeroRuler);
  // 316 records of 24 bytes, three doubles each.
  ASSERT_EQ(bytes.size(), 7584u);
  EXPECT_EQ(RecordAt(bytes, 0), (GraphPoint{16.11328125, 48000, 2}));
  EXPECT_EQ(RecordAt(bytes, 1), (GraphPoint{-10, 1, 0}));
  // Slot n of the graph lies in record n + 2, behind the two header records, so slot 309 is record
  // 311.
  for (int slot = 0; slot <= 309; ++slot)
    EXPECT_EQ(RecordAt(bytes, 2 + static_cast<std::size_t>(slot)), (*f.state.Graph)[slot]) << slot;
  EXPECT_EQ(RecordAt(bytes, 311), (GraphPoint{48000, 0, 0}));
  EXPECT_EQ(RecordAt(bytes, 312), (GraphPoint{0, 0, 0}));
  EXPECT_EQ(RecordAt(bytes, 313), (GraphPoint{0, 0, 0}));
  EXPECT_EQ(RecordAt(bytes, 314), (GraphPoint{16.11328125, 1, 0}));
  EXPECT_EQ(RecordAt(bytes, 315), (GraphPoint{23625, 1, 0}));
}

// The graph part has no fixed length: the writer stops after the slot that reaches the end
// frequency, and the ruler records follow directly. Here slot 100 is at 30000 Hz, above the 22050
// Hz that is half the rate, so 101 graph records are written and the ruler moves up to records 103
// and 104.
TEST(MetafileWriter, RulerRecordsInFieldOrderAndGraphUpToTheEndMarker) {
  ModelFixture f(44100);
  // An end marker moved down, as interpolation past the last grid point or a
  // loaded file can leave it.
  (*f.state.Graph)[100].Frequency = 30000;
  const Bytes bytes = BuildMetafile(f.state, {20, 20000, 87.6, 10, -10, 50});
  ASSERT_EQ(bytes.size(), kRecordSize * (2 + 101 + 2 + 2));
  EXPECT_EQ(RecordAt(bytes, 0), (GraphPoint{14.8040771484375, 44100, 2}));
  EXPECT_EQ(RecordAt(bytes, 102).Frequency, 30000);
  EXPECT_EQ(RecordAt(bytes, 103), (GraphPoint{20, 20000, 87.6}));
  EXPECT_EQ(RecordAt(bytes, 104), (GraphPoint{10, -10, 50}));
  EXPECT_EQ(RecordAt(bytes, 106), (GraphPoint{21705.46875, 1, 0}));
}

// One value of record 0's second field and its outcome. The refusal text is compared only when
// rate is 0.
struct RateCase {
  const char* name;
  double field;
  std::int32_t rate;  // 0 when refused
  const char* refusal;
};

class MetafileRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(MetafileRate, RoundedWithoutSignOrRefused) {
  const RateCase& c = GetParam();
  // A single record is enough, since the rate is read without looking at the graph.
  const auto result = ReadMetafileRate(Records({{16.0, c.field, 2.0}}));
  if (c.rate != 0) {
    ASSERT_TRUE(std::holds_alternative<std::int32_t>(result));
    EXPECT_EQ(std::get<std::int32_t>(result), c.rate);
  } else {
    ASSERT_TRUE(std::holds_alternative<Refusal>(result));
    EXPECT_EQ(std::get<Refusal>(result).Message, c.refusal);
  }
}

// The field is rounded first and then compared with the valid rates, so 47999.6 passes as 48000
// while 47999.4 becomes 47999 and is refused. The tie 44100.5 goes to the even 44100. 1e20 does
// not fit a 32-bit integer and still has to appear in full in the message, so the refusal must be
// worded from the double. The case names become part of the gtest names and may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, MetafileRate,
    ::testing::Values(
        RateCase{"Rate48000", 48000, 48000, ""}, RateCase{"Rate44100", 44100, 44100, ""},
        RateCase{"Rate24000", 24000, 24000, ""}, RateCase{"NegativeIsTaken", -48000, 48000, ""},
        RateCase{"RoundedUp", 47999.6, 48000, ""}, RateCase{"HalfRoundsToEven", 44100.5, 44100, ""},
        RateCase{"Rate22050", 22050, 0, "22050 is not a valid samplerate"},
        RateCase{"RoundedAwayFromAValidRate", 47999.4, 0, "47999 is not a valid samplerate"},
        RateCase{"Zero", 0, 0, "0 is not a valid samplerate"},
        RateCase{"Huge", 1e20, 0, "100000000000000000000 is not a valid samplerate"},
        RateCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), 0,
                 "nan is not a valid samplerate"}),
    [](const auto& info) { return std::string(info.param.name); });

// A text where a metafile belongs reads as no rate at all ("0 is not a valid
// samplerate" before): it is named as text, with the command that reads it.
TEST(MetafileRate, TextNamesTheCommandThatReadsIt) {
  // An accepted rate gives an empty string, which matches none of the messages expected below.
  const auto refusal = [](const std::string& text) {
    const Bytes bytes(text.begin(), text.end());
    const auto rate = ReadMetafileRate(bytes);
    return std::holds_alternative<Refusal>(rate) ? std::get<Refusal>(rate).Message : "";
  };
  EXPECT_EQ(refusal("Freq;dB\r\n20;0,5\r\n1000;0,12\r\n"),
            "The file is text, not a metafile; a calibration or measurement text is read by "
            "Import Calibration File (trimscribe-cli import-cal).");
  // This text is only 19 bytes long, less than one record. It has to be recognised as text before
  // the length is checked, or the user would get the end-of-file error instead.
  EXPECT_EQ(refusal("48000\r\nFQ Low\r\n20\r\n"),
            "The file is a text of connection points, not a metafile; import it with Import "
            "Connections from *.txt (trimscribe-cli import-text).");
  // Binary bytes keep the rate's message.
  EXPECT_EQ(refusal(std::string("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 24)),
            "0 is not a valid samplerate");
}

// 23 bytes is the longest file that still lacks a whole first record. The failure is an exception
// here, not a Refusal, so a caller of ReadMetafileRate has to handle both.
TEST(MetafileRate, FileShorterThanOneRecordIsTheEndOfFileError) {
  for (std::size_t size : {0, 1, 23}) {
    try {
      ReadMetafileRate(Truncated(StartupFile(), size));
      ADD_FAILURE() << size;
    } catch (const CommandError& e) {
      EXPECT_STREQ(e.what(), kEndOfFileText);
    }
  }
}

// Values are compared with plain equality because records hold doubles and the writer's reference
// of 1 leaves magnitudes unchanged when the parser divides by it.
TEST(MetafileParser, RoundTripOfGraphRulerAndConnections) {
  ModelFixture f(44100);
  CorrectionGraph& graph = *f.state.Graph;
  graph[7].Magnitude = 2.5;
  graph[8].Phase = -1.25;
  graph[309].Magnitude = 0.5;  // the end marker keeps whatever it holds
  ConnectionList& list = f.state.Connections;
  // The list counts from 1. Point 1 stays as the fixture made it, and points 2 to 4 are set below.
  list.Count = 4;
  list[2] = {100, 3, 0.5};
  list[3] = {50, 0.25, -0.5};  // taken as it comes, not sorted
  list[4] = {21705.46875, 1, 0};
  const RulerValues ruler{20, 20000, 87.6, 10, -10, 50};

  const MetafileContent content = ParseOk(BuildMetafile(f.state, ruler), 44100);
  ASSERT_EQ(content.Graph.size(), 310u);
  for (int slot = 0; slot < 310; ++slot)
    EXPECT_EQ(content.Graph[static_cast<std::size_t>(slot)], graph[slot]) << slot;
  ASSERT_TRUE(content.Tail);
  EXPECT_EQ(content.Tail->Ruler, ruler);
  ASSERT_EQ(content.Tail->Connections.size(), 4u);
  // The parsed points are a vector counted from 0, so list point i is element i - 1.
  for (int i = 1; i <= 4; ++i)
    EXPECT_EQ(content.Tail->Connections[static_cast<std::size_t>(i - 1)], list[i]) << i;
}

// A replacement for record 1. Its first field must be below 0, its second is the magnitude
// reference and must be above 0, and its third is not checked.
struct LayoutCase {
  const char* name;
  GraphPoint record1;
  const char* refusal;
};

class MetafileLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(MetafileLayout, RecordOneIsChecked) {
  Bytes bytes = StartupFile();
  SetRecord(bytes, 1, GetParam().record1);
  EXPECT_EQ(RefusalOf(bytes, 48000), GetParam().refusal);
}

// The NaN rows fix how the checks are phrased: every ordered comparison with NaN is false, so
// testing for "0 or more" would let a NaN through, while testing for "not below 0" refuses it.
INSTANTIATE_TEST_SUITE_P(
    Cases, MetafileLayout,
    ::testing::Values(
        LayoutCase{"MarkZero", {0.0, 1, 0}, "Invalid File (old KVO File?)"},
        LayoutCase{"MarkPositive", {16.11328125, 0, 0}, "Invalid File (old KVO File?)"},
        LayoutCase{"MarkNaN",
                   {std::numeric_limits<double>::quiet_NaN(), 1, 0},
                   "Invalid File (old KVO File?)"},
        LayoutCase{
            "ReferenceZero", {-10, 0.0, 0}, "Invalid File (magnitude reference must be above 0)"},
        LayoutCase{"ReferenceNegative",
                   {-10, -1.0, 0},
                   "Invalid File (magnitude reference must be above 0)"},
        LayoutCase{"ReferenceNaN",
                   {-10, std::numeric_limits<double>::quiet_NaN(), 0},
                   "Invalid File (magnitude reference must be above 0)"},
        LayoutCase{"AnyNegativeMarkAndThirdField", {-0.5, 1, 123}, "(accepted)"}),
    [](const auto& info) { return std::string(info.param.name); });

// With a reference of 2, the graph's 3.0 reads as 1.5 and its 1.0 as 0.5, while the connection
// points keep 1.0. The writer put 1 in record 1, so the reference is changed in the finished
// bytes.
TEST(MetafileParser, ReferenceDividesGraphMagnitudesButNotTheTail) {
  ModelFixture f(48000);
  (*f.state.Graph)[5].Magnitude = 3.0;
  Bytes bytes = BuildMetafile(f.state, kZeroRuler);
  SetRecord(bytes, 1, {-10, 2.0, 0});
  const MetafileContent content = ParseOk(bytes, 48000);
  EXPECT_EQ(content.Graph[0].Magnitude, 0.5);
  EXPECT_EQ(content.Graph[5].Magnitude, 1.5);
  EXPECT_EQ(content.Graph[309].Magnitude, 0.0);
  ASSERT_TRUE(content.Tail);
  EXPECT_EQ(content.Tail->Connections[0].Magnitude, 1.0);
  EXPECT_EQ(content.Tail->Connections[1].Magnitude, 1.0);
}

// 312 records are the header and the whole graph. Ending exactly there is allowed, whereas a
// single byte more starts a tail that must then hold both ruler records.
TEST(MetafileParser, FileEndingAfterTheEndMarkerHasNoTail) {
  const MetafileContent content = ParseOk(Truncated(StartupFile(), 312 * kRecordSize), 48000);
  EXPECT_EQ(content.Graph.size(), 310u);
  EXPECT_FALSE(content.Tail);
}

// An empty connection list is different from a missing tail: the ruler values were read and are
// there to be used.
TEST(MetafileParser, TailWithoutConnectionRecords) {
  Bytes bytes = Truncated(StartupFile(), 314 * kRecordSize);
  SetRecord(bytes, 312, {20, 20000, 100});
  SetRecord(bytes, 313, {10, -10, 50});
  const MetafileContent content = ParseOk(bytes, 48000);
  ASSERT_TRUE(content.Tail);
  EXPECT_EQ(content.Tail->Ruler, (RulerValues{20, 20000, 100, 10, -10, 50}));
  EXPECT_TRUE(content.Tail->Connections.empty());
}

struct ShortCase {
  const char* name;
  std::size_t size;
};

class MetafileTooShort : public ::testing::TestWithParam<ShortCase> {};

// Nothing of the part that could be read is returned; the exception takes the place of the
// content.
TEST_P(MetafileTooShort, RefusedWholeWithTheEndOfFileError) {
  const Bytes bytes = Truncated(StartupFile(), GetParam().size);
  try {
    ParseMetafile(bytes, 48000);
    ADD_FAILURE() << "accepted";
  } catch (const CommandError& e) {
    EXPECT_STREQ(e.what(), kEndOfFileText);
  }
}

// Whole records do not make a file complete: 48 bytes hold the header without a graph, and 313
// records lack the second ruler record. Connection points may stop after any whole record, so
// there only a partial record, such as 1 or 23 bytes over, is an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, MetafileTooShort,
    ::testing::Values(ShortCase{"OnlyRecordZero", 24}, ShortCase{"InsideRecordOne", 40},
                      ShortCase{"NoGraph", 48}, ShortCase{"InsideTheGraph", 200 * kRecordSize},
                      ShortCase{"JustBeforeTheEndMarker", 311 * kRecordSize},
                      ShortCase{"OneByteAfterTheEndMarker", 312 * kRecordSize + 1},
                      ShortCase{"AfterTheFirstRulerRecord", 313 * kRecordSize},
                      ShortCase{"InsideTheSecondRulerRecord", 313 * kRecordSize + 23},
                      ShortCase{"OneExtraByte", 316 * kRecordSize + 1},
                      ShortCase{"PartialLastRecord", 316 * kRecordSize + 23}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit of 330 graph records includes the end marker. 329 points and a marker at 24000 Hz fit;
// one more point at 23999 Hz makes the marker record 331 of the graph. A frequency equal to half
// the rate already ends it.
TEST(MetafileParser, GraphOfMoreThan330RecordsBelowHalfTheRate) {
  Bytes bytes = Records({{16, 48000, 2}, {-10, 1, 0}});
  for (int i = 0; i < 329; ++i)
    AppendRecord(bytes, {100.0 + i, 1, 0});
  Bytes exactly330 = bytes;
  AppendRecord(exactly330, {24000, 1, 0});
  EXPECT_EQ(ParseOk(exactly330, 48000).Graph.size(), 330u);

  AppendRecord(bytes, {23999, 1, 0});
  AppendRecord(bytes, {24000, 1, 0});
  EXPECT_EQ(RefusalOf(bytes, 48000), "Invalid File (old KVO File?)");
}

// 325 points start at 10 Hz, one Hz apart, so the 320th is at 329 Hz. Reading stops there, which
// is why the odd byte at the end raises no end-of-file error.
TEST(MetafileParser, ConnectionRecordsAfterThe320thAreNotRead) {
  Bytes bytes = Truncated(StartupFile(), 314 * kRecordSize);
  for (int i = 0; i < 325; ++i)
    AppendRecord(bytes, {10.0 + i, 1, 0});
  bytes.push_back(0);  // a partial record that is never reached
  const MetafileContent content = ParseOk(bytes, 48000);
  ASSERT_TRUE(content.Tail);
  ASSERT_EQ(content.Tail->Connections.size(), 320u);
  EXPECT_EQ(content.Tail->Connections.back().Frequency, 329.0);
}

TEST(MetafileParser, GraphEndsByTheRateInForce) {
  // Read at 24000 Hz, a 48000 Hz grid ends at 12000 Hz (slot 277); the rest of
  // its graph becomes the ruler records and connection points.
  // Its end marker becomes the last connection point: one of magnitude 0, as
  // after start-up, could not be interpolated from and is refused.
  // Its ruler records follow as connection points, so they need a frequency
  // and a magnitude above 0 too.
  ModelFixture f(48000);
  // The fifth ruler value is 5 and not a negative one as elsewhere, because it will be read as the
  // magnitude of a connection point. At 24000 Hz the graph takes records 2 to 279 and the ruler
  // 280 and 281, so record 311 is connection point 30 and the 34 points run to record 315.
  Bytes bytes = BuildMetafile(f.state, {20, 20000, 100, 10, 5, 50});
  EXPECT_EQ(RefusalOf(bytes, 24000),
            "Invalid File (record 311, connection point 30: the magnitude 0 is not above 0)");
  SetRecord(bytes, 311, {48000, 1, 0});
  const MetafileContent content = ParseOk(bytes, 24000);
  EXPECT_EQ(content.Graph.size(), 278u);
  EXPECT_EQ(content.Graph.back().Frequency, 12000);
  ASSERT_TRUE(content.Tail);
  EXPECT_EQ(content.Tail->Ruler[0], GridFrequency(278, 48000));
  EXPECT_EQ(content.Tail->Connections.size(), 34u);
}

// A valid rate does not prove that a file is a metafile. An analyzer export carries its rate in
// the same place, and only ParseMetafile turns it away.
TEST(MetafileParser, AnalyzerExportPassesTheRateAndIsRefused) {
  ModelFixture f(44100);
  const Bytes bytes = BuildAnalyzerExport(f.state);
  EXPECT_EQ(std::get<std::int32_t>(ReadMetafileRate(bytes)), 44100);
  EXPECT_EQ(RefusalOf(bytes, 44100), "Invalid File (old KVO File?)");
}

// Values the editor cannot compute with, in the records of a start-up file at
// 48000 Hz with one connection point more (records 314 to 316).
struct ValueCase {
  // The record is counted from 0 in the file, as the messages count it. Graph points also count
  // from 0, but ruler values and connection points count from 1.
  const char* name;
  std::size_t record;
  GraphPoint value;
  const char* refusal;
};

class MetafileValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(MetafileValues, OnlyFiniteUsableValuesAreTaken) {
  Bytes bytes = StartupFile();
  // The old last point is appended again before record 315 is overwritten, so the three points
  // stay in rising order: the lowest frequency, 1000 Hz and 23625 Hz.
  AppendRecord(bytes, {23625, 1, 0});
  SetRecord(bytes, 315, {1000, 2, 0.5});
  SetRecord(bytes, GetParam().record, GetParam().value);
  EXPECT_EQ(RefusalOf(bytes, 48000), GetParam().refusal);
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Record 12 is graph point 12 - 2 = 10, the second field of record 313 is ruler value 3 + 2 = 5,
// and record 315 is connection point 315 - 313 = 2. The end marker may have magnitude 0, unlike
// other graph points, but its fields must still be finite.
INSTANTIATE_TEST_SUITE_P(
    Cases, MetafileValues,
    ::testing::Values(
        ValueCase{"GraphNaNPhase",
                  12,
                  {GridFrequency(10, 48000), 1, kNaN},
                  "Invalid File (record 12, graph point 10: the phase nan is not a finite "
                  "number)"},
        ValueCase{"GraphNaNFrequency",
                  2,
                  {kNaN, 1, 0},
                  "Invalid File (record 2, graph point 0: the frequency nan is not a finite "
                  "number)"},
        ValueCase{"GraphInfiniteMagnitude",
                  100,
                  {GridFrequency(98, 48000), kInf, 0},
                  "Invalid File (record 100, graph point 98: the magnitude inf is not a finite "
                  "number)"},
        ValueCase{"GraphZeroMagnitude",
                  100,
                  {GridFrequency(98, 48000), 0, 0},
                  "Invalid File (record 100, graph point 98: the magnitude 0 is not above 0)"},
        ValueCase{"GraphNegativeMagnitude",
                  100,
                  {GridFrequency(98, 48000), -1, 0},
                  "Invalid File (record 100, graph point 98: the magnitude -1 is not above 0)"},
        ValueCase{"EndMarkerOfMagnitudeZero", 311, {48000, 0, 0}, "(accepted)"},
        ValueCase{"EndMarkerWithInfinitePhase",
                  311,
                  {48000, 0, -kInf},
                  "Invalid File (record 311, graph point 309: the phase -inf is not a finite "
                  "number)"},
        ValueCase{"RulerNaN",
                  313,
                  {1, kNaN, 3},
                  "Invalid File (record 313, ruler value 5: nan is not a finite number)"},
        ValueCase{"ConnectionZeroMagnitude",
                  315,
                  {1000, 0, 0},
                  "Invalid File (record 315, connection point 2: the magnitude 0 is not above "
                  "0)"},
        ValueCase{"ConnectionNaNPhase",
                  316,
                  {23625, 1, kNaN},
                  "Invalid File (record 316, connection point 3: the phase nan is not a finite "
                  "number)"},
        ValueCase{"ConnectionAtZeroHertz",
                  314,
                  {0, 1, 0},
                  "Invalid File (record 314, connection point 1: the frequency 0 Hz is not "
                  "above 0 Hz)"},
        ValueCase{"ConnectionPhaseBeyondAnyCurve",
                  315,
                  {1000, 1, 1e300},
                  "Invalid File (record 315, connection point 2: the phase 1E300 radians is "
                  "outside -1000000 to 1000000 radians)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The level is judged after the division: 1 / 1e-300 is 1e300, which is 20 * 300 = 6000 dB. In
// record 20 the quotient overflows to infinity, yet graph point 0 is named because points are
// checked in file order.
TEST(MetafileParser, MagnitudeThatOverflowsByTheReferenceIsRefused) {
  Bytes bytes = StartupFile();
  SetRecord(bytes, 1, {-10, 1e-300, 0});
  SetRecord(bytes, 20, {GridFrequency(18, 48000), 1e300, 0});
  // Every level is far out of range once divided; the first graph point says so.
  EXPECT_EQ(RefusalOf(bytes, 48000),
            "Invalid File (record 2, graph point 0: the level 6000 dB is outside -200 to 200 dB)");
  // With the reference back at 1 the other points are in range again, so record 20 is now the
  // first to be refused.
  SetRecord(bytes, 1, {-10, 1, 0});
  SetRecord(bytes, 20, {GridFrequency(18, 48000), 1e300, 0});
  EXPECT_EQ(RefusalOf(bytes, 48000),
            "Invalid File (record 20, graph point 18: the level 6000 dB is outside -200 to 200 "
            "dB)");
}

}  // namespace
}  // namespace trimscribe
