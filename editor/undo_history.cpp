// Undo history.
#include "editor/undo_history.h"

#include <cstring>
#include <utility>

namespace trimscribe {

namespace {

// Both are packed doubles and 32-bit counts, without padding to compare.
static_assert(sizeof(CorrectionGraph) == kGraphSlots * sizeof(GraphPoint));
static_assert(sizeof(ConnectionList) ==
              kMaxConnections * sizeof(GraphPoint) + 2 * sizeof(std::int32_t));

template <typename T>
bool SameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

void Push(std::deque<EditSnapshot>& stack, EditSnapshot snapshot) {
  stack.push_back(std::move(snapshot));
  if (stack.size() > UndoHistory::kDepth)
    stack.pop_front();
}

EditSnapshot Pop(std::deque<EditSnapshot>& stack) {
  EditSnapshot top = std::move(stack.back());
  stack.pop_back();
  return top;
}

}  // namespace

bool EditSnapshot::SameContent(const EditSnapshot& other) const {
  // Bytes, not values: a NaN from a file or a negative zero is a change too,
  // and undo must give back exactly what was there.
  return SampleRate == other.SampleRate && RulerTexts == other.RulerTexts &&
         Sensitivity == other.Sensitivity && SameBytes(Graph, other.Graph) &&
         SameBytes(Connections, other.Connections);
}

void UndoHistory::Record(EditSnapshot before) {
  Push(undo_, std::move(before));
  redo_.clear();
}

EditSnapshot UndoHistory::Undo(EditSnapshot current) {
  Push(redo_, std::move(current));
  return Pop(undo_);
}

EditSnapshot UndoHistory::Redo(EditSnapshot current) {
  Push(undo_, std::move(current));
  return Pop(redo_);
}

void UndoHistory::Clear() {
  undo_.clear();
  redo_.clear();
}

void UndoHistory::MarkAllDirty() {
  for (auto* stack : {&undo_, &redo_}) {
    for (EditSnapshot& snapshot : *stack)
      snapshot.Dirty = true;
  }
}

}  // namespace trimscribe
