// Thinning a curve on the grid into connection points: the fewest grid
// points, both ends included, between which the editor's own interpolation
// reproduces the curve within a tolerance. The result stays editable point by
// point with the connection panel.
#pragma once

#include <vector>

#include "model/editor_state.h"

namespace trimscribe {

inline constexpr double kConnectionToleranceDb = 0.1;

// `curve` holds the grid points below half the sample rate (frequency,
// magnitude, phase), as the graph does. Returns the connection points in
// ascending order, at most kMaxConnections: the first and the last grid point
// and as few between them as keep every grid point's level within
// `toleranceDb` of the curve once interpolated. Phases are 0.
std::vector<GraphPoint> FewestConnections(const std::vector<GraphPoint>& curve,
                                          double toleranceDb = kConnectionToleranceDb);

}  // namespace trimscribe
