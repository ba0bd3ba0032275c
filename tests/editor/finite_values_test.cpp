// No NaN or infinity reaches the curve or a file: each way one could come in
// is refused with a message naming where it was, and the exports refuse a
// curve that holds one. Also the end marker exactly at half the sample rate,
// which the loader, the writer and the grid scan must agree on.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include "files/command_error.h"
#include "files/metafile.h"
#include "model/grid.h"
#include "tests/support/fake_host.h"
#include "tests/support/temp_folder.h"

namespace trimscribe {
namespace {

using testing::EditorFixture;
using testing::ErrorOf;
using testing::ReadBytes;
using testing::SetRecord;
using testing::TempFolder;
using testing::WriteBytes;
using testing::WriteText;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool CurveIsFinite(const EditorState& state) {
  const CorrectionGraph& graph = *state.Graph;
  for (int slot = 0; slot <= EndMarker(graph, state.SampleRate) && slot < kGraphSlots; ++slot) {
    const GraphPoint& p = graph[slot];
    if (!std::isfinite(p.Frequency) || !std::isfinite(p.Magnitude) || !std::isfinite(p.Phase))
      return false;
  }
  return true;
}

// A metafile of the state after start-up at 48000 Hz with one more
// connection point (record 314 is connection point 1, 315 point 2, 316 point 3).
Bytes StartUpFile() {
  EditorFixture f;
  ConnectionList& list = f.state().Connections;
  list[3] = list[2];
  list[2] = {1000, 2.0, 0.5};
  list.Count = 3;
  return BuildMetafile(f.state(), {20, 20000, 100, 10, -10, 50});
}

struct NonFiniteCase {
  const char* name;
  // Sets up the editor and runs the command; the folder is the test's own.
  std::function<void(EditorFixture&, const TempFolder&)> run;
  const char* message;
};

class NonFinite : public ::testing::TestWithParam<NonFiniteCase> {};

TEST_P(NonFinite, IsRefusedOrNeverProduced) {
  const NonFiniteCase& c = GetParam();
  TempFolder folder;
  EditorFixture f;
  c.run(f, folder);
  ASSERT_EQ(f.host.messages.size(), 1u);
  // A message about a file may start with its path.
  EXPECT_TRUE(f.host.messages[0] == c.message ||
              f.host.messages[0].ends_with(std::string("/") + c.message))
      << f.host.messages[0];
  EXPECT_TRUE(CurveIsFinite(f.state()));
}

void LoadFile(EditorFixture& f, const TempFolder& folder, const Bytes& bytes) {
  WriteBytes(folder / "in.MCM", bytes);
  f.host.files.push_back(folder / "in.MCM");
  f.editor.Load();
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, NonFinite,
    ::testing::Values(
        NonFiniteCase{"NaNPhaseInTheCurve",
                      [](EditorFixture& f, const TempFolder& folder) {
                        Bytes bytes = StartUpFile();
                        SetRecord(bytes, 12, {GridFrequency(10, 48000), 1.0, kNaN});
                        LoadFile(f, folder, bytes);
                      },
                      "Invalid File (record 12, graph point 10: the phase nan is not a finite "
                      "number)"},
        NonFiniteCase{"ZeroMagnitudeConnectionPointThenRemove",
                      [](EditorFixture& f, const TempFolder& folder) {
                        Bytes bytes = StartUpFile();
                        SetRecord(bytes, 315, {1000, 0.0, 0.5});
                        LoadFile(f, folder, bytes);
                        f.state().Connections.Current = 2;
                        f.editor.Remove();
                      },
                      "Invalid File (record 315, connection point 2: the magnitude 0 is not "
                      "above 0)"},
        NonFiniteCase{"CalibrationPhaseOf1e308",
                      [](EditorFixture& f, const TempFolder& folder) {
                        WriteText(folder / "cal.txt", "100 0 0\n1000 0 1e308\n10000 0 0\n");
                        f.host.files.push_back(folder / "cal.txt");
                        f.editor.ImportCalibration();
                      },
                      "cal.txt: Line 2: the phase 1E308 degrees is out of range"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NonFiniteCurve, EveryExportRefusesItNamingTheGridPoint) {
  TempFolder folder;
  for (const auto command : {&Editor::ExportMicCorrection, &Editor::ExportText}) {
    EditorFixture f;
    f.graph()[20].Phase = kNaN;
    f.host.files.push_back(folder / "out");
    EXPECT_EQ(ErrorOf([&] { (f.editor.*command)(); }),
              folder / "out" +
                  ": The curve has no valid level or phase at grid point 20 (45.41015625 Hz): the "
                  "phase nan is not a finite number; nothing was written.");
    EXPECT_TRUE(folder.Names().empty());
  }
}

// A 48 kHz file read at 24 kHz ends its graph at the 48 kHz grid point of
// exactly 12000 Hz; what follows is read as its tail. Saved at 24 kHz and
// loaded again, the same slot must end the graph, or the ruler values and
// connection points would shift by a record.
TEST(EndMarkerAtHalfTheRate, SurvivesASaveAndALoad) {
  TempFolder folder;
  {
    EditorFixture f;
    // An end marker with a level, as interpolation at the top leaves it; the
    // 24 kHz reading takes it as a connection point.
    f.graph()[309].Magnitude = 1.0;
    for (std::size_t i = 0; i < kRulerFieldOrder.size(); ++i)
      f.host[kRulerFieldOrder[i]] = std::to_string(i + 1);
    f.host.files.push_back(folder / "48k.MCM");
    f.editor.SaveAs();
  }
  EditorFixture f;
  f.editor.SampleRateCommand(24000);
  const auto loadAt24k = [&](const std::string& name) {
    // Unsaved work, so the rate switch asks; No keeps 24 kHz.
    f.state().Dirty = true;
    f.host.answers = {true, false};
    f.host.files.push_back(folder / name);
    f.editor.Load();
    ASSERT_TRUE(f.host.messages.empty());
    ASSERT_EQ(f.state().SampleRate, 24000);
  };
  loadAt24k("48k.MCM");
  const int end = EndMarker(f.graph(), 24000);
  ASSERT_EQ(f.graph()[end].Frequency, 12000.0);
  std::vector<std::string> ruler;
  for (const Field field : kRulerFieldOrder)
    ruler.push_back(f.host[field]);
  const ConnectionList list = f.state().Connections;
  ASSERT_GT(list.Count, 2);

  f.host.files.push_back(folder / "24k.MCM");
  f.editor.SaveAs();
  EXPECT_EQ(ReadBytes(folder / "24k.MCM").size(),
            kRecordSize * static_cast<std::size_t>(2 + end + 1 + 2 + list.Count));

  for (const Field field : kRulerFieldOrder)
    f.host[field] = "0";
  f.state().Connections.Count = 0;
  loadAt24k("24k.MCM");
  EXPECT_EQ(EndMarker(f.graph(), 24000), end);
  for (std::size_t i = 0; i < kRulerFieldOrder.size(); ++i)
    EXPECT_EQ(f.host[kRulerFieldOrder[i]], ruler[i]) << i;
  ASSERT_EQ(f.state().Connections.Count, list.Count);
  for (int k = 1; k <= list.Count; ++k)
    EXPECT_EQ(f.state().Connections[k], list[k]) << k;
}

}  // namespace
}  // namespace trimscribe
