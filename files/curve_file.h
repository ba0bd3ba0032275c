// Any file the editor reads as a curve, for the curve tools and the overlays:
// a calibration or measurement text, a metafile or smooth response, or an
// analyzer correction (.KMC). Each comes back as points held in frequency
// order, to be laid onto the grid at whatever rate is in force.
#pragma once

#include <limits>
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
  // A text's points below and above the grid.
  int Below = 0, Above = 0;
};

// The kind follows the name's extension: .MCM and .KMR are metafiles, .KMC
// an analyzer correction (any letter case), everything else text. A refusal
// gives the reason only; the caller names the file. The points of a text
// are fitted to `grid` (FitToGrid): only those on it are held to a curve's
// bounds, and `Beyond` tells of the others.
std::variant<CurveFile, Refusal> ParseCurveFile(std::string_view name, const Bytes& bytes,
                                                const NumberSeparators& separators,
                                                GridRange grid = {
                                                    0, std::numeric_limits<double>::infinity()});

// Whether the name's extension is that of a binary curve file (.MCM, .KMR,
// .KMC), which ParseCurveFile reads by its records.
bool IsBinaryCurveName(std::string_view name);

}  // namespace trimscribe
