// Derive by comparison, smoothing, normalising, the overlays and the chart
// image export, driven through the editor with scripted dialogs and files the
// tests write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chart/legend.h"
#include "chart/print_chart.h"
#include "model/curve_tools.h"
#include "model/minimum_phase.h"
#include "tests/support/calibration_shapes.h"
#include "tests/support/fake_host.h"
#include "tests/support/temp_folder.h"

namespace trimscribe {
namespace {

using testing::DegreesOf;
using testing::EditorFixture;
using testing::ExpectedPoint;
using testing::Formula;
using testing::LevelOf;
using testing::ReadBytes;
using testing::RecordingCanvas;
using testing::TempFolder;
using testing::WriteText;

// Puts an angle back into the half-turn range that the editor's phases are checked against, above
// -180 and up to 180 degrees, so 190 becomes -170. The written files and the expected results both
// go through it.
double WrappedDegrees(double degrees) {
  return WrapPhase(degrees, kHalfTurnDegrees);
}

// Builds the text of a measurement file: a starred line that has to be skipped on reading, then
// one line per point. Without phase a line has two columns, such as "100.000000 -1.000000", which
// is how a test gets a file that gives no phase.
std::string TextOf(const std::vector<ExpectedPoint>& points, bool withPhase) {
  std::string text = "* fixture\n";
  for (const ExpectedPoint& p : points) {
    text += std::to_string(p.Frequency) + " " + std::to_string(p.Level);
    if (withPhase)
      text += " " + std::to_string(WrappedDegrees(p.Phase));
    text += "\n";
  }
  return text;
}

// Straight lines over ln f, each over its own frequency range. The reference
// measurement's phase runs through 180 degrees (its file holds it wrapped);
// the test measurement has no phase at all.
const std::vector<ExpectedPoint> kReference = {{50, 2, 170}, {500, 3, 180}, {5000, 4, 190}};
// The zero phases never reach the file, which is written without that column. They stand here so
// that the formula takes a missing phase as 0 degrees.
const std::vector<ExpectedPoint> kTest = {{100, -1, 0}, {10000, 5, 0}};
const std::vector<ExpectedPoint> kCalibration = {{20, -1, 10}, {20000, 2, -20}};

// An editor with the three input files on disk. The folder is a member, so it exists before the
// constructor body writes into it, and each test or table row that makes its own fixture starts
// from fresh files.
struct DeriveFixture : EditorFixture {
  DeriveFixture() {
    WriteText(folder / "ref.txt", TextOf(kReference, true));
    WriteText(folder / "test.txt", TextOf(kTest, false));
    WriteText(folder / "cal.txt", TextOf(kCalibration, true));
  }
  // With the defaults, smoothing 0 leaves the curve unsmoothed and an absent frequency leaves its
  // level unshifted, so the result can be compared with the bare formula. The minimum phase option
  // is not set here; a test that wants it sets it on the returned choice.
  DeriveChoice Choice(int smoothing = 0, std::optional<std::string> normalise = std::nullopt) {
    return {folder / "ref.txt", folder / "test.txt", folder / "cal.txt", smoothing, normalise};
  }
  // test - reference + calibration at f, each input held at its ends.
  static ExpectedPoint Expected(double f) {
    // Worked at 1000 Hz: the reference gives 3.301 dB and 183.01 degrees, the test 2 dB and 0, the
    // calibration 0.699 dB and -6.99. The level is 2 - 3.301 + 0.699 = -0.602 dB; the phase is
    // -190.0, wrapped to 170.0.
    const ExpectedPoint r = Formula(kReference, f);
    const ExpectedPoint t = Formula(kTest, f);
    const ExpectedPoint c = Formula(kCalibration, f);
    return {f, t.Level - r.Level + c.Level, WrappedDegrees(t.Phase - r.Phase + c.Phase)};
  }
  TempFolder folder;
};

TEST(Derive, FollowsTheFormulaOnEveryGridPoint) {
  for (std::int32_t rate : {48000, 24000}) {
    DeriveFixture f;
    // The rate is changed before the derive because the grid's frequencies depend on it; the
    // expected values are then computed at whatever frequencies the slots hold.
    if (rate != 48000)
      f.editor.SampleRateCommand(rate);
    // Read after the rate change, which may have left an undo step of its own. Comparing with this
    // value at the end shows that Derive added exactly one step, whatever was there before.
    const bool couldUndo = f.editor.CanUndo();
    f.host.deriveChoices.push_back(f.Choice());
    ASSERT_TRUE(f.editor.Derive().done())
        << (f.host.messages.empty() ? "" : f.host.messages.back());
    // The end marker has to equal the grid size at both rates, so the loop below covers the full
    // grid and the last slot can be compared with the last connection point.
    const int end = EndMarker(f.graph(), rate);
    ASSERT_EQ(end, kGridPoints);
    for (int slot = 0; slot < end; ++slot) {
      const GraphPoint& point = f.graph()[slot];
      const ExpectedPoint expected = DeriveFixture::Expected(point.Frequency);
      EXPECT_NEAR(LevelOf(point), expected.Level, 1e-9) << point.Frequency;
      EXPECT_NEAR(DegreesOf(point), expected.Phase, 1e-9) << point.Frequency;
      // The two bounds differ on purpose: 180 itself is a valid phase and -180 is not, so each
      // angle has a single representation.
      EXPECT_GT(DegreesOf(point), -180.0);
      EXPECT_LE(DegreesOf(point), 180.0);
    }
    // Replaced as the calibration import does: the two end points carry the
    // curve's values; one undo step; unsaved.
    const ConnectionList& list = f.state().Connections;
    // The connection list counts from 1, so entries 1 and 2 are the low and the high end. Earlier
    // points must be gone, since they would no longer lie on the new curve.
    ASSERT_EQ(list.Count, 2);
    EXPECT_EQ(list[1], f.graph()[0]);
    EXPECT_EQ(list[2], f.graph()[end - 1]);
    EXPECT_TRUE(f.state().Dirty);
    f.editor.Undo();
    // Slot 100 at exactly 0 dB stands for the flat curve the editor started with.
    EXPECT_EQ(LevelOf(f.graph()[100]), 0.0);
    EXPECT_EQ(f.editor.CanUndo(), couldUndo);
  }
}

TEST(Derive, SummaryNamesWhatWasUsed) {
  DeriveFixture f;
  // Smoothing is given as the denominator of the octave fraction, so 3 must appear in the summary
  // as 1/3 octave.
  f.host.deriveChoices.push_back(f.Choice(3, "1000"));
  ASSERT_TRUE(f.editor.Derive().done());
  ASSERT_EQ(f.host.messages.size(), 1u);
  const std::string& summary = f.host.messages[0];
  // The parts are searched for one by one, so their order and the text between them stay free. The
  // point counts and ranges are those of the files as read, and the names appear without their
  // folder.
  for (const char* part : {"Reference measurement: ref.txt (3 points, 50 Hz to 5000 Hz)",
                           "Test measurement: test.txt (2 points, 100 Hz to 10000 Hz)",
                           "Reference calibration: cal.txt (2 points, 20 Hz to 20000 Hz)",
                           "Smoothing: 1/3 octave.", "Normalised to 0 dB at 1000 Hz."})
    EXPECT_NE(summary.find(part), std::string::npos) << part << "\n" << summary;
}

TEST(Derive, NormalisesAfterTheFormula) {
  DeriveFixture f;
  f.host.deriveChoices.push_back(f.Choice(0, "1000"));
  ASSERT_TRUE(f.editor.Derive().done());
  // About -0.602 dB, so normalising raises the whole curve by that much. The nearest corners of
  // the three inputs are at 500 and 5000 Hz; around 1000 Hz the result is straight over ln f, and
  // reading it between grid points still agrees with the formula.
  const double at1k = DeriveFixture::Expected(1000).Level;
  for (int slot = 0; slot < kGridPoints; ++slot) {
    const GraphPoint& point = f.graph()[slot];
    EXPECT_NEAR(LevelOf(point), DeriveFixture::Expected(point.Frequency).Level - at1k, 1e-9)
        << point.Frequency;
  }
}

TEST(Derive, RefusalsChangeNothing) {
  // Each row spoils one part of an otherwise valid choice, so the message found can only come from
  // that part. The change is a function because one row also has to write a file into the
  // fixture's folder.
  struct Row {
    const char* name;
    std::function<void(DeriveChoice&, const TempFolder&)> change;
    std::string message;  // a part of it
  } rows[] = {
      {"missing file",
       [](DeriveChoice& c, const TempFolder& t) { c.TestMeasurement = t / "no.txt"; },
       "No such file"},
      {"not a curve",
       [](DeriveChoice& c, const TempFolder& t) {
         WriteText(t / "words.txt", "no numbers here\n");
         c.ReferenceCalibration = t / "words.txt";
       },
       "words.txt: "},
      {"bad smoothing", [](DeriveChoice& c, const TempFolder&) { c.SmoothOctaveFraction = 5; },
       "Smoothing must be"},
      {"bad frequency", [](DeriveChoice& c, const TempFolder&) { c.NormaliseAt = "-3"; },
       "-3 is not a frequency"},
  };
  for (const Row& row : rows) {
    DeriveFixture f;
    DeriveChoice choice = f.Choice();
    row.change(choice, f.folder);
    f.host.deriveChoices.push_back(choice);
    // A failure may arrive in two ways: as an outcome that is not done, with one message shown, or
    // as an exception from reading a file. Either is accepted as long as it carries the expected
    // words; the checks after the block apply to both.
    try {
      EXPECT_FALSE(f.editor.Derive().done()) << row.name;
      ASSERT_EQ(f.host.messages.size(), 1u) << row.name;
      EXPECT_NE(f.host.messages[0].find(row.message), std::string::npos)
          << row.name << ": " << f.host.messages[0];
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos)
          << row.name << ": " << e.what();
    }
    EXPECT_EQ(LevelOf(f.graph()[100]), 0.0) << row.name;
    // No undo step may remain after a refusal, or the user's next Undo would appear to do nothing.
    EXPECT_FALSE(f.editor.CanUndo()) << row.name;
  }
}

TEST(Derive, AsksForAFileLeftEmptyBeforeReadingAny) {
  // The field is held as a pointer to member, so one loop body can blank a different file name in
  // each row.
  struct Row {
    std::string DeriveChoice::*field;
    const char* message;
  } rows[] = {
      {&DeriveChoice::ReferenceMeasurement,
       "Choose the measurement made with the reference microphone."},
      {&DeriveChoice::TestMeasurement,
       "Choose the measurement made with the microphone being calibrated."},
      {&DeriveChoice::ReferenceCalibration,
       "Choose the calibration file of the reference microphone."},
  };
  for (const Row& row : rows) {
    DeriveFixture f;
    // Unsaved work is what would raise the question, so with this set an empty question list
    // proves that the missing name is reported first.
    f.state().Dirty = true;
    DeriveChoice choice = f.Choice();
    // A single space has to count as empty too. In the calibration row the assignment below
    // replaces it with a truly empty text, so both forms are covered.
    choice.*row.field = " ";
    // A later field that is no file: the empty one is reported, not this.
    choice.ReferenceCalibration =
        row.field == &DeriveChoice::ReferenceCalibration ? "" : f.folder / "missing.txt";
    f.host.deriveChoices.push_back(choice);
    const Outcome derived = f.editor.Derive();
    EXPECT_TRUE(derived.refused());
    EXPECT_EQ(derived.Message, row.message);
    // The refusal is both returned and shown, in the same words and only once.
    EXPECT_EQ(f.host.messages, std::vector<std::string>{row.message});
    EXPECT_TRUE(f.host.questions.empty()) << "nothing asked for a choice that cannot go on";
    EXPECT_FALSE(f.editor.CanUndo());
  }
}

TEST(Derive, AsksAboutUnsavedWorkOnceTheChoiceIsMade) {
  // With no choice queued in the host, the dialog counts as cancelled. The steps below share one
  // editor, so the question count adds up from one to the next.
  DeriveFixture f;
  f.state().Dirty = true;
  // A cancelled dialog asks nothing.
  EXPECT_TRUE(f.editor.Derive().cancelled());
  EXPECT_TRUE(f.host.questions.empty());
  // Neither does a refused file.
  DeriveChoice missing = f.Choice();
  missing.TestMeasurement = f.folder / "missing.txt";
  f.host.deriveChoices.push_back(missing);
  // The file is read before the question is put, so the user is not asked to give up work for a
  // derive that then fails.
  EXPECT_THROW(f.editor.Derive(), std::exception);
  EXPECT_TRUE(f.host.questions.empty());
  // A choice that can go through asks; No keeps the work.
  f.host.answers.push_back(false);
  f.host.deriveChoices.push_back(f.Choice());
  EXPECT_TRUE(f.editor.Derive().cancelled());
  EXPECT_EQ(f.host.questions.size(), 1u);
  EXPECT_EQ(LevelOf(f.graph()[100]), 0.0);
  // No answer is queued this time and the command still goes through, so the host's reply to an
  // unscripted question is yes. The count of two shows that the earlier No did not stop the
  // question from being asked again.
  f.host.deriveChoices.push_back(f.Choice());
  EXPECT_TRUE(f.editor.Derive().done());
  EXPECT_EQ(f.host.questions.size(), 2u);
}

// A triangle: 6 dB at one connection point, 0 dB at both ends.
void AddPeak(EditorFixture& f, const char* frequency, const char* level, const char* phase) {
  // Goes through the same fields and Add command as a user would, so the cursor ends on the new
  // point and the curve around it is interpolated. A failed assertion here leaves only this
  // helper; the calling test runs on.
  f.host[Field::Edit3] = frequency;
  f.host[Field::Edit4] = level;
  f.host[Field::Edit5] = phase;
  f.editor.Add();
  ASSERT_TRUE(f.host.messages.empty());
}

TEST(SmoothCommand, AveragesTheCurveAndItsConnectionPointsFollow) {
  EditorFixture f;
  AddPeak(f, "1000", "6", "90");
  // Add leaves the cursor on the slot of the new point, which is where the tip of the triangle
  // lies.
  const int peak = f.state().Cursor;
  const CorrectionGraph before = f.graph();
  f.host.smoothings.push_back(3);
  f.editor.Smooth();
  ASSERT_TRUE(f.host.messages.empty());
  // The tip is the highest value in its averaging window, so averaging must lower it, yet a third
  // of an octave is narrow beside the triangle's long sides and takes less than 1 dB.
  EXPECT_LT(LevelOf(f.graph()[peak]), 6.0);
  EXPECT_GT(LevelOf(f.graph()[peak]), 5.0);
  // The point's level is the smoothed curve's at its grid slot.
  const ConnectionList& list = f.state().Connections;
  // Entry 2 is the added point, between the low end at 1 and the high end at 3. Exact equality is
  // asked for because the value is to be taken from the curve, not averaged separately.
  EXPECT_EQ(list[2].Magnitude, f.graph()[peak].Magnitude);
  EXPECT_EQ(list[2].Phase, f.graph()[peak].Phase);
  f.editor.Undo();
  // Compared byte by byte: undo has to bring back the stored curve itself, not one recomputed to
  // within rounding.
  EXPECT_EQ(std::memcmp(&before, &f.graph(), sizeof before), 0);
}

TEST(SmoothCommand, RefusesAFractionNotOffered) {
  EditorFixture f;
  // Of the fractions used in these tests 3 and 6 are accepted, while 4 and 5 are refused, here and
  // in Derive with the same words.
  f.host.smoothings.push_back(4);
  f.editor.Smooth();
  ASSERT_EQ(f.host.messages.size(), 1u);
  EXPECT_NE(f.host.messages[0].find("Smoothing must be"), std::string::npos);
  EXPECT_FALSE(f.editor.CanUndo());
}

TEST(NormaliseCommand, ShiftsCurveAndConnectionPoints) {
  EditorFixture f;
  AddPeak(f, "1000", "6", "0");
  // The point's stored frequency is used instead of 1000, because the level is exactly the 6 dB
  // peak only at the slot where the point lies. The shift is then -6 dB, and the ends go from 0 to
  // -6.
  const double at = f.state().Connections[2].Frequency;
  const double endLevel = LevelOf(f.state().Connections[1]);
  f.host.normaliseTexts.push_back(FormatGeneral(at));
  f.editor.Normalise();
  ASSERT_TRUE(f.host.messages.empty()) << f.host.messages[0];
  EXPECT_NEAR(LevelOf(f.graph()[f.state().Cursor]), 0.0, 1e-12);
  EXPECT_NEAR(LevelOf(f.state().Connections[2]), 0.0, 1e-12);
  EXPECT_NEAR(LevelOf(f.state().Connections[1]), endLevel - 6, 1e-12);
  EXPECT_NEAR(LevelOf(f.graph()[0]), -6.0, 1e-12);

  f.host.normaliseTexts.push_back("abc");
  f.editor.Normalise();
  ASSERT_EQ(f.host.messages.size(), 1u);
  EXPECT_EQ(f.host.messages[0], "abc is not a frequency above 0 Hz");
  // One Undo goes straight back to the 6 dB peak, which shows that the refused text before it left
  // no step of its own.
  f.editor.Undo();
  EXPECT_NEAR(LevelOf(f.graph()[f.state().Cursor]), 6.0, 1e-12);
}

// Normalising where the curve is only its end value held: refused with the
// range, in Normalise and in Derive alike.
TEST(NormaliseCommand, RefusesAFrequencyOutsideTheGrid) {
  // The range in the message moves with the sample rate: half the rate halves the top from 23,625
  // to 11,812.5 Hz, shown as 11,813.0. So 12000 Hz is refused at 24000 although it is no more than
  // half the rate.
  struct Row {
    std::int32_t rate;
    const char* text;
    const char* message;
  } rows[] = {
      {44100, "100000",
       "100000 Hz is outside the curve's range at this sample rate, 14.8 Hz to 21,705.0 Hz"},
      {48000, "5", "5 Hz is outside the curve's range at this sample rate, 16.1 Hz to 23,625.0 Hz"},
      {24000, "12000",
       "12000 Hz is outside the curve's range at this sample rate, 8.1 Hz to 11,813.0 Hz"},
  };
  for (const Row& row : rows) {
    DeriveFixture f;
    f.editor.SampleRateCommand(row.rate);
    f.host.messages.clear();
    f.host.normaliseTexts.push_back(row.text);
    const Outcome normalised = f.editor.Normalise();
    EXPECT_TRUE(normalised.refused());
    EXPECT_EQ(normalised.Message, row.message);
    // The same text goes through Derive, which must refuse it in the same words even though its
    // three files are good and reach beyond some of these frequencies.
    f.host.deriveChoices.push_back(f.Choice(0, row.text));
    const Outcome derived = f.editor.Derive();
    EXPECT_TRUE(derived.refused());
    EXPECT_EQ(derived.Message, row.message);
    EXPECT_EQ(LevelOf(f.graph()[100]), 0.0);
  }
  // The ends themselves are the curve's own.
  EditorFixture f;
  // The end marker is one past the last slot in use, hence the - 1 below. The limits belong to the
  // range, and a frequency written out as text and read back must still fall inside it.
  const int end = EndMarker(f.graph(), 48000);
  for (double at : {f.graph()[0].Frequency, f.graph()[end - 1].Frequency}) {
    f.host.normaliseTexts.push_back(FormatGeneral(at));
    EXPECT_TRUE(f.editor.Normalise().done()) << at;
  }
}

// The minimum phase of the curve's level below half the rate, in degrees.
std::vector<double> MinimumPhaseOf(const CorrectionGraph& graph, std::int32_t rate) {
  // Gives the tests their expected phase by calling the model directly on the curve's own
  // frequencies and levels. Slots from the end marker on are left out, and the result is indexed
  // by slot.
  std::vector<double> frequencies;
  std::vector<double> levels;
  for (int slot = 0; slot < EndMarker(graph, rate); ++slot) {
    frequencies.push_back(graph[slot].Frequency);
    levels.push_back(LevelOf(graph[slot]));
  }
  return MinimumPhase(frequencies, levels);
}

TEST(MinimumPhaseCommand, ReplacesThePhaseKeepsTheLevelsAndTheConnectionPointsFollow) {
  EditorFixture f;
  AddPeak(f, "1000", "6", "90");
  const int peak = f.state().Cursor;
  const CorrectionGraph before = f.graph();
  // Cleared because adding the point counts as a change too; the flag found set afterwards is then
  // the command's own doing.
  f.state().Dirty = false;
  ASSERT_TRUE(f.editor.MinimumPhase().done());
  ASSERT_TRUE(f.host.messages.empty());
  EXPECT_TRUE(f.state().Dirty);

  // Worked out from the copy taken before the command. That is valid because the levels must not
  // change, which the loop checks exactly; the typed 90 degrees must have no influence.
  const std::vector<double> expected = MinimumPhaseOf(before, 48000);
  for (int slot = 0; slot < kGridPoints; ++slot) {
    EXPECT_EQ(f.graph()[slot].Magnitude, before[slot].Magnitude) << slot;
    EXPECT_NEAR(DegreesOf(f.graph()[slot]), expected[static_cast<std::size_t>(slot)], 1e-9) << slot;
  }
  // A level peak leads below its centre and lags above it.
  EXPECT_GT(DegreesOf(f.graph()[peak - 20]), 1.0);
  EXPECT_LT(DegreesOf(f.graph()[peak + 20]), -1.0);
  const ConnectionList& list = f.state().Connections;
  ASSERT_EQ(list.Count, 3);
  EXPECT_EQ(list[1].Phase, f.graph()[0].Phase);
  EXPECT_EQ(list[2].Phase, f.graph()[peak].Phase);
  // The end points were never typed in, but their phases have to follow the curve as well, or
  // re-placing one of them would bring an outdated phase back.
  EXPECT_EQ(list[3].Phase, f.graph()[kGridPoints - 1].Phase);
  EXPECT_EQ(list[2].Magnitude, before[peak].Magnitude);

  f.editor.Undo();
  EXPECT_EQ(std::memcmp(&before, &f.graph(), sizeof before), 0);
}

// Inverting negates the level in dB, and minimum phase is linear in that level, so it is negated
// as well. Either order of the two commands must therefore give the same curve.
TEST(MinimumPhaseCommand, CommutesWithInvert) {
  EditorFixture first;
  EditorFixture second;
  for (EditorFixture* f : {&first, &second}) {
    AddPeak(*f, "300", "-4", "0");
    AddPeak(*f, "6000", "5", "0");
  }
  first.editor.MinimumPhase();
  first.editor.InvertCurve();
  second.editor.InvertCurve();
  second.editor.MinimumPhase();
  for (int slot = 0; slot < kGridPoints; ++slot) {
    EXPECT_EQ(first.graph()[slot].Magnitude, second.graph()[slot].Magnitude) << slot;
    EXPECT_NEAR(first.graph()[slot].Phase, second.graph()[slot].Phase, 1e-12) << slot;
  }
  // Guards against an empty success: two curves with no phase at all would also agree with each
  // other.
  EXPECT_GT(std::fabs(DegreesOf(first.graph()[200])), 1.0);
}

TEST(MinimumPhaseCommand, RefusesACurveWithoutALevelAndChangesNothing) {
  EditorFixture f;
  // A magnitude of 0 has no level in dB, since its logarithm is minus infinity. It is written
  // straight into the graph, past the commands, so no undo step exists before the one under test.
  f.graph()[40].Magnitude = 0;
  const CorrectionGraph before = f.graph();
  EXPECT_FALSE(f.editor.MinimumPhase().done());
  ASSERT_EQ(f.host.messages.size(), 1u);
  // A result of 0 from this search means the message begins with the text; what follows it is left
  // open.
  EXPECT_EQ(f.host.messages[0].rfind("The curve has no level or phase at ", 0), 0u);
  EXPECT_EQ(std::memcmp(&before, &f.graph(), sizeof before), 0);
  EXPECT_FALSE(f.editor.CanUndo());
}

TEST(Derive, MinimumPhaseIsThatOfTheResultsLevel) {
  DeriveFixture f;
  DeriveChoice choice = f.Choice(6, "1000");
  choice.MinimumPhase = true;
  f.host.deriveChoices.push_back(choice);
  ASSERT_TRUE(f.editor.Derive().done());
  // Computed from the finished curve, after smoothing and normalising. Normalising adds a constant
  // level, which leaves minimum phase alone, but smoothing changes the shape, so a phase taken
  // from the unsmoothed level would not match.
  const std::vector<double> expected = MinimumPhaseOf(f.graph(), 48000);
  for (int slot = 0; slot < kGridPoints; ++slot) {
    EXPECT_NEAR(DegreesOf(f.graph()[slot]), expected[static_cast<std::size_t>(slot)], 1e-9) << slot;
  }
  EXPECT_NE(f.host.messages.back().find("\nPhase: the minimum phase of the result's level."),
            std::string::npos);
}

TEST(Overlays, DrawDashedTracesWithALegendAndTheDifference) {
  DeriveFixture f;
  f.host.files.push_back(f.folder / "cal.txt");
  f.editor.AddOverlay();
  f.host.files.push_back(f.folder / "ref.txt");
  f.editor.AddOverlay();
  ASSERT_EQ(f.editor.overlayCount(), 2u);

  RecordingCanvas canvas;
  // The curve's own lines are solid, so filtering by dash picks out just the overlays, in the
  // order they were added; their colours follow that order.
  f.editor.PaintChart(canvas, 746, 215);
  std::vector<RecordingCanvas::PolylineCall> dashed;
  for (const auto& call : canvas.polylines) {
    if (call.Dashed)
      dashed.push_back(call);
  }
  ASSERT_EQ(dashed.size(), 2u);
  EXPECT_EQ(dashed[0].Color, kOverlayColors[0]);
  EXPECT_EQ(dashed[1].Color, kOverlayColors[1]);
  EXPECT_EQ(dashed[0].Width, 1);
  EXPECT_EQ(dashed[0].Points.size(), 309u);
  std::vector<std::string> texts;
  for (const auto& text : canvas.texts)
    texts.push_back(text.Text);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "cal.txt"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "ref.txt"), texts.end());

  // The flat curve minus the calibration's line is that line upside down:
  // at the lowest grid point +1 dB.
  f.editor.ShowDifference(true);
  RecordingCanvas difference;
  f.editor.PaintChart(difference, 746, 216);
  ASSERT_EQ(difference.polylines.size(), 2u) << "the difference's phase and level only";
  const auto& level = difference.polylines[1];
  EXPECT_FALSE(level.Dashed);
  // The calibration holds -1 dB below 20 Hz, so the difference there is 0 - (-1) = +1 dB. At a
  // height of 216 the zero line is at 108 and 21.6 pixels round to 22, giving Y = 86, since Y
  // grows downwards.
  EXPECT_EQ(level.Points.front().Y, 108 - static_cast<int>(std::lrint(1.0 * 21.6)));

  // The difference is still switched on at this point. For the picture to match that of a fresh
  // editor, removing the overlays has to end the difference view as well.
  f.editor.RemoveOverlays();
  RecordingCanvas plain;
  f.editor.PaintChart(plain, 746, 215);
  RecordingCanvas none;
  EditorFixture fresh;
  fresh.editor.PaintChart(none, 746, 215);
  EXPECT_EQ(plain.events, none.events) << "without overlays the chart is drawn as before";
}

// The readout line follows the chart: the difference at the cursor while the
// difference is shown, the curve's own values in the Edit Values fields.
TEST(Overlays, ReadoutLineShowsTheDifferenceAtTheCursor) {
  DeriveFixture f;
  f.host.files.push_back(f.folder / "cal.txt");
  f.editor.AddOverlay();
  AddPeak(f, "1000", "6", "90");
  const int cursor = f.state().Cursor;
  const std::string own = f.host.readoutLine;
  // The cursor sits on a grid slot near 1 kHz, where the calibration is about 0.70 dB and -7
  // degrees, so the line should read about 5.30 dB and 97 degrees. The slot's own frequency is
  // used so that the last digit agrees.
  const double overlayLevel = Formula(kCalibration, f.graph()[cursor].Frequency).Level;
  const double overlayPhase = Formula(kCalibration, f.graph()[cursor].Frequency).Phase;
  f.editor.ShowDifference(true);
  const std::string frequency = f.host[Field::Fq];
  EXPECT_EQ(f.host.readoutLine,
            frequency + "  \u0394 " + FormatGrouped(6 - overlayLevel, 3, 2, {}) + "dB  \u0394 " +
                FormatGrouped(90 - overlayPhase, 3, 0, {}) + "\u00B0  (curve - cal.txt)");
  EXPECT_EQ(f.host[Field::Edit1], FormatGrouped(6, 3, 2, {}));
  EXPECT_EQ(f.host[Field::Edit2], FormatGrouped(90, 3, 0, {}));
  f.editor.ShowDifference(false);
  EXPECT_EQ(f.host.readoutLine, own);
}

// An overlay in dB SPL is offered the import's normalisation; the legend says
// by how much it is shown shifted.
TEST(Overlays, AbsoluteLevelsAreOfferedNormalisation) {
  // Levels of 84.7 and -30 dB at 1 kHz raise the question, 20 dB does not. The shift has the
  // opposite sign of the level, so -30 becomes +30.0 in the legend, and after No the legend is the
  // bare name.
  struct Row {
    const char* text;
    std::optional<bool> answer;  // none: not asked
    const char* shown;           // the level at 1 kHz the question names
    const char* legend;
  } rows[] = {
      {"100 88\n1000 84.7\n10000 80\n", true, "84.7", "spl.txt (shifted -84.7 dB)"},
      {"100 88\n1000 84.7\n10000 80\n", false, "84.7", "spl.txt"},
      {"100 -25\n1000 -30\n10000 -35\n", true, "-30.0", "spl.txt (shifted +30.0 dB)"},
      {"100 1\n1000 20\n10000 3\n", std::nullopt, "", "spl.txt"},
  };
  for (const Row& row : rows) {
    DeriveFixture f;
    WriteText(f.folder / "spl.txt", row.text);
    f.host.files.push_back(f.folder / "spl.txt");
    if (row.answer)
      f.host.answers.push_back(*row.answer);
    ASSERT_TRUE(f.editor.AddOverlay().done()) << row.text;
    if (row.answer) {
      ASSERT_EQ(f.host.questions.size(), 1u) << row.text;
      EXPECT_EQ(f.host.questions[0].caption, "Add Overlay");
      EXPECT_EQ(f.host.questions[0].text, std::string("The levels look absolute (") + row.shown +
                                              " dB at 1 kHz). Show them normalised to 0 dB at "
                                              "1 kHz?");
    } else {
      EXPECT_TRUE(f.host.questions.empty()) << row.text;
    }
    RecordingCanvas canvas;
    f.editor.PaintChart(canvas, 746, 215);
    // Searched by its beginning, because the shift may follow the file name.
    const auto legend = std::find_if(canvas.texts.begin(), canvas.texts.end(),
                                     [](const auto& t) { return t.Text.starts_with("spl.txt"); });
    ASSERT_NE(legend, canvas.texts.end());
    EXPECT_EQ(legend->Text, row.legend);
  }
}

TEST(Overlays, AreNeverSavedOrUndone) {
  DeriveFixture f;
  f.host.files.push_back(f.folder / "cal.txt");
  f.editor.AddOverlay();
  // An overlay belongs to the view, not to the document, so adding one must not later cause a
  // question about unsaved work.
  EXPECT_FALSE(f.editor.CanUndo());
  EXPECT_FALSE(f.state().Dirty);
}

TEST(ExportChartImage, WritesTheFormatByExtensionAtTheChosenSize) {
  TempFolder folder;
  for (const char* name : {"chart.svg", "chart.PNG"}) {
    EditorFixture f;
    // The export lays the chart out at the image's size. The window's scales are kept here to
    // check that they are as before once the image is written.
    const ChartScales windowScales = f.state().Scales;
    f.host.files.push_back(folder / name);
    f.host.chartImages.push_back({{800, 450}, ChartStyle::Screen, ""});
    f.editor.ExportChartImage();
    ASSERT_TRUE(f.host.messages.empty()) << f.host.messages[0];
    const bool svg = std::string(name).ends_with(".svg");
    // The host writes no real picture, only the format and size it was asked for, such as "svg
    // 800x450". The upper-case name shows that the extension is matched without regard to case.
    const std::string expected = std::string(svg ? "svg" : "png") + " 800x450";
    const Bytes bytes = ReadBytes(folder / name);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
    // No cursor line: the only white line would be it.
    for (const auto& line : f.host.lastImage.lines)
      EXPECT_NE(line.Color, kDefaultColors[5]);
    EXPECT_EQ(f.state().Scales.PixelsPerLnHz, windowScales.PixelsPerLnHz);
  }
}

TEST(ExportChartImage, RefusesOtherNamesAndSizes) {
  TempFolder folder;
  // The sizes miss by a single pixel: a width of 319 against 320, and a height of 4321 against
  // 4320, each with the other side in range.
  struct Row {
    const char* name;
    ImageSize size;
    const char* message;
  } rows[] = {
      {"chart.jpg", {1600, 900}, "a chart image is written as .png or .svg"},
      {"chart.png", {319, 900}, "The image size must be from 320 x 200 to 7680 x 4320 pixels"},
      {"chart.png", {7680, 4321}, "The image size must be from 320 x 200 to 7680 x 4320 pixels"},
  };
  for (const Row& row : rows) {
    EditorFixture f;
    f.host.files.push_back(folder / row.name);
    f.host.chartImages.push_back({row.size, ChartStyle::Print, ""});
    f.editor.ExportChartImage();
    ASSERT_EQ(f.host.messages.size(), 1u) << row.name;
    EXPECT_NE(f.host.messages[0].find(row.message), std::string::npos) << f.host.messages[0];
    // The folder is shared by the rows and must stay empty, so a refusal comes before a file is
    // created.
    EXPECT_TRUE(folder.Names().empty()) << row.name;
  }
}

// The print style's picture, as its drawing list: frequency labels 1-2-5
// per decade, heavier decade lines, the phase axis every 45 degrees, and a
// legend naming the curve's level and phase and each overlay with samples
// long enough to show a dash; the SVG carries the user's title.
TEST(ExportChartImage, PrintStyleLabelsTicksAndLegend) {
  for (const ImageSize size : {ImageSize{1600, 900}, ImageSize{3840, 2160}}) {
    SCOPED_TRACE(size.Width);
    DeriveFixture f;
    f.host.files.push_back(f.folder / "cal.txt");
    ASSERT_TRUE(f.editor.AddOverlay().done());
    f.host.files.push_back(f.folder / "chart.svg");
    f.host.chartImages.push_back({size, ChartStyle::Print, "Mic 1234"});
    ASSERT_TRUE(f.editor.ExportChartImage().done()) << f.host.messages.back();
    EXPECT_EQ(f.host.lastImageTitle, "Mic 1234");
    const testing::RecordingCanvas& picture = f.host.lastImage;
    std::vector<std::string> texts;
    for (const auto& text : picture.texts)
      texts.push_back(text.Text);
    // Compares whole texts, so "20" does not count "200", and the checks below can ask for exactly
    // one label each.
    const auto drawn = [&](const std::string& text) {
      return std::count(texts.begin(), texts.end(), text);
    };
    for (const char* label : {"20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"})
      EXPECT_EQ(drawn(label), 1) << label;
    for (const char* label : {"30", "300", "700", "3k", "7k", "15k"})
      EXPECT_EQ(drawn(label), 0) << label;
    for (int degrees = -180; degrees <= 180; degrees += 45)
      EXPECT_EQ(drawn(std::to_string(degrees) + "\u00B0"), 1) << degrees;
    EXPECT_EQ(drawn("36\u00B0"), 0);
    EXPECT_EQ(drawn("Mic 1234"), 1);

    // The legend: each name beside a sample of its line, in its colour.
    const auto sample = [&](const std::string& name) {
      const auto text = std::find_if(picture.texts.begin(), picture.texts.end(),
                                     [&](const auto& t) { return t.Text == name; });
      EXPECT_NE(text, picture.texts.end()) << name;
      std::optional<testing::RecordingCanvas::LineCall> found;
      for (const auto& line : picture.lines) {
        if (text != picture.texts.end() && line.Y0 == line.Y1 && line.X1 < text->Left &&
            line.X1 > text->Left - 40 * static_cast<int>(size.Height / 900 + 1) &&
            line.Y0 > text->Top && line.Y0 < text->Top + 11)
          found = line;
      }
      return found;
    };
    const auto level = sample(kLevelLegend);
    const auto phase = sample(kPhaseLegend);
    const auto overlay = sample("cal.txt");
    ASSERT_TRUE(level && phase && overlay);
    EXPECT_EQ(level->Color, kPrintColors[kMagnitudeColor]);
    EXPECT_EQ(phase->Color, kPrintColors[kPhaseColor]);
    EXPECT_FALSE(level->Dashed);
    EXPECT_TRUE(overlay->Dashed);
    EXPECT_EQ(overlay->Color, kPrintOverlayColors[0]);
    // Qt's dash is 4 pen widths and its gap 2: three whole dashes at least.
    EXPECT_GE(overlay->X1 - overlay->X0, 3 * 6 * std::max(1, overlay->Width));

    // Decade lines heavier than the lines between them.
    int decadeWidth = 0, minorWidth = 0;
    for (const auto& line : picture.lines) {
      // Only vertical lines matter here, as the frequency grid is made of them; the level and
      // phase grid runs across.
      if (line.X0 != line.X1)
        continue;
      if (line.Color == kPrintColors[kGridColor])
        decadeWidth = std::max(decadeWidth, line.Width);
      if (line.Color == kPrintMinorGridColor)
        minorWidth = std::max(minorWidth, line.Width);
    }
    // Shows that minor lines were found at all. Without it the next check would pass against the
    // starting value of 0.
    EXPECT_GT(minorWidth, 0);
    EXPECT_GT(decadeWidth, minorWidth);
  }
}

}  // namespace
}  // namespace trimscribe
