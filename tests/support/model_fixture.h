// An editor state over a zero-filled graph, as the window has it after
// allocating the block, optionally switched to a rate.
#pragma once

#include <memory>

#include "model/editor_state.h"
#include "model/grid.h"

namespace trimscribe::testing {

struct ModelFixture {
  explicit ModelFixture(std::int32_t rate = 0) {
    state.Graph = graph.get();
    state.Cursor = kStartCursorSlot;
    if (rate != 0)
      SetSampleRate(state, rate);
  }

  std::unique_ptr<CorrectionGraph> graph = std::make_unique<CorrectionGraph>();
  EditorState state;
};

}  // namespace trimscribe::testing
