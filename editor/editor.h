// The editor's commands: everything a menu item, button or field of the main
// window does, written once against EditorHost so that the window and the
// batch tool share it. The editor owns the editing state and the graph block.
#pragma once

#include <optional>
#include <string>

#include "chart/canvas.h"
#include "editor/editor_host.h"
#include "model/editor_state.h"
#include "model/grid.h"
#include "model/units.h"
#include "platform/memory_block.h"

namespace trimscribe {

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

  // Main window commands.
  bool ConfirmDiscard();
  void NewCommand();
  void SampleRateCommand(std::int32_t rate);
  void VerticalScalingCommand(std::int32_t rangeDb);
  // Whether the window may close; with unsaved work asks, and on No runs
  // Save as and keeps the window open.
  bool CloseQuery();

  // Chart view, cursor and readouts. PaintChart draws the grid, the curves
  // and the cursor line on a canvas of the chart's size, then writes the
  // readouts.
  void PaintChart(Canvas& canvas, int width, int height);
  void WriteReadouts();
  void ChartPressed(int x);
  void StepCursorCommand(CursorStep step);

  // Point and connection panels.
  void Assign();
  void AsPoint();
  void Add();
  void Remove();
  void Edit3Change();

  // Ruler conversion.
  bool ReadRulerScale();
  // Converts the ruler readings into the connection fields; false after a
  // message.
  bool Check();
  void AddConnection();
  std::optional<RulerDistances> RulerFromPoint(const GraphPoint& point) const;
  void StepConnection(bool up);

  // Files.
  void SaveAs();
  void Load();
  void ExportMicCorrection();
  void ImportText();

 private:
  std::string Format(double value, int significant, int decimals) const {
    return FormatGrouped(value, significant, decimals, separators_);
  }

  EditorHost& host_;
  NumberSeparators separators_;
  BlockAllocator allocate_;
  MemoryBlock block_;
  EditorState state_;
};

}  // namespace trimscribe
