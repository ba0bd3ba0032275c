// The calibration import, the text export and Invert Curve driven through the
// editor with scripted dialogs and real files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "files/command_error.h"
#include "model/minimum_phase.h"
#include "tests/support/calibration_shapes.h"
#include "tests/support/fake_host.h"
#include "tests/support/temp_folder.h"

namespace trimscribe {
namespace {

using testing::CalibrationShape;
using testing::DegreesOf;
using testing::EditorFixture;
using testing::ExpectedPoint;
using testing::Formula;
using testing::LevelOf;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteText;

// A message as the import gives it: about the file ImportFile writes.
std::string AboutImported(const TempFolder& folder, const std::string& text) {
  return folder / "calibration.txt" + ": " + text;
}

// Writes `text` as a file and imports it, discarding unsaved work, answering
// the invert question and, for a file without phase, keeping 0 degrees. The
// outcome's message goes to `message` when given.
bool ImportFile(EditorFixture& f, const TempFolder& folder, const std::string& text,
                bool invert = false, std::string* message = nullptr) {
  const std::string path = folder / "calibration.txt";
  WriteText(path, text);
  // The scripted file dialog takes its choice from this list, so one path is queued for the one
  // dialog expected.
  f.host.files.push_back(path);
  if (f.state().Dirty)
    f.host.answers.push_back(true);  // discard the work
  // These two questions are matched by how their text ends, so the answers fit whichever of them
  // is asked and in whatever order. Other questions draw on `answers`, which a caller may fill
  // beforehand.
  f.host.answersByEnding = {{kInvertQuestion, invert}, {kMinimumPhaseQuestion, false}};
  // Afterwards the list holds the questions of this import alone, so callers can count them.
  // Messages are not cleared: a test that imports twice and counts them has to do that itself.
  f.host.questions.clear();
  const Outcome outcome = f.editor.ImportCalibration();
  // Leftover answers would otherwise reply to questions of a later command in the same fixture.
  f.host.answers.clear();
  f.host.answersByEnding.clear();
  if (message != nullptr)
    *message = outcome.Message;
  // A refused and a cancelled import both give false.
  return outcome.done();
}

// The import's last summary as shown: a message, or for a file without phase
// the question it ends with taken off.
std::string SummaryOf(const testing::FakeHost& host) {
  // The question stands on a line of its own after the summary, so the line break is cut off with
  // it.
  const std::string question = std::string("\n") + kMinimumPhaseQuestion;
  // Searched from the newest back, because the invert question is asked after the one that carries
  // the summary. A match here wins over any message, even a newer one, so old questions must be
  // cleared between imports, as ImportFile does.
  for (auto asked = host.questions.rbegin(); asked != host.questions.rend(); ++asked) {
    if (asked->text.ends_with(question))
      return asked->text.substr(0, asked->text.size() - question.size());
  }
  return host.messages.empty() ? std::string() : host.messages.back();
}

// What a refused or declined import must leave as it was.
struct Unchanged {
  // The constructor copies the state, so create this after the test's own setup and before the
  // command under test.
  explicit Unchanged(EditorFixture& f)
      : graph(f.graph()),
        list(f.state().Connections),
        dirty(f.state().Dirty),
        texts(f.host.texts),
        canUndo(f.editor.CanUndo()) {}
  void Expect(EditorFixture& f) const {
    // Comparing bytes is stricter than ==: a 0.0 that became -0.0 counts as a change.
    EXPECT_EQ(std::memcmp(&graph, &f.graph(), sizeof graph), 0) << "graph changed";
    EXPECT_EQ(std::memcmp(&list, &f.state().Connections, sizeof list), 0) << "list changed";
    EXPECT_EQ(f.state().Dirty, dirty);
    EXPECT_EQ(f.host.texts, texts);
    EXPECT_EQ(f.editor.CanUndo(), canUndo);
  }
  CorrectionGraph graph;
  ConnectionList list;
  bool dirty;
  std::array<std::string, kFieldCount> texts;
  bool canUndo;
};

class CalibrationShapes : public ::testing::TestWithParam<CalibrationShape> {};

TEST_P(CalibrationShapes, ImportOntoThe48kGridAlongTheStraightLines) {
  const CalibrationShape& shape = GetParam();
  // The shape brings the number separators its editor runs with. The readout check below formats
  // its expected text with the same ones.
  EditorFixture f(shape.separators);
  TempFolder folder;
  ASSERT_TRUE(ImportFile(f, folder, shape.text)) << SummaryOf(f.host);

  const CorrectionGraph& graph = f.graph();
  EXPECT_EQ(f.state().SampleRate, 48000);
  for (int slot = 0; slot < kGridPoints; ++slot) {
    // The expected point is computed at the frequency the graph itself holds, so that frequency is
    // checked on its own against GridFrequency. Otherwise a wrong grid could still match the
    // lines.
    const ExpectedPoint expected = Formula(shape.points, graph[slot].Frequency);
    EXPECT_EQ(graph[slot].Frequency, GridFrequency(slot, 48000)) << slot;
    EXPECT_NEAR(LevelOf(graph[slot]), expected.Level, 1e-9) << slot;
    EXPECT_NEAR(DegreesOf(graph[slot]), expected.Phase, 1e-9) << slot;
  }
  // The slot after the last curve point is the end marker, and its frequency is the sample rate.
  EXPECT_EQ(graph[kGridPoints].Frequency, 48000);

  const ConnectionList& list = f.state().Connections;
  EXPECT_EQ(list.Count, 2);
  EXPECT_EQ(list.Current, 1);
  // Connection points count from 1. An import leaves just two, on the first and last grid slots,
  // and they must equal the graph there.
  EXPECT_EQ(list[1], graph[0]);
  EXPECT_EQ(list[2], graph[kLastGridSlot]);
  EXPECT_TRUE(f.state().Dirty);
  EXPECT_FALSE(f.host.connectionEditable);
  // The readouts show the imported curve.
  EXPECT_EQ(f.host[Field::Edit4], FormatGrouped(-1.5, 3, 2, shape.separators));
  // The invert question comes last, after the summary, with the curve as read
  // on the chart; Enter answers No.
  ASSERT_GE(f.host.questions.size(), 1u);
  const auto& invert = f.host.questions.back();
  EXPECT_EQ(invert.caption, "Import Calibration File");
  EXPECT_EQ(invert.text, AboutImported(folder, kInvertQuestion));
  EXPECT_EQ(invert.byDefault, DefaultAnswer::No);
  // The summary is shown once, as a message or ending in the phase question.
  EXPECT_EQ(f.host.messages.size() + f.host.questions.size(), 2u);
  // rfind with position 0 matches only at the start of the text, so this tests a prefix. What
  // follows differs from shape to shape.
  EXPECT_EQ(SummaryOf(f.host).rfind(AboutImported(folder, "Calibration file read: 5 points, "), 0),
            0u)
      << SummaryOf(f.host);
}

INSTANTIATE_TEST_SUITE_P(Files, CalibrationShapes,
                         ::testing::ValuesIn(testing::CalibrationShapes()),
                         [](const auto& info) { return std::string(info.param.name); });

// Imports within one test share the editor and write over the same file. After a successful import
// the work is dirty, so the next one goes through the discard question too.
struct CalibrationCommands : ::testing::Test {
  EditorFixture f;
  TempFolder folder;

  bool Import(const std::string& text, bool invert = false) {
    return ImportFile(f, folder, text, invert);
  }
};

TEST_F(CalibrationCommands, Summary) {
  ASSERT_TRUE(Import(testing::CalibrationShapes()[0].text));
  ASSERT_EQ(f.host.dialogs.size(), 1u);
  EXPECT_EQ(SummaryOf(f.host),
            AboutImported(folder, "Calibration file read: 5 points, 0 lines skipped.\n") +
                "Frequency range: 20 Hz to 20000 Hz.\n"
                "Sensitivity: -2.79 dB.");

  // The summary is shown before the invert question; the outcome says what
  // the answer did.
  f.host.messages.clear();
  std::string message;
  // Of the four lines, the first gives the sensitivity and is not counted as skipped, "* note" is
  // the one skipped line, and two are points.
  ASSERT_TRUE(ImportFile(f, folder, "*1000Hz\t-41.1\r\n* note\r\n1000.5 -1\r\n2000 -2\r\n",
                         /*invert=*/true, &message));
  const std::string shown =
      AboutImported(folder, "Calibration file read: 2 points, 1 line skipped.\n") +
      "Frequency range: 1000.5 Hz to 2000 Hz.\n"
      "Sensitivity: -41.1 dB at 1000 Hz.";
  EXPECT_EQ(SummaryOf(f.host), shown);
  // The outcome's message is the summary as shown plus one line on the inversion, which was not
  // yet decided when the summary appeared.
  EXPECT_EQ(message, shown + "\nLevel and phase inverted.");

  // A European spreadsheet's two columns: decimal commas, and no phase named.
  f.host.messages.clear();
  // Semicolons part the columns here, so the comma in "0,5" is a decimal sign and the level is
  // 0.5. The header counts as the one skipped line.
  ASSERT_TRUE(Import("Freq;dB\r\n20;0,5\r\n1000;0,12\r\n"));
  EXPECT_EQ(SummaryOf(f.host),
            AboutImported(folder, "Calibration file read: 2 points, 1 line skipped.\n") +
                "Frequency range: 20 Hz to 1000 Hz.\n"
                "Columns named in the file: level from column 2 (dB), no phase column.");
  // Slot 0 lies near 16 Hz, below the first point at 20 Hz, so it takes that point's level
  // unchanged.
  EXPECT_NEAR(testing::LevelOf(f.graph()[0]), 0.5, 1e-12);
}

// The analyzer's correction file imports as the curve it holds, with no
// question: it is the curve as the editor keeps it, phase and all.
TEST_F(CalibrationCommands, AnAnalyzerCorrectionFileIsReadAsItsCurve) {
  ASSERT_TRUE(Import(testing::CalibrationShapes()[1].text));
  // A copy, to compare with what the second editor reads back from the exported file.
  const CorrectionGraph before = f.graph();
  const std::string kmc = folder / "mic.KMC";
  f.host.files.push_back(kmc);
  ASSERT_TRUE(f.editor.ExportMicCorrection().done());

  EditorFixture g;
  g.host.files.push_back(kmc);
  // Called directly and not through ImportFile: no answers are scripted, and the next check
  // requires that nothing was asked.
  ASSERT_TRUE(g.editor.ImportCalibration().done());
  EXPECT_TRUE(g.host.questions.empty());
  EXPECT_EQ(g.host.messages.back(), kmc +
                                        ": Analyzer correction file read: 309 points.\n"
                                        "Frequency range: 16.1133 Hz to 23625 Hz.");
  for (int slot = 0; slot < 309; ++slot) {
    // Frequencies must come back exactly. Phases are compared as the graph stores them, not
    // through DegreesOf.
    EXPECT_EQ(g.graph()[slot].Frequency, before[slot].Frequency) << slot;
    EXPECT_NEAR(testing::LevelOf(g.graph()[slot]), testing::LevelOf(before[slot]), 1e-12) << slot;
    EXPECT_NEAR(g.graph()[slot].Phase, before[slot].Phase, 1e-12) << slot;
  }
  // At 44100 the 48000 curve runs on beyond the grid.
  EditorFixture h;
  // The smaller rate has to be set before the import, since the grid follows the rate in force.
  // The file's points run up to 23625 Hz, and the six above the last slot of this grid are
  // reported.
  h.editor.SampleRateCommand(44100);
  h.host.files.push_back(kmc);
  ASSERT_TRUE(h.editor.ImportCalibration().done());
  EXPECT_NE(h.host.messages.back().find(
                "6 points above 21705.5 Hz lie beyond the grid at this sample rate"),
            std::string::npos)
      << h.host.messages.back();
}

TEST(CalibrationMinimumPhase, WithoutAPhaseColumnTheSummaryEndsWithTheQuestion) {
  // `asks` tells whether the file must lead to the minimum phase question.
  struct Row {
    const char* name;
    const char* text;
    bool asks;
  };
  // A third column named as group delay is no phase, so that file asks as the two-column one does.
  // A phase column of zeros is a phase given, so it does not ask.
  for (const Row& row :
       {Row{"TwoColumns", "20 -1.5\n1000 0\n20000 -6\n", true},
        Row{"GroupDelayColumn",
            "* Data: db(Response), Group Delay (sec)\n20 -1.5 0.002\n1000 0 0.0003\n20000 -6 "
            "0.00002\n",
            true},
        Row{"PhaseColumnOfZeros", "20 -1.5 0\n1000 0 0\n20000 -6 0\n", false}}) {
    // Yes is also scripted for the file that must not ask, where it may have no effect on the
    // curve.
    for (const bool yes : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (yes ? ", Yes" : ", No"));
      EditorFixture f;
      TempFolder folder;
      WriteText(folder / "cal.txt", row.text);
      f.host.files.push_back(folder / "cal.txt");
      f.host.answersByEnding = {{kMinimumPhaseQuestion, yes}, {kInvertQuestion, false}};
      const Outcome outcome = f.editor.ImportCalibration();
      ASSERT_TRUE(outcome.done());
      // The end marker's slot number is also the count of curve points, so the loops below stop
      // before it.
      const int end = EndMarker(f.graph(), 48000);
      std::vector<double> frequencies;
      std::vector<double> levels;
      for (int slot = 0; slot < end; ++slot) {
        frequencies.push_back(f.graph()[slot].Frequency);
        levels.push_back(LevelOf(f.graph()[slot]));
      }
      // Computed from the levels on the grid, not from the file's three points. The expectation
      // uses the editor's own function, so this checks where the phase is applied, not how it is
      // calculated.
      const std::vector<double> minimum = MinimumPhase(frequencies, levels);
      const bool applied = row.asks && yes;
      for (int slot = 0; slot < end; ++slot) {
        const double expected = applied ? minimum[static_cast<std::size_t>(slot)] : 0.0;
        ASSERT_NEAR(DegreesOf(f.graph()[slot]), expected, 1e-9) << frequencies[slot];
      }
      if (applied) {
        // A check on the sign that does not depend on MinimumPhase giving the expected value as
        // well.
        EXPECT_LT(DegreesOf(f.graph()[150]), -1.0);  // the level falls above 1 kHz: a lag
      }
      const ConnectionList& list = f.state().Connections;
      // The connection points must carry the new phase too. Had they been set before the phase was
      // applied, they would differ from the graph ends.
      EXPECT_EQ(list[1], f.graph()[0]);
      EXPECT_EQ(list[2], f.graph()[end - 1]);
      // Here the summary is a plain message, and the one question left is the invert question.
      if (!row.asks) {
        EXPECT_EQ(f.host.questions.size(), 1u);
        ASSERT_EQ(f.host.messages.size(), 1u);
        EXPECT_EQ(f.host.messages[0], outcome.Message);
        continue;
      }
      ASSERT_EQ(f.host.questions.size(), 2u);
      EXPECT_TRUE(f.host.messages.empty());
      const auto& question = f.host.questions[0];
      EXPECT_EQ(question.caption, "Import Calibration File");
      // The question itself has no line break, so cutting at the last one leaves the summary with
      // its inner breaks intact.
      const std::string summary = question.text.substr(0, question.text.rfind('\n'));
      // The wording is spelled out here instead of taken from kMinimumPhaseQuestion, so a change
      // to that constant shows up.
      EXPECT_EQ(question.text, summary +
                                   "\nThe file gives no phase. Use the minimum phase of its "
                                   "levels?");
      EXPECT_EQ(summary.rfind(folder / "cal.txt" + ": Calibration file read: 3 points", 0), 0u)
          << summary;
      EXPECT_EQ(outcome.Message,
                applied ? summary + "\nPhase: the minimum phase of the levels." : summary);
      // The phase goes with the import: one undo step takes both back.
      f.editor.Undo();
      // Had the phase been a step of its own, one Undo would leave the imported levels in place
      // and CanUndo still true.
      EXPECT_EQ(f.graph()[150].Phase, 0.0);
      EXPECT_EQ(LevelOf(f.graph()[150]), 0.0);
      EXPECT_FALSE(f.editor.CanUndo());
    }
  }
}

TEST_F(CalibrationCommands, InvertAnswerNegatesLevelAndPhase) {
  const std::string text = "20 -1.5 10\n1000 0 0\n20000 2.5 -45\n";
  ASSERT_TRUE(Import(text, false));
  const CorrectionGraph plain = f.graph();
  // The second import starts from the file again and replaces the first curve, so its result is
  // the negative of `plain`.
  ASSERT_TRUE(Import(text, true));
  for (int slot = 0; slot < kGridPoints; ++slot) {
    // The level is read back through LevelOf and gets a small tolerance, while the stored phase
    // must be the exact negative.
    EXPECT_NEAR(LevelOf(f.graph()[slot]), -LevelOf(plain[slot]), 1e-12) << slot;
    EXPECT_EQ(f.graph()[slot].Phase, -plain[slot].Phase) << slot;
  }
  EXPECT_EQ(f.state().Connections[2], f.graph()[kLastGridSlot]);
}

TEST_F(CalibrationCommands, ImportsAtTheRateInForce) {
  f.editor.SampleRateCommand(24000);
  ASSERT_TRUE(Import("20 -1.5 10\n1000 0 0\n20000 2.5 -45\n"));
  // The import keeps the rate chosen before it and does not switch to 48000.
  EXPECT_EQ(f.state().SampleRate, 24000);
  EXPECT_EQ(f.graph()[kLastGridSlot].Frequency, 11812.5);
  // 11812.5 Hz lies between 1000 and 20000 Hz: no end value there.
  EXPECT_NEAR(LevelOf(f.graph()[kLastGridSlot]),
              2.5 * std::log(11812.5 / 1000) / std::log(20000.0 / 1000), 1e-9);
  EXPECT_EQ(f.state().Connections[2].Frequency, 11812.5);
}

TEST_F(CalibrationCommands, AsksBeforeDiscardingUnsavedWork) {
  f.state().Dirty = true;
  f.host.answers = {false};
  // Taken after Dirty is set, so the flag must still be set after both cancelled attempts.
  const Unchanged before(f);
  EXPECT_TRUE(f.editor.ImportCalibration().cancelled());
  // Answering No ends the command before the file dialog opens.
  EXPECT_TRUE(f.host.dialogs.empty());
  ASSERT_EQ(f.host.questions.size(), 1u);
  EXPECT_EQ(f.host.questions[0].caption, "Current Work not saved");
  before.Expect(f);

  // The one scripted answer is used up and no file is queued, which gives this second way of
  // cancelling.
  EXPECT_TRUE(f.editor.ImportCalibration().cancelled());  // Yes, then the dialog is cancelled
  EXPECT_EQ(f.host.dialogs.size(), 1u);
  before.Expect(f);
}

// `message` is the text after the file's path, which the test puts in front.
struct RefusedCase {
  const char* name;
  std::string text;
  std::string message;
};

class RefusedCalibration : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCalibration, ShowsWhyAndChangesNothing) {
  EditorFixture f;
  TempFolder folder;
  // A field with text in it, so that an import that resets the fields before it refuses the file
  // would be noticed.
  f.host[Field::Edit10] = "20";
  f.state().Dirty = true;  // unsaved work, answered Yes below
  const Unchanged before(f);
  const int repaints = f.host.repaints;
  f.host.answers = {true};
  EXPECT_FALSE(ImportFile(f, folder, GetParam().text));
  ASSERT_EQ(f.host.messages.size(), 1u);
  EXPECT_EQ(f.host.messages[0], AboutImported(folder, GetParam().message));
  // Only the unsaved-work question: no invert question for a refused file.
  EXPECT_EQ(f.host.questions.size(), 1u);
  // The screen must not be redrawn at all, not even to show the old curve again.
  EXPECT_EQ(f.host.repaints, repaints);
  before.Expect(f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedCalibration,
    ::testing::Values(
        RefusedCase{"Empty", "", "The file is empty: it holds no calibration points."},
        RefusedCase{"AllComments", "* one\r\n; two\r\n# three\r\n\"four\"\r\n",
                    "The file holds no calibration points: no line reads as a frequency and a "
                    "level."},
        RefusedCase{"Descending", "\"Sens Factor =-2.790dB\"\n20 1\n200 2\n100 3\n",
                    "Line 4: the frequencies must ascend, but 100 Hz follows 200 Hz (line 3)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalibrationCommands, MissingFileEndsTheCommandWithTheSystemText) {
  f.host.files.push_back(folder / "missing.txt");
  const Unchanged before(f);
  // A file that cannot be opened leaves the command as a CommandError, not as an Outcome, so
  // returning normally is the failure here.
  try {
    f.editor.ImportCalibration();
    FAIL() << "no failure";
  } catch (const CommandError& e) {
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos);
  }
  // The exception must not leave a half-done import behind.
  before.Expect(f);
}

// A curve with bends and phases from connection points and single points.
void ShapeACurve(EditorFixture& f) {
  // Spelling out the type of the first tuple lets the braces after it be read as the same type.
  for (auto [frequency, level, phase] :
       {std::tuple{"50", "-4.321", "123.45"}, {"400", "2.5", "-170"}, {"3000", "-0.123", "33.3"}}) {
    f.host[Field::Edit3] = frequency;
    f.host[Field::Edit4] = level;
    f.host[Field::Edit5] = phase;
    f.editor.Add();
  }
  // Slot 250 is set on its own, apart from the connection points. At 48000 it lies at 6937.5 Hz,
  // where the export test looks for 7.777 dB and -99.99 degrees.
  f.state().Cursor = 250;
  f.host[Field::Edit1] = "7.777";
  f.host[Field::Edit2] = "-99.99";
  f.editor.Assign();
}

// A file in dB SPL: 94 dB at 1 kHz, rising 6 dB over the decade below and
// 10 dB over the one above.
const std::string kSplFile = "Freq[Hz] dBSPL Phase[Deg]\n100 88 5\n1000 94 0\n10000 104 -5\n";

TEST_F(CalibrationCommands, AbsoluteLevelsAskToNormaliseAt1Kilohertz) {
  for (const bool yes : {true, false}) {
    EditorFixture g;
    // The normalise question has no entry in answersByEnding, so it takes this answer. ImportFile
    // leaves queued answers in place until the import is over.
    g.host.answers = {yes};
    ASSERT_TRUE(ImportFile(g, folder, kSplFile));
    // Normalising is asked first and inverting second. The file has a phase column, so the minimum
    // phase question does not come.
    ASSERT_EQ(g.host.questions.size(), 2u) << yes;
    EXPECT_EQ(g.host.questions[0].caption, "Import Calibration File");
    EXPECT_EQ(g.host.questions[0].text,
              "The levels look absolute (94.0 dB at 1 kHz). Normalise them to 0 dB at 1 kHz?");
    EXPECT_EQ(g.host.questions[1].text, AboutImported(folder, kInvertQuestion));
    const double shift = yes ? 94 : 0;
    for (int slot = 0; slot < kGridPoints; ++slot) {
      const double f = g.graph()[slot].Frequency;
      // Beyond 100 and 10000 Hz the end levels hold. Between them the level follows log10 of the
      // frequency: 500 Hz gives 94 + 6 * log10(0.5), about 92.19 dB, or -1.81 dB once normalised.
      const double expected = f <= 100     ? 88
                              : f >= 10000 ? 104
                              : f <= 1000  ? 94 + 6 * std::log10(f / 1000)
                                           : 94 + 10 * std::log10(f / 1000);
      EXPECT_NEAR(LevelOf(g.graph()[slot]), expected - shift, 1e-9) << yes << " " << slot;
    }
    EXPECT_EQ(g.state().Connections[1], g.graph()[0]);
    const std::string& summary = g.host.messages.back();
    // The summary reports either choice, so levels left absolute are still pointed out after a No.
    EXPECT_NE(summary.find(yes ? "\nNormalised to 0 dB at 1000 Hz (94.00 dB removed)."
                               : "\nThe levels look absolute (94.0 dB at 1 kHz); they were left "
                                 "as read."),
              std::string::npos)
        << summary;
  }
}

// The level at 1 kHz decides, not the extremes. -20 and 20 at the ends give 0 dB there, and the
// -30 at 100 Hz does not count when the end nearest 1 kHz is 19.5. The sign does not matter: -21
// asks as 25 does.
TEST_F(CalibrationCommands, LevelsWithin20DbOfZeroAskNothing) {
  // Outside the data the nearest end counts: 25 dB at 2 kHz is "at 1 kHz".
  for (const auto& [text, asks] : {std::pair{"100 -20\n10000 20\n", false},
                                   {"100 -30\n200 19.5\n", false},
                                   {"2000 25\n20000 -3\n", true},
                                   {"20 -1\n500 -21\n", true}}) {
    EditorFixture g;
    // Only two of the files ask to normalise. ImportFile drops the answers not used.
    g.host.answers = {false, false};
    ASSERT_TRUE(ImportFile(g, folder, text, false)) << text;
    // The invert question, and the phase question these files without phase
    // end with.
    EXPECT_EQ(g.host.questions.size(), asks ? 3u : 2u) << text;
  }
}

// Phase falling through -180 degrees and wrapped by the file: +170 at 20 Hz
// is -190 on the straight line from -150 at 10 Hz.
TEST_F(CalibrationCommands, WrappedPhaseIsUnwrappedBeforeItIsInterpolated) {
  // The phases without jumps. The file gets -210 as 150, -300 as 60, -420 as -60 and -500 as -140.
  // Neighbours differ by less than 180 degrees, so the wrapped values lead back to one curve only.
  const std::vector<ExpectedPoint> unwrapped = {
      {10, 0, -150}, {100, 0, -210}, {1000, 0, -300}, {10000, 0, -420}, {20000, 0, -500}};
  std::string text = "* Freq(Hz) SPL(dB) Phase(degrees)\n";
  for (const ExpectedPoint& p : unwrapped) {
    const double wrapped = std::remainder(p.Phase, 360.0);
    text += std::to_string(p.Frequency) + " 0 " + std::to_string(wrapped) + "\n";
  }
  ASSERT_TRUE(Import(text));
  int wrappedPoints = 0;
  for (int slot = 0; slot < kGridPoints; ++slot) {
    const GraphPoint& point = f.graph()[slot];
    const double straight = Formula(unwrapped, point.Frequency).Phase;
    // Interpolate first, then wrap. The other way round, a line from -150 to 150 would run up
    // through 0 instead of down through -180.
    double expected = std::remainder(straight, 360.0);
    // std::remainder can return either end of the range, but the editor keeps +180 and never -180.
    if (expected == -180)
      expected = 180;
    EXPECT_NEAR(DegreesOf(point), expected, 1e-9) << slot;
    EXPECT_GT(DegreesOf(point), -180) << slot;
    EXPECT_LE(DegreesOf(point), 180) << slot;
    // Adds 1 for a slot whose straight-line phase lies outside the range and had to be wrapped.
    wrappedPoints += expected != straight;
  }
  // Makes sure the curve really leaves the range. If it stayed inside, the test would pass without
  // any unwrapping.
  EXPECT_GT(wrappedPoints, 200);
}

// `points` is what must be understood from `text`, with phase 0 where the file gives none.
struct ShapeCase {
  const char* name;
  std::string text;
  std::vector<ExpectedPoint> points;  // the straight lines the grid must follow
  std::string summary;
};

class CalibrationLayouts : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(CalibrationLayouts, ReadOntoTheGridWithTheirSummary) {
  EditorFixture f;
  TempFolder folder;
  ASSERT_TRUE(ImportFile(f, folder, GetParam().text)) << SummaryOf(f.host);
  for (int slot = 0; slot < kGridPoints; ++slot) {
    const ExpectedPoint expected = Formula(GetParam().points, f.graph()[slot].Frequency);
    EXPECT_NEAR(LevelOf(f.graph()[slot]), expected.Level, 1e-9) << slot;
    EXPECT_NEAR(DegreesOf(f.graph()[slot]), expected.Phase, 1e-9) << slot;
  }
  EXPECT_EQ(SummaryOf(f.host), AboutImported(folder, GetParam().summary));
}

// Coherence in column 3 must not pass for phase, which the header puts in column 4. A line at 0 Hz
// has no place on a logarithmic scale, so it is dropped and counted apart from the other skipped
// lines; the 23.4375 Hz values then hold below that point. 11.84 mV/Pa is 20 * log10(0.01184) =
// -38.53 dB re 1 V/Pa.
INSTANTIATE_TEST_SUITE_P(
    Files, CalibrationLayouts,
    ::testing::Values(
        ShapeCase{"FrdWithGroupDelayHasNoPhase",
                  "* Data: db(Response), Group Delay (sec)\r\n20 -1.5 0.0021\r\n1000 0 "
                  "0.0003\r\n20000 2.5 0.00002\r\n",
                  {{20, -1.5, 0}, {1000, 0, 0}, {20000, 2.5, 0}},
                  "Calibration file read: 3 points, 1 line skipped.\n"
                  "Frequency range: 20 Hz to 20000 Hz.\n"
                  "Columns named in the file: level from column 2 (db(Response)), no phase "
                  "column."},
        ShapeCase{"CoherenceBesidePhase",
                  "frequency,magnitude,coherence,phase\n20,-1.5,0.97,10\n1000,0,1,0\n"
                  "20000,2.5,0.9,-45\n",
                  {{20, -1.5, 10}, {1000, 0, 0}, {20000, 2.5, -45}},
                  "Calibration file read: 3 points, 1 line skipped.\n"
                  "Frequency range: 20 Hz to 20000 Hz.\n"
                  "Columns named in the file: level from column 2 (magnitude), phase from column "
                  "4 (phase)."},
        ShapeCase{
            "LeadingLineAt0Hz",
            "0 -120 0\n23.4375 -1.5 10\n1000 0 0\n20000 2.5 -45\n",
            {{23.4375, -1.5, 10}, {1000, 0, 0}, {20000, 2.5, -45}},
            "Calibration file read: 3 points, 0 lines skipped, 1 line at or below 0 Hz skipped.\n"
            "Frequency range: 23.4375 Hz to 20000 Hz."},
        ShapeCase{"SensitivityInMillivoltsPerPascal",
                  "; UMM-6 serial 1234\nsensitivity = 11.84 mV/Pa\n20 -1.5\n20000 2.5\n",
                  {{20, -1.5, 0}, {20000, 2.5, 0}},
                  "Calibration file read: 2 points, 1 line skipped.\n"
                  "Frequency range: 20 Hz to 20000 Hz.\n"
                  "Sensitivity: 11.84 mV/Pa (-38.53 dB re 1 V/Pa)."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalibrationCommands, TheSensitivityTravelsWithTheImportedCurve) {
  ASSERT_TRUE(Import("sensitivity = 11.84 mV/Pa\n20 -1.5\n20000 2.5\n"));
  // Exports the current curve and returns the file's text. Each call queues its own dialog choice
  // and writes over the same file.
  const auto exported = [this] {
    const std::string path = folder / "curve.txt";
    f.host.files.push_back(path);
    f.editor.ExportText();
    const Bytes bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
  };
  // The line breaks at both ends make sure the sensitivity stands on a line of its own.
  const std::string line = "\r\n* Sensitivity: 11.84 mV/Pa (-38.53 dB re 1 V/Pa)\r\n";
  EXPECT_NE(exported().find(line), std::string::npos);
  f.editor.InvertCurve();
  // Inverting negates the curve but leaves the sensitivity and its sign alone.
  EXPECT_NE(exported().find(line), std::string::npos);

  // Clean work, so New has no unsaved-work question to ask.
  f.state().Dirty = false;
  f.editor.NewCommand();
  EXPECT_EQ(exported().find("Sensitivity"), std::string::npos);
  f.editor.Undo();
  // The sensitivity belongs to what an undo step restores, along with the curve.
  EXPECT_NE(exported().find(line), std::string::npos);
  // A file without one leaves none behind.
  f.state().Dirty = false;
  ASSERT_TRUE(Import("20 -1.5\n20000 2.5\n"));
  EXPECT_EQ(exported().find("Sensitivity"), std::string::npos);
}

TEST_F(CalibrationCommands, ExportWritesTheGridCurveAndChangesNothing) {
  ShapeACurve(f);
  // Taken after the curve is shaped, so Dirty and the undo state must also survive: an export does
  // not count as saving the work.
  const Unchanged before(f);
  const std::string path = folder / "curve.txt";
  f.host.files.push_back(path);
  f.editor.ExportText();
  ASSERT_EQ(f.host.dialogs.size(), 1u);

  const Bytes bytes = ReadBytes(path);
  const std::string text(bytes.begin(), bytes.end());
  // The compared text stops at the date, which differs from run to run.
  EXPECT_EQ(text.rfind("* Trimscribe curve: level and phase per frequency\r\n* Sample rate: "
                       "48000 Hz\r\n* Date: ",
                       0),
            0u);
  // The first grid slot follows the column names directly, its frequency written without rounding.
  EXPECT_NE(text.find("\r\n* Freq(Hz) Level(dB) Phase(degrees)\r\n16.11328125 "),
            std::string::npos);
  // The point assigned at slot 250, with four decimals for level and phase.
  EXPECT_NE(text.find("\r\n6937.5 7.7770 -99.9900\r\n"), std::string::npos);
  EXPECT_TRUE(f.host.messages.empty());
  before.Expect(f);
}

TEST_F(CalibrationCommands, CancelledExportWritesNothing) {
  f.editor.ExportText();
  EXPECT_EQ(f.host.dialogs.size(), 1u);
  // Not even an empty file may be left behind.
  EXPECT_TRUE(folder.Names().empty());
}

TEST(CalibrationRoundTrip, ExportThenImportGivesTheSameCurveAtEveryRate) {
  // Each rate has its own grid, so the exported frequencies differ in each round.
  for (std::int32_t rate : {24000, 44100, 48000}) {
    TempFolder folder;
    EditorFixture f;
    f.editor.SampleRateCommand(rate);
    ShapeACurve(f);
    const CorrectionGraph exported = f.graph();
    const std::string path = folder / "curve.txt";
    f.host.files.push_back(path);
    f.editor.ExportText();

    EditorFixture g;
    // Both editors need the same rate. Only then do the file's frequencies fall on the grid slots,
    // so that the points come back without interpolation.
    g.editor.SampleRateCommand(rate);
    g.host.files.push_back(path);
    // The answer to the invert question. The export has a phase column, so no phase question comes
    // before it.
    g.host.answers = {false};
    ASSERT_TRUE(g.editor.ImportCalibration().done()) << rate;
    for (int slot = 0; slot < kGridPoints; ++slot) {
      EXPECT_EQ(g.graph()[slot].Frequency, exported[slot].Frequency) << rate << " " << slot;
      // Level and phase are rounded to four decimals in the file, hence the wider tolerances.
      // Frequencies have to match exactly.
      EXPECT_NEAR(LevelOf(g.graph()[slot]), LevelOf(exported[slot]), 0.001) << rate << " " << slot;
      EXPECT_NEAR(DegreesOf(g.graph()[slot]), DegreesOf(exported[slot]), 0.01)
          << rate << " " << slot;
    }
    // One point per grid slot. The four skipped lines are the title, the sample rate, the date and
    // the column names.
    EXPECT_EQ(g.host.messages.back().rfind(
                  path + ": Calibration file read: 309 points, 4 lines skipped.", 0),
              0u);
  }
}

TEST_F(CalibrationCommands, InvertCurveNegatesGraphAndConnectionPoints) {
  ShapeACurve(f);
  // Shaping the curve may have set the flag already. Cleared here, it shows that InvertCurve sets
  // it.
  f.state().Dirty = false;
  const CorrectionGraph graph = f.graph();
  const ConnectionList list = f.state().Connections;
  f.editor.InvertCurve();
  EXPECT_TRUE(f.state().Dirty);
  for (int slot = 0; slot < kGridPoints; ++slot) {
    EXPECT_NEAR(LevelOf(f.graph()[slot]), -LevelOf(graph[slot]), 1e-12) << slot;
    EXPECT_EQ(f.graph()[slot].Phase, 0.0 - graph[slot].Phase) << slot;
    // -0.0 equals 0 in the comparison above, so the sign bit is tested on its own: a phase of 0
    // must stay a positive zero.
    EXPECT_FALSE(std::signbit(f.graph()[slot].Phase) && f.graph()[slot].Phase == 0) << slot;
  }
  EXPECT_EQ(f.graph()[kGridPoints], graph[kGridPoints]);  // the end marker is no curve point
  ASSERT_EQ(f.state().Connections.Count, list.Count);
  for (int index = 1; index <= list.Count; ++index) {
    EXPECT_NEAR(LevelOf(f.state().Connections[index]), -LevelOf(list[index]), 1e-12) << index;
    // The points are negated along with the graph. If they kept their old values, they would no
    // longer lie on the curve.
    EXPECT_EQ(f.state().Connections[index].Phase, -list[index].Phase) << index;
  }
  // The cursor is still on slot 250, where 7.777 became -7.777 and is shown rounded.
  EXPECT_EQ(f.host[Field::Edit1], "-7.78");  // repainted: the cursor readout follows
}

TEST_F(CalibrationCommands, InvertingAFlatCurveChangesNothing) {
  // A new editor starts with a flat curve. The byte comparison would also catch zeros turned
  // negative, and neither Dirty nor an undo step may appear.
  const Unchanged before(f);
  f.editor.InvertCurve();
  before.Expect(f);
}

}  // namespace
}  // namespace trimscribe
