#include "render/fonts.h"

#include <QFont>

#include "render/chart_image.h"

namespace trimscribe {

void InstallFontSubstitutions() {
  SubstituteChartFonts();
  QFont::insertSubstitution("MS Sans Serif", "Liberation Sans");
  // The readout line's face: no metric twin is free, DejaVu Sans comes
  // closest in width and letter height, so the line fits its 37 pixels.
  QFont::insertSubstitution("Verdana", "DejaVu Sans");
}

}  // namespace trimscribe
