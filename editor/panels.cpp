// Point and connection panels, and the ruler conversion.
#include "editor/editor.h"

namespace trimscribe {

void Editor::Assign() {}
void Editor::AsPoint() {}
void Editor::Add() {}
void Editor::Remove() {}
void Editor::Edit3Change() {}
bool Editor::ReadRulerScale() {
  return false;
}
bool Editor::Check() {
  return false;
}
void Editor::AddConnection() {}
std::optional<RulerDistances> Editor::RulerFromPoint(const GraphPoint&) const {
  return std::nullopt;
}
void Editor::StepConnection(bool) {}

}  // namespace trimscribe
