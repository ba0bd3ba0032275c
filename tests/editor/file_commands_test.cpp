// Save as, Load, the analyzer export and the text import driven through the
// editor with scripted dialogs and real files in a temporary folder.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "files/analyzer_export.h"
#include "files/command_error.h"
#include "files/file_io.h"
#include "files/metafile.h"
#include "model/units.h"
#include "tests/support/fake_host.h"
#include "tests/support/model_fixture.h"
#include "tests/support/temp_folder.h"

namespace trimscribe {
namespace {

using testing::EditorFixture;
using testing::ErrorOf;
using testing::ModelFixture;
using testing::ReadBytes;
using testing::RecordAt;
using testing::SetRecord;
using testing::TempFolder;
using testing::WriteBytes;
using testing::WriteText;

// Compared letter for letter with the text the editor shows, odd spelling included, so this
// constant and the editor's wording have to change together.
constexpr const char* kDiscardQuestion = "Current informations will be deletet. Continue?";

// A metafile for a fresh graph at the rate, with one raised grid point, a
// middle connection point and the given ruler values.
Bytes SampleMetafile(std::int32_t rate, const RulerValues& ruler = {20, 20000, 100, 10, -10, 50}) {
  // The result holds 317 records: 314 fixed ones (two header records, 310 graph records, two ruler
  // records) and then the three connection points. The truncating tests below cut at multiples of
  // these numbers.
  ModelFixture m(rate);
  (*m.state.Graph)[5].Magnitude = 2.0;
  // Connection points count from 1, and the first and last are the end points. The upper end point
  // has to move from slot 2 to slot 3 before slot 2 is overwritten, or it would be lost.
  ConnectionList& list = m.state.Connections;
  list[3] = list[2];
  list[2] = {1000, 2.0, 0.5};
  list.Count = 3;
  return BuildMetafile(m.state, ruler);
}

// Returns a copy, so a test can hold the graph from before a command and compare it afterwards. A
// reference would change along with the graph.
std::vector<GraphPoint> GraphOf(EditorFixture& f) {
  const auto& slots = f.graph().Slots;
  return {slots.begin(), slots.end()};
}

// Gives the six texts in the order the file stores them: low, high and middle frequency, then
// highest, lowest and middle level. The expected lists below rely on that order.
std::vector<std::string> RulerTexts(EditorFixture& f) {
  std::vector<std::string> texts;
  for (Field field : kRulerFieldOrder)
    texts.push_back(f.host[field]);
  return texts;
}

// Each test gets its own started editor and empty folder. A test queues a path, runs a command
// through the editor, then reads the state, the fake host's records of what was shown, and the
// bytes on disk.
struct FileCommands : ::testing::Test {
  EditorFixture f;
  TempFolder folder;

  std::string Path(const std::string& name) const { return folder / name; }
  // Scripts the answer for a file dialog. A dialog that finds no path queued counts as cancelled,
  // which the cancel tests use by not calling this.
  void Choose(const std::string& path) { f.host.files.push_back(path); }
  // Runs a complete Save as, with its effects on FileName, the status panel and Dirty, and adds
  // one entry to the recorded dialogs. Tests that count dialogs have to include it.
  std::string Saved(const std::string& name) {
    Choose(Path(name));
    f.editor.SaveAs();
    return Path(name);
  }
  Outcome LoadFile(const std::string& path) {
    Choose(path);
    return f.editor.Load();
  }
  // Writes the text to a fixed name in the folder, so a second import in the same test replaces
  // the first file. The path is returned because some refusals begin with it.
  std::string Import(const std::string& text) {
    const std::string path = Path("points.TXT");
    WriteText(path, text);
    Choose(path);
    imported = f.editor.ImportText();
    return path;
  }

  // Set by Import, whose return value is the path, so a test that needs the outcome reads it here
  // afterwards.
  Outcome imported;
};

// ---- Every file dialog's settings ----

struct DialogRow {
  const char* name;
  // A pointer to member function lets one test body run each command of the table. A command with
  // another signature would not fit this table.
  Outcome (Editor::*command)();
  FileDialogSettings expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name when a case fails.
// Without it the row would be printed as raw bytes.
void PrintTo(const DialogRow& row, std::ostream* os) {
  *os << row.name;
}

class FileDialogs : public FileCommands, public ::testing::WithParamInterface<DialogRow> {};

TEST_P(FileDialogs, OfferTheirTitleFilterAndExtension) {
  // Nothing chosen: each command shows its dialog and stops.
  EXPECT_TRUE((f.editor.*GetParam().command)().cancelled());
  // An assertion that stops the test, because the next line indexes the list and would read past
  // its end if no dialog had been shown.
  ASSERT_EQ(f.host.dialogs.size(), 1u);
  const FileDialogSettings& dialog = f.host.dialogs[0];
  const FileDialogSettings& expected = GetParam().expected;
  // The settings are compared field by field, so a failure names the one that differs.
  EXPECT_EQ(dialog.Dialog, expected.Dialog);
  EXPECT_EQ(dialog.Title, expected.Title);
  EXPECT_EQ(dialog.Filter, expected.Filter);
  EXPECT_EQ(dialog.FilterIndex, expected.FilterIndex);
  EXPECT_EQ(dialog.DefaultExtension, expected.DefaultExtension);
  // An optional: an empty string means the command set an empty name, nullopt that it set none.
  // Only Save as sets one in the table below.
  EXPECT_EQ(dialog.InitialName, expected.InitialName);
}

// The filter index counts from 1 and need not match the default extension: the text import starts
// on its KCD filter but has TXT as the default.
INSTANTIATE_TEST_SUITE_P(
    Commands, FileDialogs,
    ::testing::Values(
        DialogRow{
            "SaveAs",
            &Editor::SaveAs,
            {FileDialog::Save, "Save Metafile as:", "Miccorrection Meta File|*.MCM", 1, "MCM", ""}},
        DialogRow{
            "Load",
            &Editor::Load,
            {FileDialog::Load, "Load Miccorrection Metafile",
             "Miccorrection Metafile|*.MCM|Smooth FFT Response|*.KMR", 1, "MCM", std::nullopt}},
        DialogRow{"ExportMicCorrection",
                  &Editor::ExportMicCorrection,
                  {FileDialog::Save, "Export Kalvoro Miccorrection", "Kalvoro Miccorrection|*.KMC",
                   1, "KMC", std::nullopt}},
        DialogRow{"ImportText",
                  &Editor::ImportText,
                  {FileDialog::Load, "Load Connection List",
                   "Connection Data|*.KCD|Text Data|*.TXT", 1, "TXT", std::nullopt}},
        DialogRow{"ImportCalibration",
                  &Editor::ImportCalibration,
                  {FileDialog::Load, "Import Calibration File",
                   "Calibration File|*.TXT|Frequency Response|*.FRD|Calibration Data|*.CAL|Mic "
                   "Correction|*.KMC|All Files|*",
                   1, "TXT", std::nullopt}},
        DialogRow{"ExportText",
                  &Editor::ExportText,
                  {FileDialog::Save, "Export as Text", "Text File|*.TXT|Frequency Response|*.FRD",
                   1, "TXT", std::nullopt}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Save as ----

TEST_F(FileCommands, SaveAfterStartUpWritesTheWholeState) {
  // Set by hand so that the later check proves the save cleared it. A state that was already clean
  // would prove nothing.
  f.state().Dirty = true;
  const int repaints = f.host.repaints;
  const std::string path = Saved("start.MCM");

  ASSERT_EQ(f.host.dialogs.size(), 1u);
  // The dialog's settings: see FileDialogs above.
  EXPECT_EQ(f.host.dialogs[0].InitialName, std::optional<std::string>(""));

  EXPECT_EQ(f.state().FileName, path);
  EXPECT_EQ(f.host.statusPanels[2], path);
  EXPECT_FALSE(f.state().Dirty);
  EXPECT_EQ(f.host.repaints, repaints);

  const Bytes bytes = ReadBytes(path);
  // A record is 24 bytes, three doubles. 7584 / 24 = 316 records: 314 fixed ones and the two end
  // points of a fresh list.
  ASSERT_EQ(bytes.size(), 7584u);
  // The first header record starts with the lowest grid frequency, 48000 * 11 / 32768 =
  // 16.11328125, and has the sample rate in its second field, which is where Load looks for it.
  EXPECT_EQ(RecordAt(bytes, 0), (GraphPoint{16.11328125, 48000, 2}));
  // The first field marks the layout and the second is the reference that Load divides the graph
  // by. A reference of 1 leaves the graph as saved.
  EXPECT_EQ(RecordAt(bytes, 1), (GraphPoint{-10, 1, 0}));
  for (int slot = 0; slot <= 309; ++slot)
    EXPECT_EQ(RecordAt(bytes, 2 + static_cast<std::size_t>(slot)), f.graph()[slot]) << slot;
  // Graph slot 309 ends the curve and carries the sample rate as its frequency. The ruler records
  // follow it directly.
  EXPECT_EQ(RecordAt(bytes, 311), (GraphPoint{48000, 0, 0}));
  // The ruler fields show "0" after start-up, so both ruler records are zero here.
  EXPECT_EQ(RecordAt(bytes, 312), (GraphPoint{0, 0, 0}));
  EXPECT_EQ(RecordAt(bytes, 313), (GraphPoint{0, 0, 0}));
  EXPECT_EQ(RecordAt(bytes, 314), (GraphPoint{16.11328125, 1, 0}));
  EXPECT_EQ(RecordAt(bytes, 315), (GraphPoint{23625, 1, 0}));

  // The next Save as offers the file's own name.
  f.editor.SaveAs();
  // No path is queued for this second call, so it is cancelled after its dialog. The name offered
  // is the full path, not just the last part.
  EXPECT_EQ(f.host.dialogs[1].InitialName, std::optional<std::string>(path));
}

TEST_F(FileCommands, CancelledSaveChangesNothing) {
  f.state().Dirty = true;
  f.editor.SaveAs();
  EXPECT_EQ(f.host.dialogs.size(), 1u);
  EXPECT_EQ(f.state().FileName, "");
  EXPECT_TRUE(f.state().Dirty);
  // The folder must be empty, so a save that made a working file before asking for the name would
  // fail here too.
  EXPECT_TRUE(folder.Names().empty());
}

TEST_F(FileCommands, RulerFieldsInFileOrderAcceptingOneThousandsSeparator) {
  // One text per accepted form: plain, with a thousands separator, with a fraction, with blanks
  // around it, negative, and with an exponent. "20,000" is stored as 20000 and "5e1" as 50.
  const std::vector<std::string> texts = {"20", "20,000", "87.6", " 10 ", "-10", "5e1"};
  for (std::size_t i = 0; i < texts.size(); ++i)
    f.host[kRulerFieldOrder[i]] = texts[i];
  const Bytes bytes = ReadBytes(Saved("ruler.MCM"));
  // The six values are packed three to a record, in field order. The save keeps the typed 87.6
  // unrounded; rounding happens when a file is loaded.
  EXPECT_EQ(RecordAt(bytes, 312), (GraphPoint{20, 20000, 87.6}));
  EXPECT_EQ(RecordAt(bytes, 313), (GraphPoint{10, -10, 50}));
}

TEST_F(FileCommands, LettersInARulerFieldStopTheSaveBeforeAnyFileExists) {
  f.state().Dirty = true;
  f.host[Field::Edit13] = "12a";
  f.host[Field::Edit11] = "also bad";  // read later: the first failure is the one shown
  Choose(Path("never.MCM"));
  EXPECT_EQ(ErrorOf([&] { f.editor.SaveAs(); }), "'12a' is not a valid floating point value");
  EXPECT_FALSE(std::filesystem::exists(Path("never.MCM")));
  EXPECT_TRUE(folder.Names().empty());
  EXPECT_TRUE(f.state().Dirty);
  // The chosen name is taken over before the ruler fields are read, so it stays after the failure
  // although no file was made. Dirty stays set for the same reason: it is cleared only by a save
  // that succeeds.
  EXPECT_EQ(f.state().FileName, Path("never.MCM"));
  EXPECT_EQ(f.host.statusPanels[2], Path("never.MCM"));
}

TEST_F(FileCommands, SaveRefusedPartWayLeavesThePreviousFileAndDirty) {
  const std::string path = Path("kept.MCM");
  // A metafile at another rate than the editor's, so a partly overwritten file would differ from
  // it in the first record already.
  const Bytes previous = SampleMetafile(44100);
  WriteBytes(path, previous);
  // The size limit holds for the whole process and would hit later tests as well, so it is set in
  // a child. The result comes back as a string because changes the child makes to the editor do
  // not reach this process.
  const std::string outcome = testing::RunInChild([&] {
    // By default the signal for exceeding the size limit ends the process. With it ignored, the
    // write fails with an error that the editor can report.
    IgnoreFileSizeSignal();
    // 4096 bytes is less than the 7584 the save needs, so the write starts and is then refused.
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
      return std::string("(no limit)");
    f.state().Dirty = true;
    Choose(path);
    const std::string error = ErrorOf([&] { f.editor.SaveAs(); });
    return error + (f.state().Dirty ? ", dirty" : ", clean");
  });
  EXPECT_EQ(outcome, path + ": File too large, dirty");
  EXPECT_EQ(ReadBytes(path), previous);
  // Just the old file may remain, so a part-written one beside it would fail this.
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"kept.MCM"});
}

TEST_F(FileCommands, SaveIntoAMissingFolderReportsTheSystemText) {
  f.state().Dirty = true;
  Choose(Path("gone/curve.MCM"));
  EXPECT_EQ(ErrorOf([&] { f.editor.SaveAs(); }),
            Path("gone/curve.MCM") + ": No such file or directory");
  EXPECT_TRUE(f.state().Dirty);
}

// ---- Load ----

TEST_F(FileCommands, LoadingTheStartUpFileAsksNothingAndRestoresEverything) {
  const std::vector<GraphPoint> graph = GraphOf(f);
  const std::string path = Saved("start.MCM");
  // Graph, ruler, list and current point are all moved away from the saved state, so each check
  // below shows a value the load brought back and not one that never changed.
  f.graph()[10].Magnitude = 3.0;
  f.host[Field::Edit10] = "55";
  f.state().Connections.Count = 5;
  f.state().Connections.Current = 3;
  // With Dirty cleared the load has no reason to ask, which the empty list of questions confirms.
  f.state().Dirty = false;
  const int repaints = f.host.repaints;

  LoadFile(path);
  ASSERT_EQ(f.host.dialogs.size(), 2u);

  EXPECT_TRUE(f.host.questions.empty());
  EXPECT_TRUE(f.host.messages.empty());
  EXPECT_EQ(f.state().SampleRate, 48000);
  EXPECT_EQ(GraphOf(f), graph);
  EXPECT_EQ(f.state().Connections.Count, 2);
  // Current was 3 but the loaded list has two points, so it is brought down to the last one.
  EXPECT_EQ(f.state().Connections.Current, 2);
  EXPECT_EQ(f.state().Connections[2], (GraphPoint{23625, 1, 0}));
  EXPECT_EQ(RulerTexts(f), std::vector<std::string>(6, "0"));
  EXPECT_FALSE(f.state().Dirty);
  EXPECT_EQ(f.state().FileName, path);
  EXPECT_EQ(f.host.statusPanels[2], path);
  EXPECT_GT(f.host.repaints, repaints);
}

TEST_F(FileCommands, A44100FileLoadedAt48000SwitchesTheRateFirst) {
  const std::string path = Path("rate.MCM");
  WriteBytes(path, SampleMetafile(44100));
  LoadFile(path);
  EXPECT_TRUE(f.host.questions.empty());
  EXPECT_EQ(f.state().SampleRate, 44100);
  EXPECT_EQ(f.host.rateMark, 44100);
  EXPECT_EQ(f.host.statusPanels[0], "SR: 44.1k Samples");
  EXPECT_EQ(f.host.statusPanels[2], path);
  // The lowest grid frequency follows the rate: 44100 * 11 / 32768 = 14.8040771484375.
  EXPECT_EQ(f.graph()[0].Frequency, 14.8040771484375);
  EXPECT_EQ(f.graph()[5].Magnitude, 2.0);
  EXPECT_EQ(f.state().Connections.Count, 3);
  EXPECT_EQ(f.state().Connections[2], (GraphPoint{1000, 2.0, 0.5}));
  // Load writes the frequency with a thousands separator. The text import shows the digits without
  // one, so the two expected lists differ.
  EXPECT_EQ(RulerTexts(f), (std::vector<std::string>{"20", "20,000", "100", "10", "-10", "50"}));
}

struct QuestionCase {
  const char* name;
  // Used up in order: the first answers the question about loading, the second the one about
  // switching the rate.
  std::deque<bool> answers;
  std::size_t questions;
  bool loaded;
  // The rate in force afterwards. It differs from the file's 44100 when either question is
  // answered with No.
  std::int32_t rate;
};

class LoadWithUnsavedWork : public FileCommands,
                            public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(LoadWithUnsavedWork, AsksOnceForTheLoadAndOnceForTheRate) {
  const QuestionCase& c = GetParam();
  const std::string path = Path("rate.MCM");
  WriteBytes(path, SampleMetafile(44100));
  f.state().Dirty = true;
  f.host.answers = c.answers;
  LoadFile(path);
  ASSERT_EQ(f.host.questions.size(), c.questions);
  for (const auto& question : f.host.questions) {
    EXPECT_EQ(question.caption, "Current Work not saved");
    EXPECT_EQ(question.text, kDiscardQuestion);
  }
  EXPECT_EQ(f.state().SampleRate, c.rate);
  // Slot 5 is 2.0 in the sample file and 1.0 in a fresh graph, so this one value tells whether the
  // file's curve arrived.
  EXPECT_EQ(f.graph()[5].Magnitude, c.loaded ? 2.0 : 1.0);
  EXPECT_EQ(f.state().Dirty, !c.loaded);
  if (c.loaded) {
    // Read at the rate in force: with No, the 44100 grid at 48000 Hz.
    EXPECT_EQ(f.graph()[0].Frequency, 14.8040771484375);
  }
}

// The second No refuses just the rate switch, not the load: the curve is read and Dirty cleared
// while the editor stays at 48000 Hz. A first No ends the command, so its case expects one
// question.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadWithUnsavedWork,
    ::testing::Values(QuestionCase{"DeclinedFirst", {false}, 1, false, 48000},
                      QuestionCase{"YesTwice", {true, true}, 2, true, 44100},
                      QuestionCase{"YesThenNoKeepsTheOldRate", {true, false}, 2, true, 48000}),
    [](const auto& info) { return std::string(info.param.name); });

struct RateFieldCase {
  const char* name;
  double field;
  const char* message;  // empty when the file loads
};

class LoadRateField : public FileCommands, public ::testing::WithParamInterface<RateFieldCase> {};

// The rate field loses its sign and is rounded before it is compared with the known rates: -48000
// becomes 48000, 47999.6 becomes 48000, and 22050 stays as it is and is refused.
TEST_P(LoadRateField, RefusedOrRoundedWithoutSign) {
  const RateFieldCase& c = GetParam();
  Bytes bytes = SampleMetafile(48000);
  SetRecord(bytes, 0, {16.11328125, c.field, 2.0});
  WriteBytes(Path("rate.MCM"), bytes);
  f.state().Dirty = true;
  // One answer is enough, since the accepted rates equal the editor's and the refused one never
  // gets as far as a switch.
  f.host.answers = {true};
  LoadFile(Path("rate.MCM"));
  if (*c.message != '\0') {
    EXPECT_EQ(f.host.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(f.graph()[5].Magnitude, 1.0);
    EXPECT_EQ(f.state().Connections.Count, 2);
    EXPECT_TRUE(f.state().Dirty);
    // The name is taken over even when the file is refused, as in Save as.
    EXPECT_EQ(f.state().FileName, Path("rate.MCM"));
  } else {
    EXPECT_TRUE(f.host.messages.empty());
    EXPECT_EQ(f.graph()[5].Magnitude, 2.0);
    EXPECT_FALSE(f.state().Dirty);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadRateField,
                         ::testing::Values(RateFieldCase{"Rate22050", 22050,
                                                         "22050 is not a valid samplerate"},
                                           RateFieldCase{"NegativeRate", -48000, ""},
                                           RateFieldCase{"FractionalRate", 47999.6, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  // The frequency field holds the layout mark and the magnitude field the reference, so each case
  // spoils one of the two checks.
  GraphPoint record1;
  const char* message;
};

class LoadRefused : public FileCommands, public ::testing::WithParamInterface<RefusedCase> {};

// The rate in the first record is valid and is applied before the second record is checked. The
// refusal does not undo it: the rate and its panel stay at 44100 while graph, list and ruler keep
// their start-up values.
TEST_P(LoadRefused, AfterTheRateSwitchNothingElseIsRead) {
  Bytes bytes = SampleMetafile(44100);
  SetRecord(bytes, 1, GetParam().record1);
  WriteBytes(Path("bad.MCM"), bytes);
  f.host[Field::Edit10] = "7";
  EXPECT_EQ(LoadFile(Path("bad.MCM")), Outcome::Refused(GetParam().message));
  EXPECT_EQ(f.host.messages, std::vector<std::string>{GetParam().message});
  EXPECT_EQ(f.state().SampleRate, 44100);
  EXPECT_EQ(f.host.statusPanels[0], "SR: 44.1k Samples");
  EXPECT_EQ(f.graph()[5].Magnitude, 1.0);
  EXPECT_EQ(f.state().Connections.Count, 2);
  EXPECT_EQ(f.host[Field::Edit10], "7");
}

// The reference is a divisor for the graph, so zero has no usable result and is refused along with
// negative values.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadRefused,
    ::testing::Values(RefusedCase{"LayoutMarkZero", {0.0, 1.0, 0}, "Invalid File (old KVO File?)"},
                      RefusedCase{"ReferenceZero",
                                  {-10, 0.0, 0},
                                  "Invalid File (magnitude reference must be above 0)"},
                      RefusedCase{"ReferenceNegative",
                                  {-10, -2.0, 0},
                                  "Invalid File (magnitude reference must be above 0)"}),
    [](const auto& info) { return std::string(info.param.name); });

// An analyzer export starts with the rate in all three fields of its first record, so Load finds a
// valid rate there. The second record is already a curve point, and its frequency of about 14.8 is
// not the layout mark.
TEST_F(FileCommands, AnalyzerFileGivenToLoadSwitchesTheRateThenIsRefused) {
  ModelFixture m(44100);
  WriteBytes(Path("curve.KMC"), BuildAnalyzerExport(m.state));
  LoadFile(Path("curve.KMC"));
  EXPECT_EQ(f.state().SampleRate, 44100);
  EXPECT_EQ(f.host.messages, std::vector<std::string>{"Invalid File (old KVO File?)"});
}

TEST_F(FileCommands, MagnitudeReferenceDividesTheGraphButNotTheTail) {
  Bytes bytes = SampleMetafile(48000);
  SetRecord(bytes, 1, {-10, 2.0, 0});
  WriteBytes(Path("ref.MCM"), bytes);
  LoadFile(Path("ref.MCM"));
  // The stored 1.0 divided by the reference 2.0 gives 0.5, which is 20 * log10(0.5) = -6.02 dB.
  // The raised slot goes from 2.0 to 1.0, while connection points are taken as stored.
  EXPECT_EQ(f.graph()[0].Magnitude, 0.5);
  EXPECT_EQ(f.graph()[5].Magnitude, 1.0);
  EXPECT_NEAR(DbFromMagnitude(f.graph()[0].Magnitude), -6.0206, 1e-4);
  EXPECT_EQ(f.state().Connections[2].Magnitude, 2.0);
  EXPECT_EQ(f.state().Connections[1].Magnitude, 1.0);
}

TEST_F(FileCommands, FileEndingAfterItsEndMarkerKeepsRulerAndList) {
  // Same rate: the user's ruler values and connection points stay.
  Bytes bytes = SampleMetafile(48000);
  // 312 records reach exactly to the end marker: two header records and 310 graph records. This is
  // the one place before the ruler records where a file may end.
  bytes.resize(312 * kRecordSize);
  WriteBytes(Path("smooth.KMR"), bytes);
  f.host[Field::Edit9] = "15000";
  f.state().Connections[3] = f.state().Connections[2];
  f.state().Connections[2] = {500, 1.5, 0};
  f.state().Connections.Count = 3;
  f.state().Dirty = true;
  LoadFile(Path("smooth.KMR"));
  EXPECT_EQ(f.graph()[5].Magnitude, 2.0);
  EXPECT_EQ(f.host[Field::Edit9], "15000");
  EXPECT_EQ(f.state().Connections.Count, 3);
  EXPECT_EQ(f.state().Connections[2], (GraphPoint{500, 1.5, 0}));
  EXPECT_FALSE(f.state().Dirty);

  // A rate switch leaves the two end points of the new rate.
  bytes = SampleMetafile(24000);
  bytes.resize(312 * kRecordSize);
  WriteBytes(Path("smooth24.KMR"), bytes);
  LoadFile(Path("smooth24.KMR"));
  EXPECT_EQ(f.state().SampleRate, 24000);
  EXPECT_EQ(f.state().Connections.Count, 2);
  // The upper end point scales with the rate: 23625 at 48000 Hz is 11812.5 at 24000 Hz. The three
  // points from before the switch are gone.
  EXPECT_EQ(f.state().Connections[2], (GraphPoint{11812.5, 1, 0}));
  EXPECT_EQ(f.graph()[5].Magnitude, 2.0);
}

TEST_F(FileCommands, RulerValuesShownRoundedAndSavedAgainWithoutRetyping) {
  WriteBytes(Path("ruler.MCM"), SampleMetafile(48000, {20, 20000, 87.6, 9.4, -10.5, 50}));
  LoadFile(Path("ruler.MCM"));
  // Halves round away from zero, so -10.5 is shown as -11, and 87.6 and 9.4 become 88 and 9.
  EXPECT_EQ(RulerTexts(f), (std::vector<std::string>{"20", "20,000", "88", "9", "-11", "50"}));
  // Save reads the field texts, not the loaded numbers, so the rounded values go into the new
  // file. The separator Load put into "20,000" has to be readable again for this to work.
  const Bytes bytes = ReadBytes(Saved("again.MCM"));
  EXPECT_EQ(RecordAt(bytes, 312), (GraphPoint{20, 20000, 88}));
  EXPECT_EQ(RecordAt(bytes, 313), (GraphPoint{9, -11, 50}));
}

struct CurrentCase {
  const char* name;
  int current;  // before the load
  int points;   // connection records in the file
  int expected;
  // Editable only for a point strictly between the first and the last: 2 of 4 is, 3 of 3 is the
  // upper end point, and an empty list has nothing to edit.
  bool editable;  // the endpoint rule for the new Current
};

class LoadCurrent : public FileCommands, public ::testing::WithParamInterface<CurrentCase> {};

TEST_P(LoadCurrent, StaysInsideTheLoadedList) {
  const CurrentCase& c = GetParam();
  Bytes bytes = SampleMetafile(48000);
  // The list begins at record 314 and its length follows from the file size alone. The sample has
  // 317 records, so four points lengthen it by one and no points cut it back to the ruler records.
  bytes.resize((314 + static_cast<std::size_t>(c.points)) * kRecordSize, 0);
  for (int i = 0; i < c.points; ++i)
    SetRecord(bytes, 314 + static_cast<std::size_t>(i), {100.0 * (i + 1), 1, 0});
  WriteBytes(Path("list.MCM"), bytes);
  f.state().Connections.Current = c.current;
  LoadFile(Path("list.MCM"));
  EXPECT_EQ(f.state().Connections.Count, c.points);
  EXPECT_EQ(f.state().Connections.Current, c.expected);
  EXPECT_EQ(f.host.connectionEditable, c.editable);
}

// Current 2 fits into four points and stays, 5 is cut to the count of 3, and with no points it
// becomes 1, not 0.
INSTANTIATE_TEST_SUITE_P(Cases, LoadCurrent,
                         ::testing::Values(CurrentCase{"KeptInside", 2, 4, 2, true},
                                           CurrentCase{"AboveTheNewCount", 5, 3, 3, false},
                                           CurrentCase{"EmptyTail", 2, 0, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ShortCase {
  const char* name;
  std::int32_t rate;
  std::size_t size;
};

class LoadTooShort : public FileCommands, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(LoadTooShort, RefusedWholeAfterTheRateSwitch) {
  const ShortCase& c = GetParam();
  Bytes bytes = SampleMetafile(c.rate);
  bytes.resize(c.size);
  WriteBytes(Path("short.MCM"), bytes);
  f.graph()[7].Magnitude = 3.0;
  f.host[Field::Edit10] = "99";
  f.state().Dirty = true;
  // The second answer is used only by the 44100 case. The No keeps the rate at 48000 there, so the
  // checks below hold for the whole table.
  f.host.answers = {true, false};  // keep the graph through the rate question
  EXPECT_EQ(ErrorOf([&] { LoadFile(Path("short.MCM")); }),
            Path("short.MCM") + ": " + kEndOfFileText);
  EXPECT_EQ(f.state().SampleRate, 48000);
  EXPECT_EQ(f.graph()[7].Magnitude, 3.0);
  EXPECT_EQ(f.graph()[5].Magnitude, 1.0);
  EXPECT_EQ(f.host[Field::Edit10], "99");
  EXPECT_EQ(f.state().Connections.Count, 2);
  EXPECT_TRUE(f.state().Dirty);
  EXPECT_EQ(f.state().FileName, Path("short.MCM"));
}

// A file may end after the end marker or after whole records following both ruler records. The
// cases stop in the graph, between the two ruler records, one byte into an extra record, and five
// bytes after the end marker.
INSTANTIATE_TEST_SUITE_P(Cases, LoadTooShort,
                         ::testing::Values(ShortCase{"InsideTheGraph", 48000, 100 * kRecordSize},
                                           ShortCase{"AfterTheFirstRulerRecord", 48000,
                                                     313 * kRecordSize},
                                           ShortCase{"OneExtraByte", 48000, 317 * kRecordSize + 1},
                                           ShortCase{"AfterTheEndMarkerWithAPartialRecord", 44100,
                                                     312 * kRecordSize + 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileCommands, GraphOfMoreThan330RecordsIsRefusedWithTheGraphUnchanged) {
  Bytes bytes;
  AppendRecord(bytes, {16, 48000, 2});
  AppendRecord(bytes, {-10, 1, 0});
  // The frequencies run from 10 to 349 Hz, so none of them equals the rate and no end marker is
  // found. The 340 records pass the limit of 330, and the old graph must not have been overwritten
  // on the way.
  for (int i = 0; i < 340; ++i)
    AppendRecord(bytes, {10.0 + i, 3, 0});
  WriteBytes(Path("old.MCM"), bytes);
  const std::vector<GraphPoint> graph = GraphOf(f);
  LoadFile(Path("old.MCM"));
  EXPECT_EQ(f.host.messages, std::vector<std::string>{"Invalid File (old KVO File?)"});
  EXPECT_EQ(GraphOf(f), graph);
}

TEST_F(FileCommands, MissingFileReportsTheSystemText) {
  EXPECT_EQ(ErrorOf([&] { LoadFile(Path("missing.MCM")); }),
            Path("missing.MCM") + ": No such file or directory");
  // The name is set before the file is opened, so it remains after the failure, in the state and
  // in the status panel.
  EXPECT_EQ(f.state().FileName, Path("missing.MCM"));
  EXPECT_EQ(f.host.statusPanels[2], Path("missing.MCM"));
}

// ---- Export ----

TEST_F(FileCommands, ExportWritesTheCurveInDbAndChangesNothing) {
  f.graph()[0].Magnitude = 2.0;
  f.graph()[1].Magnitude = 0.5;
  f.state().Dirty = true;
  f.state().FileName = "kept.MCM";
  const int repaints = f.host.repaints;
  Choose(Path("curve.KMC"));
  f.editor.ExportMicCorrection();

  ASSERT_EQ(f.host.dialogs.size(), 1u);

  const Bytes bytes = ReadBytes(Path("curve.KMC"));
  // 7464 / 24 = 311 records: one with the rate in each field, then the 310 graph slots. Slot n is
  // therefore found at record n + 1.
  ASSERT_EQ(bytes.size(), 7464u);
  EXPECT_EQ(RecordAt(bytes, 0), (GraphPoint{48000, 48000, 48000}));
  EXPECT_EQ(RecordAt(bytes, 1).Frequency, 16.11328125);
  // Magnitudes are written in dB: 20 * log10(2) = 6.0206 and 20 * log10(0.5) = -6.0206. An
  // untouched magnitude of 1 gives 0.
  EXPECT_NEAR(RecordAt(bytes, 1).Magnitude, 6.0206, 1e-4);
  EXPECT_NEAR(RecordAt(bytes, 2).Magnitude, -6.0206, 1e-4);
  EXPECT_EQ(RecordAt(bytes, 3).Magnitude, 0.0);
  EXPECT_EQ(RecordAt(bytes, 4).Magnitude, 0.0);
  EXPECT_EQ(RecordAt(bytes, 5).Magnitude, 0.0);
  EXPECT_EQ(RecordAt(bytes, 310), (GraphPoint{48000, 0, 0}));

  EXPECT_TRUE(f.state().Dirty);
  // Unlike Save as, an export is not the document's own file: it takes over no name, leaves the
  // status panel alone and does not clear Dirty.
  EXPECT_EQ(f.state().FileName, "kept.MCM");
  EXPECT_EQ(f.host.statusPanels[2], "");
  EXPECT_EQ(f.host.repaints, repaints);
  EXPECT_TRUE(f.host.questions.empty());
}

// ---- Text import ----

std::string Header(const std::string& rate = "48000") {
  return rate +
         "\r\nFQ Low\r\n20\r\nFQ High\r\n20000\r\nMM FQ\r\n100\r\nDBMax\r\n10\r\nDBMIN\r\n-10\r\n"
         "MM DB\r\n50\r\nValues: Frequency Amplitude Phase\r\n";
}

TEST_F(FileCommands, ImportUpdatingTheEndPointsAfterStartUp) {
  // 16.5 lies 0.39 Hz above the lower end point and 23625 meets the upper one exactly, so both
  // lines update existing points and none is inserted.
  Import(Header() + "16.5 3 10\r\n23625 0 0\r\n");
  ASSERT_EQ(f.host.dialogs.size(), 1u);

  EXPECT_TRUE(f.host.questions.empty());
  EXPECT_TRUE(f.host.messages.empty());
  EXPECT_EQ(f.state().SampleRate, 48000);
  EXPECT_EQ(RulerTexts(f), (std::vector<std::string>{"20", "20000", "100", "10", "-10", "50"}));
  const ConnectionList& list = f.state().Connections;
  EXPECT_EQ(list.Count, 2);
  EXPECT_EQ(list.Current, 2);
  EXPECT_FALSE(f.host.connectionEditable);    // REMOVE is off for an end point
  EXPECT_EQ(list[1].Frequency, 16.11328125);  // updated within 1 Hz, not moved
  EXPECT_NEAR(DbFromMagnitude(list[1].Magnitude), 3, 1e-12);
  EXPECT_EQ(f.state().FileName, "");
  EXPECT_EQ(f.host.statusPanels[2], "");
}

TEST_F(FileCommands, ImportInsertsThenUpdatesWithoutReinterpolating) {
  f.state().Dirty = true;
  Import(Header() + "1000 6 90\r\n");
  // A reference to the editor's own list, so the checks after the second import see its result
  // without fetching the list again.
  const ConnectionList& list = f.state().Connections;
  ASSERT_EQ(list.Count, 3);
  EXPECT_EQ(list.Current, 2);
  EXPECT_EQ(list[2].Frequency, 1000);
  EXPECT_TRUE(f.host.connectionEditable);
  EXPECT_FALSE(f.state().Dirty);
  const std::vector<GraphPoint> interpolated = GraphOf(f);
  // Between two points the level runs linearly in dB over the logarithm of frequency. From 0 dB at
  // 16.11 Hz to 6 dB at 1000 Hz, the middle at about 127 Hz would be 3 dB.
  EXPECT_NEAR(DbFromMagnitude(f.graph()[100].Magnitude),
              6 * std::log(f.graph()[100].Frequency / 16.11328125) / std::log(1000 / 16.11328125),
              1e-9);

  // Yes to the import, No to the rate question: Dirty is still set, and an
  // update alone keeps it.
  f.state().Dirty = true;
  f.host.answers = {true, false};
  // 1000.5 is within 1 Hz of the point at 1000, so level and phase are replaced and the frequency
  // stays. The graph is compared with the earlier copy to show that an update does not recalculate
  // it.
  Import(Header() + "1000.5 3 0\r\n");
  EXPECT_EQ(list.Count, 3);
  EXPECT_EQ(list[2].Frequency, 1000);
  EXPECT_NEAR(DbFromMagnitude(list[2].Magnitude), 3, 1e-12);
  EXPECT_EQ(list[2].Phase, 0);
  EXPECT_EQ(GraphOf(f), interpolated);
  EXPECT_TRUE(f.state().Dirty);
}

TEST_F(FileCommands, ImportTakesValuesBeyondTheEditingRanges) {
  Import(Header() + "2000 40 270\r\n");
  const ConnectionList& list = f.state().Connections;
  ASSERT_EQ(list.Count, 3);
  // 40 dB is 10^(40 / 20) = 100, and 270 degrees is 1.5 * pi, kept as it is and not wrapped to a
  // negative angle.
  EXPECT_NEAR(list[2].Magnitude, 100.0, 1e-12);
  EXPECT_NEAR(list[2].Phase, 1.5 * M_PI, 1e-12);
}

TEST_F(FileCommands, ImportSwitchesToTheFilesRateAskingAgainWithUnsavedWork) {
  f.state().Dirty = true;
  f.host.answers = {true, true};
  Import(Header("44100") + "1000 6 90\r\n");
  // One question is for starting the import, before the dialog, and one for the rate switch, which
  // can only be asked once the file's first line is known.
  EXPECT_EQ(f.host.questions.size(), 2u);
  EXPECT_EQ(f.state().SampleRate, 44100);
  EXPECT_EQ(f.host.rateMark, 44100);
  EXPECT_EQ(f.state().Connections.Count, 3);
}

TEST_F(FileCommands, ImportDeclinedAsksNothingMore) {
  f.state().Dirty = true;
  f.host.answers = {false};
  EXPECT_TRUE(f.editor.ImportText().cancelled());
  // The question about unsaved work comes before the file dialog, so a No means that no dialog
  // appears.
  EXPECT_TRUE(f.host.dialogs.empty());
}

struct ImportStopCase {
  const char* name;
  std::string text;
  std::vector<std::string> messages;
  std::int32_t rate;
  // The texts expected in the six fields after the stop. Values read before it are shown, the rest
  // keep "0".
  std::vector<std::string> ruler;
  int count;
};

class ImportStops : public FileCommands, public ::testing::WithParamInterface<ImportStopCase> {};

TEST_P(ImportStops, WhatWasDoneBeforeTheMessageStays) {
  const ImportStopCase& c = GetParam();
  Import(c.text);
  EXPECT_EQ(f.host.messages, c.messages);
  // Refused with what it showed, though what came before the stop stays.
  std::string shown;
  for (const std::string& message : c.messages)
    shown += (shown.empty() ? "" : "\n") + message;
  // The outcome carries the shown messages joined by line breaks. It counts as refused even when
  // the rate, ruler values or points of the earlier lines were taken over.
  EXPECT_EQ(imported, Outcome::Refused(shown));
  EXPECT_EQ(f.state().SampleRate, c.rate);
  EXPECT_EQ(RulerTexts(f), c.ruler);
  EXPECT_EQ(f.state().Connections.Count, c.count);
}

const std::vector<std::string> kUntouched(6, "0");
const std::vector<std::string> kHeaderRuler = {"20", "20000", "100", "10", "-10", "50"};

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportStops,
    ::testing::Values(
        ImportStopCase{"RateWithTrailingBlank",
                       "44100 \r\n",
                       {"Line: 1 44100  No valid Samplerate"},
                       48000,
                       kUntouched,
                       2},
        ImportStopCase{
            "Rate96000", "96000\r\n", {"96000is not a vaild Samplerate"}, 48000, kUntouched, 2},
        ImportStopCase{"RateOnly",
                       "44100\r\n",
                       {"Line 1: the text ends after 0 of the 6 ruler values"},
                       44100,
                       kUntouched,
                       2},
        ImportStopCase{"EndsInsideTheRulerValues",
                       "24000\r\n20\r\n30\r\n",
                       {"Line 3: the text ends after 2 of the 6 ruler values"},
                       24000,
                       {"20", "30", "0", "0", "0", "0"},
                       2},
        ImportStopCase{"EmptyLevelAfterPlacedPoints",
                       Header() + "1000 6 90\r\n2000  6 90\r\n3000 1 1\r\n",
                       {"Line 16:  is not a valid Amplitude"},
                       48000,
                       kHeaderRuler,
                       3},
        ImportStopCase{"TabsGiveAnEmptyFrequency",
                       Header() + "1000\t6\t90\r\n",
                       {"Line 15:  is not a valid Frequency"},
                       48000,
                       kHeaderRuler,
                       2}),
    [](const auto& info) { return std::string(info.param.name); });

// A value no curve can hold refuses the whole file, naming it and the line:
// unlike the format's own stops, nothing before it is placed, not even the
// rate switch or the ruler values.
class ImportOutOfRange : public FileCommands,
                         public ::testing::WithParamInterface<std::pair<const char*, const char*>> {
};

TEST_P(ImportOutOfRange, ChangesNothing) {
  const auto& [line, reason] = GetParam();
  f.state().Dirty = false;
  const std::vector<GraphPoint> before(f.graph().Slots.begin(), f.graph().Slots.end());
  const std::string path = Import(Header("44100") + "1000 6 90\r\n" + line + "\r\n");
  const std::string message = path + ": Line 16: " + reason + "; nothing was imported.";
  EXPECT_EQ(f.host.messages, std::vector<std::string>{message});
  EXPECT_EQ(imported, Outcome::Refused(message));
  EXPECT_EQ(f.state().SampleRate, 48000);
  EXPECT_EQ(RulerTexts(f), kUntouched);
  EXPECT_EQ(f.state().Connections.Count, 2);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), f.graph().Slots.begin(),
                         [](const GraphPoint& a, const GraphPoint& b) {
                           return a.Frequency == b.Frequency && a.Magnitude == b.Magnitude &&
                                  a.Phase == b.Phase;
                         }));
}

// The phase bound is one million radians, 1000000 * 180 / pi = 57295779.5130823 degrees. Levels
// are bounded at 200 dB either way, so one case lies above the range and one below it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportOutOfRange,
    ::testing::Values(std::pair{"2000 6000 0", "the level 6000 dB is outside -200 to 200 dB"},
                      std::pair{"2000 -250 0", "the level -250 dB is outside -200 to 200 dB"},
                      std::pair{"2000 0 1e300",
                                "the phase 1E300 degrees is outside "
                                "-57295779.5130823 to 57295779.5130823 degrees"}));

TEST_F(FileCommands, ImportIntoAFullListStillUpdatesAndCountsWhatWasNotPlaced) {
  ConnectionList& list = f.state().Connections;
  // Fills the list to its limit with points 10 Hz apart, the last at about 3206 Hz. That spacing
  // lets an imported frequency be within 1 Hz of one point at most, and 5000, 6000 and 7000 match
  // none.
  list.Count = kMaxConnections;
  for (int i = 1; i <= kMaxConnections; ++i)
    list[i] = {16.11328125 + 10.0 * (i - 1), 1, 0};
  // The update stands after two points that find no room and before a third, which shows that a
  // full list does not end the import. The three are reported together in one message.
  Import(Header() + "5000 1 1\r\n6000 1 1\r\n56.5 6 0\r\n7000 1 1\r\n");
  EXPECT_EQ(f.host.messages, std::vector<std::string>{
                                 "3 connection points not placed: the list holds at most 320."});
  EXPECT_EQ(list.Count, kMaxConnections);
  EXPECT_NEAR(DbFromMagnitude(list[5].Magnitude), 6, 1e-12);  // 56.11 Hz, within 1 Hz
  // Current follows the point that was updated, not the later 7000 Hz line that could not be
  // placed.
  EXPECT_EQ(list.Current, 5);
}

}  // namespace
}  // namespace trimscribe
