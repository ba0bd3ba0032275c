// The Edit menu: invert, undo and redo, and the step recorder every changing
// command holds while it runs.
#include <utility>

#include "editor/editor.h"
#include "model/grid.h"

namespace trimscribe {

Editor::UndoStep::UndoStep(Editor& editor) : editor_(editor) {
  if (editor_.stepDepth_++ == 0 && editor_.ready()) {
    before_ = editor_.Capture();
    editor_.fileReplaced_ = false;
  }
}

// Also runs when the command ends in a failure: whatever it changed before
// failing can be undone like any other step.
Editor::UndoStep::~UndoStep() {
  if (--editor_.stepDepth_ != 0 || !before_ || !editor_.ready())
    return;
  if (!before_->SameContent(editor_.Capture()))
    editor_.history_.Record(std::move(*before_));
  if (editor_.fileReplaced_)
    editor_.history_.MarkAllDirty();
  editor_.ReportUndoState();
}

EditSnapshot Editor::Capture() const {
  EditSnapshot snapshot;
  snapshot.Graph = *state_.Graph;
  snapshot.Connections = state_.Connections;
  snapshot.SampleRate = state_.SampleRate;
  for (std::size_t i = 0; i < kRulerFieldOrder.size(); ++i)
    snapshot.RulerTexts[i] = host_.Text(kRulerFieldOrder[i]);
  snapshot.Sensitivity = state_.Sensitivity;
  snapshot.Dirty = state_.Dirty;
  snapshot.Cursor = state_.Cursor;
  return snapshot;
}

void Editor::Restore(const EditSnapshot& snapshot) {
  const bool rateChanged = snapshot.SampleRate != state_.SampleRate;
  *state_.Graph = snapshot.Graph;
  state_.Connections = snapshot.Connections;
  state_.SampleRate = snapshot.SampleRate;
  state_.Sensitivity = snapshot.Sensitivity;
  state_.Dirty = snapshot.Dirty;
  state_.Cursor = snapshot.Cursor;
  for (std::size_t i = 0; i < kRulerFieldOrder.size(); ++i)
    host_.SetText(kRulerFieldOrder[i], snapshot.RulerTexts[i]);
  // The rate mark and the status bar follow the rate, as the rate command
  // leaves them.
  host_.SetRateMark(state_.SampleRate);
  host_.SetStatusPanel(StatusPanel::SampleRate, RateStatusText(state_.SampleRate));
  if (rateChanged)
    host_.ResizeChart();
  host_.RepaintChart();
  Edit3Change();
}

void Editor::ReportUndoState() {
  host_.SetUndoState(history_.CanUndo(), history_.CanRedo());
}

Outcome Editor::Undo() {
  if (!ready() || !history_.CanUndo())
    return Outcome::Cancelled();
  Restore(history_.Undo(Capture()));
  ReportUndoState();
  return Outcome::Done();
}

Outcome Editor::Redo() {
  if (!ready() || !history_.CanRedo())
    return Outcome::Cancelled();
  Restore(history_.Redo(Capture()));
  ReportUndoState();
  return Outcome::Done();
}

Outcome Editor::InvertCurve() {
  if (!ready())
    return Outcome::Cancelled();
  UndoStep step(*this);
  // Negating the level is taking the reciprocal of the magnitude. A point
  // without a level (a magnitude of 0 or below, only from a file) keeps its
  // magnitude. "0.0 -" keeps a zero phase from turning into a negative zero.
  bool changed = false;
  const auto invert = [&changed](GraphPoint& point) {
    const GraphPoint before = point;
    if (point.Magnitude > 0)
      point.Magnitude = static_cast<double>(1.0L / point.Magnitude);
    point.Phase = 0.0 - point.Phase;
    changed = changed || !(point == before);
  };
  CorrectionGraph& graph = *state_.Graph;
  const int end = EndMarker(graph, state_.SampleRate);
  for (int slot = 0; slot < end; ++slot)
    invert(graph[slot]);
  ConnectionList& list = state_.Connections;
  for (int index = 1; index <= list.Count; ++index)
    invert(list[index]);
  if (changed)
    state_.Dirty = true;
  host_.RepaintChart();
  return Outcome::Done();
}

}  // namespace trimscribe
