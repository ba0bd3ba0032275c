// The connection text file (.KCD, .TXT): a sample-rate line, six ruler value
// lines and one "frequency level phase" line per connection point, with any
// other lines skipped by their first character. The parser reads the whole
// text and says what the import is to do, in order, and where it has to stop;
// applying it is the window's job.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/refusal.h"
#include "model/editor_state.h"
#include "model/units.h"

namespace trimscribe {

struct ConnectionLine {
  int Line = 0;          // 1-based, counting every line of the text
  double Frequency = 0;  // Hz
  double Level = 0;      // dB
  double Phase = 0;      // degrees
};

struct ConnectionText {
  // The file's rate when it is 24000, 44100 or 48000; absent when the import
  // stops before the rate step.
  std::optional<std::int32_t> Rate;
  // The ruler value lines in field order: "Min FQ (Hz)", "Max FQ (Hz)", the
  // frequency pair's "Delta (mm)", "Max Amp (dB)", "Min Amp (dB)", the level
  // pair's "Delta (mm)". Fewer than six only when the text ends first.
  std::vector<std::string> RulerTexts;
  // The points read, in file order, up to the line that stops the import.
  std::vector<ConnectionLine> Points;
  // What ends the import after everything above, with the line it names.
  std::optional<Refusal> Stop;
  // True when Stop is a value that reads but lies beyond what a correction
  // curve can hold (model/value_range.h), rather than one the format refuses.
  bool OutOfRange = false;
};

ConnectionText ParseConnectionText(std::string_view text, const NumberSeparators& separators);

}  // namespace trimscribe
