// Where the help document lives: installed beside the program, or in the
// source tree for a build that is run in place.
#pragma once

#include <QString>

namespace trimscribe {

QString HelpContentsPath();

}  // namespace trimscribe
