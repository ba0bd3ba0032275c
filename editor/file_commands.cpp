// Save as, Load, the analyzer export and the connection text import.
#include "editor/editor.h"

namespace trimscribe {

void Editor::SaveAs() {}
void Editor::Load() {}
void Editor::ExportMicCorrection() {}
void Editor::ImportText() {}

}  // namespace trimscribe
