#include "ui/fonts.h"

#include <QFont>

namespace trimscribe {

void InstallFontSubstitutions() {
  QFont::insertSubstitution("MS Sans Serif", "Liberation Sans");
  QFont::insertSubstitution("Arial", "Liberation Sans");
  // The readout line's face: no metric twin is free, DejaVu Sans comes
  // closest in width and letter height, so the line fits its 37 pixels.
  QFont::insertSubstitution("Verdana", "DejaVu Sans");
}

}  // namespace trimscribe
