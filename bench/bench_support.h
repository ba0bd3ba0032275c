// Editors set up for the benchmarks: the state after start-up, optionally
// with the list filled to its 320 points and the curve interpolated through
// them, as a user's finished correction would be.
#pragma once

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "model/connections.h"
#include "model/units.h"
#include "tests/support/fake_host.h"

namespace trimscribe::bench {

// Frequencies of `interior` points strictly between the two end points,
// spread evenly over ln f and at least 1.5 Hz apart, so each one inserts.
inline double InteriorFrequency(int k, int interior) {
  const double low = 16.11328125;
  const double high = 23625;
  const double even = low * std::pow(high / low, (k + 1.0) / (interior + 1.0));
  return std::max(even, low + 1.5 * (k + 1));
}

// How the curve runs through the connection points.
enum class CurveShape {
  // A microphone's correction as measured: a smooth trend with a little
  // measurement ripple from point to point.
  Measured,
  // Level and phase swinging across the whole chart from point to point:
  // the most the painters can ever be asked to draw.
  Zigzag,
};

inline double LevelAt(int k, CurveShape shape = CurveShape::Measured) {
  if (shape == CurveShape::Zigzag)
    return 12 * std::sin(k * 1.7);
  return 2.5 * std::sin(k * 0.02) + 0.3 * std::sin(k * 1.7);
}
inline double PhaseAt(int k, CurveShape shape = CurveShape::Measured) {
  if (shape == CurveShape::Zigzag)
    return 150 * std::cos(k * 0.9);
  return 30 * std::cos(k * 0.015) + 2 * std::cos(k * 0.9);
}

// Places connection points until the list holds `count` points, each
// interpolated as ADD would.
inline void FillList(Editor& editor, int count, CurveShape shape = CurveShape::Measured) {
  EditorState& state = editor.state();
  const int interior = count - 2;
  for (int k = 0; k < interior; ++k) {
    const double f = InteriorFrequency(k, interior);
    PlaceConnection(state, f, LevelAt(k, shape), PhaseAt(k, shape));
    InterpolateAround(state, f, LevelAt(k, shape), PhaseAt(k, shape));
  }
}

// The connection text of the list FillList builds: the header and one line
// per point, end points included (the upper one at half the rate, where New
// puts it).
inline std::string ConnectionText(int count) {
  std::string text =
      "48000\r\nFQ Low\r\n20\r\nFQ High\r\n20000\r\nMM FQ\r\n100\r\nDBMax\r\n10\r\nDBMIN\r\n"
      "-10\r\nMM DB\r\n50\r\nValues: Frequency Amplitude Phase\r\n16.11328125 0 0\r\n";
  const int interior = count - 2;
  for (int k = 0; k < interior; ++k) {
    text += FormatGeneral(InteriorFrequency(k, interior)) + " " + FormatGeneral(LevelAt(k)) + " " +
            FormatGeneral(PhaseAt(k)) + "\r\n";
  }
  return text + "24000 0 0\r\n";
}

// A fresh folder under the system's temporary folder, removed at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "trimscribe-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out)
    throw std::runtime_error("cannot write " + path);
}

}  // namespace trimscribe::bench
