// The editor's commands: everything a menu item, button or field of the main
// window does, written once against EditorHost so that the window and the
// batch tool share it. The editor owns the editing state and the graph block.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "chart/area_canvas.h"
#include "chart/canvas.h"
#include "chart/response_curve.h"
#include "editor/editor_host.h"
#include "editor/outcome.h"
#include "editor/undo_history.h"
#include "files/calibration_file.h"
#include "files/refusal.h"
#include "model/curve_tools.h"
#include "model/editor_state.h"
#include "model/grid.h"
#include "model/interpolation.h"
#include "model/units.h"
#include "platform/memory_block.h"

namespace trimscribe {

// The ruler fields in the order of the metafile and of the text files: "Min FQ
// (Hz)", "Max FQ (Hz)", the frequency pair's "Delta (mm)", "Max Amp (dB)",
// "Min Amp (dB)", the level pair's "Delta (mm)".
inline constexpr std::array<Field, 6> kRulerFieldOrder = {
    Field::Edit10, Field::Edit9, Field::Edit13, Field::Edit11, Field::Edit12, Field::Edit14};

// The calibration import's question, asked over the curve as read once its
// summary has been shown; Yes negates the file's level and phase, and Enter
// answers No.
inline constexpr const char* kCalibrationCaption = "Import Calibration File";
inline constexpr const char* kInvertQuestion =
    "Invert (file holds the correction, not the response)?\n"
    "A vendor file usually holds the microphone's response: the analyzer subtracts it. "
    "Invert only a file that says it holds the correction.";
// The question as asked about one file: "PATH: Invert (...)?...".
std::string InvertQuestion(const std::string& path);

// Asked at the end of the summary of an import or a trace that gives levels
// only; Yes replaces the phase by the minimum phase of the levels.
inline constexpr const char* kMinimumPhaseQuestion =
    "The file gives no phase. Use the minimum phase of its levels?";
inline constexpr const char* kTraceCaption = "Apply Trace";

// Levels beyond this at 1 kHz look absolute (dB SPL) rather than a deviation.
inline constexpr double kAbsoluteLevelDb = 20;

// How the calibration import treats the file's levels.
struct CalibrationImport {
  // Normalise to 0 dB at this frequency, without asking.
  std::optional<double> NormaliseAt;
  // Otherwise, when the levels look absolute: ask whether to normalise at
  // 1 kHz (the window), or leave them as read and say so (the batch tool).
  bool AskToNormalise = true;
};

// The question the import asks for absolute levels, given the level at 1 kHz
// as shown.
std::string NormaliseQuestion(const std::string& level);
// The question Add Overlay asks for an overlay whose levels look absolute.
inline constexpr const char* kOverlayCaption = "Add Overlay";
std::string OverlayNormaliseQuestion(const std::string& level);

// What is missing from a Derive choice: the first of its three files left
// empty, as the message that asks for it and the field it is about (0
// reference measurement, 1 test measurement, 2 reference calibration).
struct DeriveFieldProblem {
  std::string Message;
  int Index = 0;
};
std::optional<DeriveFieldProblem> CheckDeriveFields(const DeriveChoice& choice);

// Ruler distances of one point, in mm.
struct RulerDistances {
  double Frequency = 0;
  double Level = 0;
  double Phase = 0;
};

// How the graph block is obtained; replaceable so a refusal can be tested.
using BlockAllocator = bool (*)(std::size_t size, MemoryBlock& block, std::string& message);

class Editor {
 public:
  Editor(EditorHost& host, NumberSeparators separators, BlockAllocator allocate = &AllocateBlock);
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;
  ~Editor();

  EditorState& state() { return state_; }
  const EditorState& state() const { return state_; }
  const NumberSeparators& separators() const { return separators_; }
  // False when the graph block could not be allocated: commands then do
  // nothing.
  bool ready() const { return static_cast<bool>(block_); }

  // Window creation: range, colours, graph block, cursor, then the 48 kHz
  // rate command. Shows the allocation message and returns false when the
  // block is refused.
  bool Create(const DisplayColors& colors);
  // Window destruction: returns the graph block, showing a failure.
  void Destroy();

  // Every command the user starts reports its outcome: done, refused with the
  // message it showed, or cancelled (a question answered No, a dialog
  // cancelled, nothing to act on, or no graph block).

  // Main window commands.
  bool ConfirmDiscard();
  Outcome NewCommand();
  Outcome SampleRateCommand(std::int32_t rate);
  void VerticalScalingCommand(std::int32_t rangeDb);
  // Whether the window may close; with unsaved work asks, and on No runs
  // Save as and keeps the window open.
  bool CloseQuery();

  // Chart view, cursor and readouts. PaintChart draws the grid, the curves
  // and the cursor line on a canvas of the chart's size, then writes the
  // readouts.
  void PaintChart(Canvas& canvas, int width, int height);
  // The chart as it stands without the cursor line: grid, curve (or the
  // difference view), overlays and legend. Stores the scales it drew with in
  // `scales`.
  void DrawChart(Canvas& canvas, int width, int height, ChartScales& scales);
  // The chart as an exported picture of that size: in the screen style the
  // window's chart (the same pixels at the chart's size), in the print style
  // a light chart with labelled axes; curves at their real positions.
  void DrawChartPicture(Canvas& canvas, int width, int height, const ChartImageOptions& options);
  void WriteReadouts();
  void ChartPressed(int x);
  void StepCursorCommand(CursorStep step);

  // Point and connection panels.
  Outcome Assign();
  Outcome AsPoint();
  Outcome Add();
  Outcome Remove();
  void Edit3Change();

  // Ruler conversion.
  Outcome ReadRulerScale();
  // Converts the ruler readings into the connection fields.
  Outcome Check();
  Outcome AddConnection();
  std::optional<RulerDistances> RulerFromPoint(const GraphPoint& point) const;
  void StepConnection(bool up);

  // Files.
  Outcome SaveAs();
  Outcome Load();
  Outcome ExportMicCorrection();
  // Refused when the text stops the import or not every point was placed,
  // also after the steps before the stop have been applied.
  Outcome ImportText();
  // Reads a vendor or measurement-tool calibration file onto the grid at the
  // rate in force; done with the summary it showed once the curve is replaced.
  // The window's import asks about absolute levels.
  Outcome ImportCalibration() { return ImportCalibration(CalibrationImport{}); }
  Outcome ImportCalibration(const CalibrationImport& options);
  // The reader of a calibration table printed in a PDF document (a
  // certificate): the window and the batch tool pass it in, as they read
  // documents; the editor reads text. It returns the table's points and
  // puts a sentence for the summary in `note` (where the table was, how the
  // page's chart compares), or throws DigitizeError with its refusal.
  using DocumentTableReader =
      std::function<CalibrationFile(const std::string& path, std::string* note)>;
  void SetDocumentTableReader(DocumentTableReader reader) {
    documentTableReader_ = std::move(reader);
  }
  Outcome ExportText();
  // Replaces the curve by a trace read off a chart image (ascending or not):
  // on the grid at the rate in force, straight lines over ln f between the
  // traced points, their end values held beyond them, phase 0; the
  // connection list becomes the fewest grid points that reproduce it within
  // 0.1 dB. Refuses a trace too short to place; asks about unsaved work; one
  // undo step; done with the summary it showed.
  // With `withPhase` the points' phases (degrees, unwrapped) are the
  // curve's, in place of asking about the minimum phase.
  Outcome ApplyTrace(const std::vector<LevelPoint>& trace, bool withPhase = false);

  // File > "Export Chart Image...": PNG or SVG by the name's extension.
  Outcome ExportChartImage();

  // Edit menu. Every command that changes the graph, the connection list, the
  // rate or the ruler fields is one step that Undo takes back and Redo does
  // again.
  Outcome InvertCurve();
  Outcome Undo();
  Outcome Redo();
  // Curve tools, each one undo step. Derive replaces the curve with
  // test - reference + calibration read from three curve files, done with the
  // summary it showed.
  Outcome Derive();
  Outcome Smooth();
  Outcome Normalise();
  // Replaces the curve's phase by the minimum phase of its level; the
  // connection points take the new phase at their frequencies.
  Outcome MinimumPhase();

  // View menu: curves drawn over the chart for comparison only; never saved,
  // exported or undone.
  Outcome AddOverlay();
  // A curve read elsewhere (another curve of a digitized chart) shown as an
  // overlay under a name; levels as given.
  Outcome AddTraceOverlay(const std::string& name, std::vector<LevelPoint> points);
  void RemoveOverlays();
  void ShowDifference(bool on);
  std::size_t overlayCount() const { return overlays_.size(); }
  bool showingDifference() const { return showDifference_ && !overlays_.empty(); }
  bool CanUndo() const { return history_.CanUndo(); }
  bool CanRedo() const { return history_.CanRedo(); }

 private:
  // Held for the length of a command: records one undo step when the command
  // changed something. Commands run inside another command (a load choosing
  // the rate) are part of the outer step.
  class UndoStep {
   public:
    explicit UndoStep(Editor& editor);
    UndoStep(const UndoStep&) = delete;
    UndoStep& operator=(const UndoStep&) = delete;
    ~UndoStep();

   private:
    Editor& editor_;
    std::optional<EditSnapshot> before_;
  };

  // The chart's right edge: half the rate, in whole hertz.
  double ChartHighest() const { return static_cast<double>(state_.SampleRate / 2); }

  EditSnapshot Capture() const;
  void Restore(const EditSnapshot& snapshot);
  void ReportUndoState();
  std::string RateStatusText(std::int32_t rate) const;
  // Shows the message (and puts the focus on the field it is about).
  Outcome Refuse(const std::string& message);
  Outcome Refuse(const std::string& message, Field field);

  std::string Format(double value, int significant, int decimals) const {
    return FormatGrouped(value, significant, decimals, separators_);
  }
  // The formats a point's values are shown in, also used for the ruler
  // distances that stand for them.
  std::string FrequencyText(double hz) const { return Format(hz, 5, 1); }
  std::string LevelText(double db) const { return Format(db, 3, 2); }
  std::string PhaseText(double degrees) const { return Format(degrees, 3, 0); }
  // A stored point's level and phase; no level for a magnitude of 0 or below
  // (only from a file) rather than a made-up number.
  std::string PointLevelText(const GraphPoint& point) const;
  std::string PointPhaseText(const GraphPoint& point) const;
  // Writes a point into the connection fields (Edit3, Edit4, Edit5).
  void ShowInConnectionFields(const GraphPoint& point);

  struct Overlay {
    std::string Name;
    std::vector<LevelPoint> Points;
    // What was taken off the file's levels to show them at 0 dB at 1 kHz;
    // 0 for levels shown as read.
    double Shift = 0;
    // The points laid on the grid of GridRate; laid again after a rate
    // change.
    std::int32_t GridRate = 0;
    CorrectionGraph Grid{};
  };

  // What DrawPlot draws with besides the state: the window's colours and
  // pixel vertices unless told otherwise.
  struct PlotLook {
    const DisplayColors* Colors = nullptr;
    const std::array<std::uint32_t, 6>* OverlayColors = nullptr;
    bool RealPositions = false;
    // The area the plot is drawn on, whose texts come back for the legend.
    AreaCanvas* Area = nullptr;
    // The print grid in place of the window's, and a legend that names the
    // curve's level and phase as well as the overlays.
    bool Print = false;
  };
  void DrawPlot(Canvas& canvas, int width, int height, ChartScales& scales, const PlotLook& look);

  // Reads a curve file for the curve tools; a refusal names the file.
  std::variant<std::vector<LevelPoint>, Refusal> ReadCurveInput(const std::string& path);
  const CorrectionGraph& OverlayGrid(Overlay& overlay);
  // The difference view's point at a slot: level as the ratio of the curve's
  // magnitude to the first overlay's, phase as the wrapped difference.
  GraphPoint DifferenceAt(int slot);
  // Why the curve tools cannot run on the curve: a slot below half the rate
  // without a level or phase.
  std::optional<Refusal> MissingLevel() const;
  // Where a curve a command has made (in Hz, dB and degrees, ascending)
  // leaves a curve's bounds, as "at 20.0 Hz: the level -6,020.6 dB is outside
  // -200 to 200 dB"; nothing when it stays inside.
  std::optional<std::string> OutOfRange(std::span<const LevelPoint> curve) const;
  // The same for points on the grid (any order), levels from magnitudes.
  std::optional<std::string> OutOfRange(std::span<const GraphPoint> points) const;
  std::variant<double, Refusal> ReadFrequencyText(const std::string& text) const;
  // A frequency to normalise at, read from text: above 0 Hz and within the
  // grid's points below half the rate in force, so the level there is the
  // curve's own rather than its end value held beyond it.
  std::variant<double, Refusal> ReadNormaliseFrequency(const std::string& text) const;
  // Puts a curve on the grid in place of the current one: fresh grid, the
  // given connection points (ascending, at most the list's size), the first
  // current; or the two end points with the curve's values.
  void ReplaceCurve(const std::vector<GraphPoint>& curve, std::span<const GraphPoint> connections);
  void ReplaceCurve(const std::vector<GraphPoint>& curve);
  // After a command changed the curve: dirty, repaint, and the end-point rule
  // for the connection fields.
  void CurveChanged();
  // The point of a curve on the grid at the grid frequency nearest to f; the
  // last point above the grid.
  const GraphPoint& PointOnCurve(std::span<const GraphPoint> curve, double f) const;
  // The minimum phase in place of the curve's phase, for the grid points and
  // the connection points; then CurveChanged. The levels must be valid.
  void TakeMinimumPhase();
  // Shows a summary, or asks the minimum-phase question at its end when the
  // curve came without phase; true for Yes.
  bool ShowSummary(const char* caption, const std::string& summary, bool withoutPhase);

  EditorHost& host_;
  NumberSeparators separators_;
  BlockAllocator allocate_;
  MemoryBlock block_;
  EditorState state_;
  UndoHistory history_;
  int stepDepth_ = 0;
  // Set by a command that names another file as the work's own: every state
  // in the history then differs from that file.
  bool fileReplaced_ = false;

  std::vector<Overlay> overlays_;
  bool showDifference_ = false;
  DeriveChoice lastDerive_;
  int lastSmoothing_ = 3;
  std::string lastNormaliseText_ = NormaliseFrequencyText();
  ChartImageOptions lastImage_;
  // What the chart's curves last drew, kept from one repaint to the next.
  VertexMemo vertexMemo_;
  DocumentTableReader documentTableReader_;
};

}  // namespace trimscribe
