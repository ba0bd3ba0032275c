// One rule for a curve's values across every file: the metafile reader
// refuses a graph the writers would not write, and the three writers (the
// metafile, the analyzer file and the text export) refuse the same curves,
// naming the same grid point.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>

#include "files/analyzer_export.h"
#include "files/calibration_file.h"
#include "files/command_error.h"
#include "files/curve_file.h"
#include "files/metafile.h"
#include "files/text_export.h"
#include "model/grid.h"
#include "model/units.h"
#include "tests/support/model_fixture.h"

namespace trimscribe {
namespace {

using testing::ModelFixture;

// One way to spoil a single graph point. The text is only a fragment of the reader's message, so
// the exact frequency or level in it need not be spelled out.
struct CurveFault {
  const char* name;
  int slot;
  // Receives the point to change and the point before it, which only the order fault needs.
  std::function<void(GraphPoint&, const GraphPoint& before)> spoil;
  const char* readerText;  // what the metafile reader says of record slot + 2
};

// The magnitudes are linear: 1e15 is 300 dB and 1e-300 is -6000 dB, on either side of the allowed
// range. The order fault copies the frequency before it, so equal frequencies are refused as well
// as falling ones.
const CurveFault kFaults[] = {
    {"ZeroHertz", 5, [](GraphPoint& p, const GraphPoint&) { p.Frequency = 0; },
     "the frequency 0 Hz is not above 0 Hz"},
    {"NegativeHertz", 0, [](GraphPoint& p, const GraphPoint&) { p.Frequency = -20; },
     "the frequency -20 Hz is not above 0 Hz"},
    {"OutOfOrder", 9,
     [](GraphPoint& p, const GraphPoint& before) { p.Frequency = before.Frequency; },
     "is not above the frequency of the point before"},
    {"LevelTooHigh", 40, [](GraphPoint& p, const GraphPoint&) { p.Magnitude = 1e15; },
     "dB is outside -200 to 200 dB"},
    {"LevelTooLow", 41, [](GraphPoint& p, const GraphPoint&) { p.Magnitude = 1e-300; },
     "dB is outside -200 to 200 dB"},
    {"PhaseTooLarge", 60, [](GraphPoint& p, const GraphPoint&) { p.Phase = 1e300; },
     "radians is outside -1000000 to 1000000 radians"},
};

// Holds a 48000 Hz model with one spoilt point, made anew for each test and fault. The model is
// ready when the constructor body runs, although it is declared below it, because members are
// initialised first.
class OneRule : public ::testing::TestWithParam<CurveFault> {
 protected:
  OneRule() {
    const CurveFault& c = GetParam();
    CorrectionGraph& graph = *m.state.Graph;
    // Slot 0 has no point before it, so it is handed to the fault as its own predecessor.
    c.spoil(graph[c.slot], graph[std::max(c.slot - 1, 0)]);
  }
  ModelFixture m{48000};
};

// Gives the message of a CommandError, or "(written)" if the writer finished. Other exceptions
// pass through and fail the test.
std::string Thrown(const std::function<void()>& write) {
  try {
    write();
  } catch (const CommandError& e) {
    return e.what();
  }
  return "(written)";
}

TEST_P(OneRule, EveryWriterRefusesTheSamePoint) {
  const CurveFault& c = GetParam();
  // The opening bracket ends the number, so a message about point 50 cannot pass for point 5.
  const std::string where = "at grid point " + std::to_string(c.slot) + " (";
  const std::string writers[] = {
      Thrown([&] { BuildMetafile(m.state, RulerValues{}); }),
      Thrown([&] { BuildAnalyzerExport(m.state); }),
      Thrown([&] { BuildTextExport(*m.state.Graph, 48000, "d"); }),
  };
  for (const std::string& message : writers) {
    EXPECT_NE(message.find(where), std::string::npos) << message;
    EXPECT_NE(message.find("nothing was written"), std::string::npos) << message;
    // The three messages must agree word for word, not just name the same point.
    EXPECT_EQ(message, writers[0]);
  }
}

// The writer would refuse the spoilt graph, so a file holding it cannot be made with
// BuildMetafile. Instead a good file is written and copied record by record, with the one bad
// record put in its place.
TEST_P(OneRule, TheMetafileReaderRefusesTheRecord) {
  const CurveFault& c = GetParam();
  // Written unchecked, as another program might have.
  Bytes bytes = [] {
    ModelFixture clean(48000);
    return BuildMetafile(clean.state, RulerValues{});
  }();
  const CorrectionGraph& graph = *m.state.Graph;
  Bytes spoilt;
  for (std::size_t at = 0; at < bytes.size(); at += kRecordSize) {
    const std::size_t record = at / kRecordSize;
    // Graph slot n is record n + 2, after the two header records.
    if (record == static_cast<std::size_t>(c.slot) + 2)
      AppendRecord(spoilt, graph[c.slot]);
    else
      spoilt.insert(spoilt.end(), bytes.begin() + static_cast<long>(at),
                    bytes.begin() + static_cast<long>(at + kRecordSize));
  }
  const auto parsed = ParseMetafile(spoilt, 48000);
  const auto* refusal = std::get_if<Refusal>(&parsed);
  ASSERT_NE(refusal, nullptr);
  EXPECT_NE(refusal->Message.find("record " + std::to_string(c.slot + 2) + ", graph point " +
                                  std::to_string(c.slot) + ": "),
            std::string::npos)
      << refusal->Message;
  EXPECT_NE(refusal->Message.find(c.readerText), std::string::npos) << refusal->Message;
  // The curve tools' reader of the same file refuses it too.
  EXPECT_TRUE(std::holds_alternative<Refusal>(ParseCurveFile("x.MCM", spoilt, {})));
}

INSTANTIATE_TEST_SUITE_P(Faults, OneRule, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// The end marker's magnitude is 0, for which a level in dB would be minus infinity. The writers
// exempt it from the level rule, and the analyzer file stores a plain 0 there. A start-up model
// must therefore be writable in all three formats.
TEST(OneRule, TheEndMarkerWithoutALevelIsWrittenAsBefore) {
  ModelFixture m(48000);
  EXPECT_NO_THROW(BuildMetafile(m.state, RulerValues{}));
  const Bytes exported = BuildAnalyzerExport(m.state);
  EXPECT_EQ(DecodeRecord(exported, exported.size() - kRecordSize).Magnitude, 0.0);
  EXPECT_NO_THROW(BuildTextExport(*m.state.Graph, 48000, "d"));
}

TEST(OneRule, ConnectionPointsOutOfRangeAreNotSaved) {
  ModelFixture m(48000);
  // Point 2 is the last of the two start-up points, at 23625 Hz. The graph itself is left in
  // range, so the refusal has to come from the check of the connection list.
  m.state.Connections[2].Magnitude = 1e300;
  try {
    BuildMetafile(m.state, RulerValues{});
    FAIL() << "written";
  } catch (const CommandError& e) {
    EXPECT_NE(std::string(e.what()).find("Connection point 2 (23625 Hz)"), std::string::npos)
        << e.what();
  }
}

// Analyzer files are read as curves by the curve tools: the same bounds.
TEST(OneRule, AnalyzerFilesOutOfRangeAreRefused) {
  ModelFixture m(48000);
  const Bytes good = BuildAnalyzerExport(m.state);
  // The untouched file must read first; otherwise the refusals below would say nothing about the
  // replaced record.
  EXPECT_TRUE(std::holds_alternative<CurveFile>(ParseCurveFile("x.KMC", good, {})));
  for (const GraphPoint spoil : {GraphPoint{0, 0, 0}, GraphPoint{100, 250, 0},
                                 GraphPoint{100, 0, 2e6}, GraphPoint{100, -250, 0}}) {
    Bytes bad = good;
    Bytes record;
    AppendRecord(record, spoil);
    // Overwrites record 3 in place, so the file keeps its length and cannot fail for being too
    // short.
    std::copy(record.begin(), record.end(), bad.begin() + 3 * kRecordSize);
    EXPECT_TRUE(std::holds_alternative<Refusal>(ParseCurveFile("x.KMC", bad, {})))
        << spoil.Frequency << " " << spoil.Magnitude << " " << spoil.Phase;
  }
}

// The bytes are a std::string because they contain zero bytes, which would end a C string early.
struct Encoding {
  const char* name;
  std::string bytes;
  const char* says;
};

// Widens ASCII text to 2 or 4 bytes a character by adding zero bytes, after them for little-endian
// and before them for big-endian. At width 2, "1" becomes 31 00 or 00 31 in hexadecimal. The mark
// is put in front unchanged and may be empty.
std::string Wide(const std::string& ascii, int width, bool big, const std::string& bom) {
  std::string out = bom;
  for (const char c : ascii) {
    std::string unit(static_cast<std::size_t>(width), '\0');
    unit[big ? unit.size() - 1 : 0] = c;
    out += unit;
  }
  return out;
}

TEST(CalibrationText, WideEncodingsAreRefusedAsSuch) {
  const std::string text = "100 0 0\n1000 1 0\n";
  // The little-endian UTF-32 mark begins with the same two bytes as the UTF-16 one, so the reader
  // has to try the longer mark first to name the encoding correctly. Marks with zero bytes are
  // built with an explicit length of 4, or they would be cut at the first zero.
  const Encoding cases[] = {
      {"Utf16LeBom", Wide(text, 2, false, "\xFF\xFE"), "UTF-16"},
      {"Utf16BeBom", Wide(text, 2, true, "\xFE\xFF"), "UTF-16"},
      {"Utf16LeBare", Wide(text, 2, false, ""), "UTF-16"},
      {"Utf16BeBare", Wide(text, 2, true, ""), "UTF-16"},
      {"Utf32LeBom", Wide(text, 4, false, std::string("\xFF\xFE\0\0", 4)), "UTF-32"},
      {"Utf32BeBom", Wide(text, 4, true, std::string("\0\0\xFE\xFF", 4)), "UTF-32"},
      {"Utf32LeBare", Wide(text, 4, false, ""), "UTF-32"},
  };
  for (const Encoding& c : cases) {
    const auto parsed = ParseCalibrationFile(c.bytes, {});
    const auto* refusal = std::get_if<Refusal>(&parsed);
    ASSERT_NE(refusal, nullptr) << c.name;
    EXPECT_EQ(refusal->Message,
              std::string("The file is ") + c.says + " text; save it as UTF-8 or ASCII.")
        << c.name;
  }
  // UTF-8 with its byte order mark still reads.
  EXPECT_TRUE(
      std::holds_alternative<CalibrationFile>(ParseCalibrationFile("\xEF\xBB\xBF" + text, {})));
}

// On the grid, that is; points beyond it are no part of the curve.
std::variant<GridPoints, Refusal> OnTheGrid(const std::string& text) {
  // Both the text reader and the fit to the grid can refuse. Either refusal is passed on, so the
  // test below does not depend on which of them finds the bad level.
  const auto parsed = ParseCalibrationFile(text, {});
  if (const auto* refusal = std::get_if<Refusal>(&parsed))
    return *refusal;
  return FitToGrid(std::get<CalibrationFile>(parsed).Points, {20, 20000}, {});
}

TEST(CalibrationText, LevelsBeyondTheBoundAreRefusedWithTheirLine) {
  for (const char* level : {"200.5", "-201", "6000"}) {
    const auto fitted = OnTheGrid(std::string("100 0 0\n1000 ") + level + " 0\n");
    const auto* refusal = std::get_if<Refusal>(&fitted);
    ASSERT_NE(refusal, nullptr) << level;
    EXPECT_EQ(refusal->Line, 2) << level;
  }
  EXPECT_TRUE(std::holds_alternative<GridPoints>(OnTheGrid("100 -200 0\n1000 200 0\n")));
}

}  // namespace
}  // namespace trimscribe
