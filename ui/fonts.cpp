#include "ui/fonts.h"

#include <QFont>

namespace trimscribe {

void InstallFontSubstitutions() {
  QFont::insertSubstitution("MS Sans Serif", "Liberation Sans");
  QFont::insertSubstitution("Arial", "Liberation Sans");
}

}  // namespace trimscribe
