// Any file the editor reads as a curve, for the curve tools and the overlays:
// a calibration or measurement text, a metafile or smooth response, or an
// analyzer correction (.KMC). Each comes back as points held in frequency
// order, to be laid onto the grid at whatever rate is in force.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "files/calibration_file.h"
#include "files/metafile.h"
#include "files/record_codec.h"
#include "model/interpolation.h"
#include "model/units.h"

namespace trimscribe {

enum class CurveFileKind { Text, Metafile, AnalyzerCorrection };

struct CurveFile {
  CurveFileKind Kind = CurveFileKind::Text;
  // Ascending strictly by frequency, at least one; level in dB, phase in
  // degrees as the file holds it.
  std::vector<LevelPoint> Points;
};

// The kind follows the name's extension: .MCM and .KMR are metafiles, .KMC
// an analyzer correction (any letter case), everything else text. A refusal
// gives the reason only; the caller names the file.
std::variant<CurveFile, Refusal> ParseCurveFile(std::string_view name, const Bytes& bytes,
                                                const NumberSeparators& separators);

}  // namespace trimscribe
