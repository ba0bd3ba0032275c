// Window-level commands: creation, New, sample rate, vertical scaling, the
// unsaved-work questions, the readouts and the cursor commands.
#include "editor/editor.h"

#include "chart/chart_grid.h"
#include "chart/cursor_line.h"
#include "chart/response_curve.h"
#include "model/axis.h"

#include <cmath>
#include <utility>

namespace trimscribe {

Editor::Editor(EditorHost& host, NumberSeparators separators, BlockAllocator allocate)
    : host_(host), separators_(std::move(separators)), allocate_(allocate) {}

Editor::~Editor() = default;

// The order is fixed: the block first, then the graph pointer and the cursor, and then the sample
// rate command, which gives up while ready() is false. It returns false, with the reason shown,
// when the block cannot be had.
bool Editor::Create(const DisplayColors& colors) {
  state_.VerticalRangeDb = kStartVerticalRange;
  state_.GridStepDb = 1;
  state_.Colors = colors;
  std::string message;
  if (!allocate_(sizeof(CorrectionGraph), block_, message)) {
    host_.ShowMessage(message);
    return false;
  }
  // The block is zero-filled; the graph is plain data living in it.
  state_.Graph = static_cast<CorrectionGraph*>(block_.data());
  state_.Cursor = kStartCursorSlot;
  SampleRateCommand(kStartSampleRate);
  state_.FileName.clear();
  // Building the first grid is no step the user could take back.
  history_.Clear();
  // Tells the host about the emptied history, so that undo and redo are not offered for the first
  // grid.
  ReportUndoState();
  return true;
}

// The pointer is dropped before its block is released, so that nothing can reach the graph through
// it afterwards.
void Editor::Destroy() {
  state_.Graph = nullptr;
  state_.GraphReady = false;
  std::string message;
  if (!ReleaseBlock(block_, message))
    host_.ShowMessage(message);
}

// True means go ahead: either nothing is unsaved or the user agreed. The Dirty mark is left for
// the caller to deal with.
bool Editor::ConfirmDiscard() {
  if (!state_.Dirty)
    return true;
  return host_.Ask("Current Work not saved", "Current informations will be deletet. Continue?");
}

// Shows the message and hands it back as the outcome, so that a command can refuse in a single
// return statement.
Outcome Editor::Refuse(const std::string& message) {
  host_.ShowMessage(message);
  return Outcome::Refused(message);
}

// The focus moves to the field at fault once the message has been shown.
Outcome Editor::Refuse(const std::string& message, Field field) {
  host_.ShowMessage(message);
  host_.Focus(field);
  return Outcome::Refused(message);
}

Outcome Editor::NewCommand() {
  if (!ready() || !ConfirmDiscard())
    return Outcome::Cancelled();
  UndoStep step(*this);
  NewGraph(state_);
  host_.RepaintChart();
  return Outcome::Done();
}

// Asks before dropping unsaved work, since it clears the Dirty mark.
Outcome Editor::SampleRateCommand(std::int32_t rate) {
  if (!ready() || !ConfirmDiscard())
    return Outcome::Cancelled();
  UndoStep step(*this);
  // Cleared after the step has captured the old value, so that undo brings the unsaved mark back
  // too.
  state_.Dirty = false;
  host_.SetRateMark(rate);
  // Read before SetSampleRate stores the new rate, for the comparison below.
  const std::int32_t oldRate = state_.SampleRate;
  host_.SetStatusPanel(StatusPanel::SampleRate, RateStatusText(rate));
  SetSampleRate(state_, rate);
  if (rate != oldRate) {
    host_.ResizeChart();
    host_.RepaintChart();
  }
  return Outcome::Done();
}

std::string Editor::RateStatusText(std::int32_t rate) const {
  // Dividing by 1000.0 keeps the fraction: 44100 gives 44.1, where integer division would give 44.
  return "SR: " + Format(rate / 1000.0, 3, 1) + "k Samples";
}

// A matter of display only: the range is not part of an EditSnapshot, so no undo step is held.
void Editor::VerticalScalingCommand(std::int32_t rangeDb) {
  host_.SetScalingMark(rangeDb);
  state_.VerticalRangeDb = rangeDb;
  // About five grid steps cover the range, in whole dB: 20 gives 4, 12 gives 2.4 and so 2, and 5
  // or less gives 1.
  state_.GridStepDb = rangeDb <= 5 ? 1 : static_cast<std::int32_t>(std::nearbyint(rangeDb / 5.0));
  host_.RepaintChart();
}

// True lets the window close. After SaveAs the answer is false whatever came of it, so the window
// stays open until closing is asked for again.
bool Editor::CloseQuery() {
  if (!state_.Dirty)
    return true;
  if (host_.Ask("Current Work not saved.", "Exit without saving"))
    return true;
  SaveAs();
  return false;
}

// Before the graph exists only the background is painted.
void Editor::PaintChart(Canvas& canvas, int width, int height) {
  const DisplayColors& colors = state_.Colors;
  if (!ready()) {
    canvas.SetBrushColor(colors[kBackgroundColor]);
    canvas.FillRect(0, 0, width, height);
    return;
  }
  DrawChart(canvas, width, height, state_.Scales);
  if (!state_.GraphReady)
    return;
  const CorrectionGraph& graph = *state_.Graph;

  // A cursor point with no place on the axis (only from a file) gets no line.
  if (const auto axis = FrequencyAxis::Spanning(graph[0].Frequency, ChartHighest(), width))
    DrawCursorLine(canvas, height, graph[state_.Cursor].Frequency, *axis, colors[kCursorColor]);
  // The readouts are rewritten at the end of the paint, so a command that moves the cursor only
  // has to ask for a repaint.
  WriteReadouts();
}

void Editor::WriteReadouts() {
  if (!ready() || !state_.GraphReady)
    return;
  const GraphPoint& point = (*state_.Graph)[state_.Cursor];
  const std::string frequency = FrequencyText(point.Frequency) + "Hz";
  const std::string cursorLevel = PointLevelText(point);
  const std::string cursorPhase = PointPhaseText(point);
  host_.SetText(Field::Fq, frequency);
  host_.SetText(Field::Edit1, cursorLevel);
  host_.SetText(Field::Edit2, cursorPhase);
  // From the end marker on there is no difference to show, so the line falls back to the curve's
  // own values.
  if (showingDifference() && state_.Cursor < EndMarker(*state_.Graph, state_.SampleRate)) {
    // The chart shows the difference, so the line under it does too; the
    // Edit Values fields keep the curve's own values for editing.
    const GraphPoint difference = DifferenceAt(state_.Cursor);
    host_.SetReadoutLine(frequency + "  \u0394 " + PointLevelText(difference) + "dB  \u0394 " +
                         PointPhaseText(difference) + "\u00B0  (curve - " + overlays_.front().Name +
                         ")");
  } else {
    host_.SetReadoutLine(frequency + "  " + cursorLevel + "dB  " + cursorPhase + "\u00B0");
  }

  const ConnectionList& list = state_.Connections;
  // With no current connection point the three fields keep what they hold. One past the end of the
  // list, such as 4 of 3, empties them.
  if (list.Current <= 0)
    return;
  if (list.Current > list.Count) {
    for (Field field : {Field::Edit3, Field::Edit4, Field::Edit5})
      host_.SetText(field, "");
    return;
  }
  ShowInConnectionFields(list[list.Current]);
}

// A magnitude of 0 or below has no logarithm, so the text is empty instead of a number.
std::string Editor::PointLevelText(const GraphPoint& point) const {
  return point.Magnitude > 0 ? LevelText(DbFromMagnitude(point.Magnitude)) : std::string();
}

std::string Editor::PointPhaseText(const GraphPoint& point) const {
  return PhaseText(DegreesFromRadians(point.Phase));
}

void Editor::ShowInConnectionFields(const GraphPoint& point) {
  host_.SetText(Field::Edit3, FrequencyText(point.Frequency));
  host_.SetText(Field::Edit4, PointLevelText(point));
  host_.SetText(Field::Edit5, PointPhaseText(point));
}

// The pixel becomes a frequency and the cursor moves to it. The repaint then draws the line and
// updates the readouts.
void Editor::ChartPressed(int x) {
  if (!ready())
    return;
  MoveCursorTo(state_, FrequencyAtX(state_, x));
  host_.RepaintChart();
}

void Editor::StepCursorCommand(CursorStep step) {
  if (!ready())
    return;
  StepCursor(state_, step);
  host_.RepaintChart();
}

}  // namespace trimscribe
