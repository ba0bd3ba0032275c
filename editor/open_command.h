// Which command opens a file named from outside the editor (the command line,
// the file manager, a drop on the window, Recent Files): the one a user would
// have chosen for it from the File menu.
#pragma once

#include <string>

namespace trimscribe {

enum class OpenCommand {
  Load,               // a metafile or a smooth response
  ImportText,         // connection text
  ImportCalibration,  // anything else
};

// By the name's suffix in any letter case: .MCM and .KMR are loaded and .KCD
// imported as connection text. A .TXT may be either a connection text or a
// calibration file: it is connection text when its first line that starts
// with a digit holds nothing but the sample rate.
OpenCommand CommandForFile(const std::string& path);

}  // namespace trimscribe
