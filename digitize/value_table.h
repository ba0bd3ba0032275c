// A table of values printed on a page: columns of numbers under a header,
// one column of frequencies rising down the page (in Hz or kHz) and one of
// levels in dB beside it, with or without a phase column, possibly as
// several such blocks side by side. Read from the page's exact text, so the
// values are the printed digits.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "digitize/vector_page.h"

namespace trimscribe {

struct TableRow {
  double Frequency = 0;         // Hz
  double Level = 0;             // dB
  std::optional<double> Phase;  // degrees
  std::string FrequencyText;    // as printed
  std::string LevelText;
};

struct ValueTable {
  std::vector<TableRow> Rows;  // ascending in frequency
  // The header words over the columns, e.g. "Frequency (Hz)", "Level (dB)".
  std::string FrequencyHeader;
  std::string LevelHeader;
  std::string PhaseHeader;  // "" without a phase column
};

// The page's table of values, or nothing when its text holds none: fewer
// than five rows, no header naming Hz and dB, or frequencies that do not
// rise.
std::optional<ValueTable> ReadValueTable(const VectorPage& page);

}  // namespace trimscribe
