// Undo and redo as whole snapshots of what the editing commands change: the
// graph, the connection list, the sample rate and the six ruler field texts,
// with the dirty flag and the cursor that go with them. A snapshot is about
// 16 KB, so a deep history costs a few megabytes and no command needs an
// inverse of its own.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "model/editor_state.h"

namespace trimscribe {

struct EditSnapshot {
  CorrectionGraph Graph{};
  ConnectionList Connections;
  std::int32_t SampleRate = 0;
  std::array<std::string, 6> RulerTexts;
  std::optional<MicSensitivity> Sensitivity;
  bool Dirty = false;
  int Cursor = 0;

  // Whether the graph and list bytes, the rate, the ruler texts and the
  // sensitivity are the same. The dirty flag and the cursor follow a change but are none.
  bool SameContent(const EditSnapshot& other) const;
};

class UndoHistory {
 public:
  // Steps kept; the oldest is dropped beyond this.
  static constexpr std::size_t kDepth = 200;

  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }

  // A command changed the state: `before` is what undo returns to. Anything
  // that could have been redone is gone.
  void Record(EditSnapshot before);
  // Swap the current state for the one before the last step (or after the
  // last undone one). Only when CanUndo() (CanRedo()).
  EditSnapshot Undo(EditSnapshot current);
  EditSnapshot Redo(EditSnapshot current);
  void Clear();
  // The work was saved or another file was loaded: every other state in the
  // history now differs from the file named, so going back to it must count
  // as unsaved work.
  void MarkAllDirty();

 private:
  std::deque<EditSnapshot> undo_;
  std::deque<EditSnapshot> redo_;
};

}  // namespace trimscribe
