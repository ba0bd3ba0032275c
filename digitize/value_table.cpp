// Columns are found from the numbers' edges (a column of numbers is aligned
// right, left or on its decimal point, and each of those edges lines up), rows
// from the numbers' heights, and what each column holds from the header words
// nearest above it.
#include "digitize/value_table.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>

namespace trimscribe {

namespace {

constexpr std::size_t kLeastRows = 5;
constexpr double kAligned = 1.0;  // points

// A plain printed number: an optional sign (+, - or U+2212), digits, an
// optional decimal point and digits. Nothing else: a table cell holds
// nothing else.
std::optional<double> PlainNumber(const std::string& text) {
  std::string s = text;
  bool negative = false;
  if (s.rfind("\xe2\x88\x92", 0) == 0) {
    negative = true;
    s = s.substr(3);
  } else if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s = s.substr(1);
  }
  if (s.empty() || !std::isdigit(static_cast<unsigned char>(s[0])) ||
      !std::isdigit(static_cast<unsigned char>(s.back())))
    return std::nullopt;
  int points = 0;
  for (const char c : s) {
    if (c == '.')
      ++points;
    else if (!std::isdigit(static_cast<unsigned char>(c)))
      return std::nullopt;
  }
  if (points > 1)
    return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size())
    return std::nullopt;
  return negative ? -value : value;
}

struct Cell {
  const VectorText* Text = nullptr;
  double Value = 0;
};

struct Column {
  std::vector<Cell> Cells;  // top to bottom
  double Left = 0;
  double Right = 0;
  std::string Header;
};

std::string Lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool SameRow(const VectorText& a, const VectorText& b) {
  const double height = std::max(a.Box.Height(), b.Box.Height());
  return std::fabs(a.Box.CenterY() - b.Box.CenterY()) <= 0.35 * height;
}

// Groups cells whose chosen edge lines up into columns, top to bottom, a
// number per row.
std::vector<Column> ColumnsByEdge(const std::vector<Cell>& cells, bool rightEdge) {
  std::vector<Cell> sorted = cells;
  const auto edge = [rightEdge](const Cell& c) {
    return rightEdge ? c.Text->Box.Right : c.Text->Box.Left;
  };
  std::sort(sorted.begin(), sorted.end(),
            [&](const Cell& a, const Cell& b) { return edge(a) < edge(b); });
  std::vector<Column> columns;
  std::size_t i = 0;
  while (i < sorted.size()) {
    std::size_t j = i + 1;
    while (j < sorted.size() && edge(sorted[j]) - edge(sorted[j - 1]) <= kAligned)
      ++j;
    if (j - i >= kLeastRows) {
      Column column;
      column.Cells.assign(sorted.begin() + static_cast<long>(i),
                          sorted.begin() + static_cast<long>(j));
      std::sort(column.Cells.begin(), column.Cells.end(), [](const Cell& a, const Cell& b) {
        return a.Text->Box.CenterY() < b.Text->Box.CenterY();
      });
      column.Left = INFINITY;
      column.Right = -INFINITY;
      for (const Cell& c : column.Cells) {
        column.Left = std::min(column.Left, c.Text->Box.Left);
        column.Right = std::max(column.Right, c.Text->Box.Right);
      }
      columns.push_back(std::move(column));
    }
    i = j;
  }
  return columns;
}

// Runs of cells, each one row below the last at an even pitch: a column of
// a table rather than numbers that happen to line up across the page.
std::vector<Column> Runs(const Column& column) {
  std::vector<Column> runs;
  Column run;
  for (const Cell& cell : column.Cells) {
    if (!run.Cells.empty()) {
      const VectorRect& last = run.Cells.back().Text->Box;
      const double gap = cell.Text->Box.CenterY() - last.CenterY();
      const bool next = gap > 0.5 * last.Height() && gap < 2.5 * last.Height();
      if (!next) {
        if (run.Cells.size() >= kLeastRows)
          runs.push_back(run);
        run.Cells.clear();
      }
    }
    run.Cells.push_back(cell);
  }
  if (run.Cells.size() >= kLeastRows)
    runs.push_back(run);
  for (Column& r : runs) {
    r.Left = INFINITY;
    r.Right = -INFINITY;
    for (const Cell& c : r.Cells) {
      r.Left = std::min(r.Left, c.Text->Box.Left);
      r.Right = std::max(r.Right, c.Text->Box.Right);
    }
  }
  return runs;
}

bool Rising(const Column& column) {
  for (std::size_t i = 0; i < column.Cells.size(); ++i) {
    if (!(column.Cells[i].Value > 0))
      return false;
    if (i > 0 && !(column.Cells[i].Value > column.Cells[i - 1].Value))
      return false;
  }
  return true;
}

// The cells of `other` on the rows of `column`, or nothing when a row has
// none.
std::optional<std::vector<Cell>> Beside(const Column& column, const Column& other) {
  std::vector<Cell> cells;
  for (const Cell& cell : column.Cells) {
    const auto match = std::find_if(other.Cells.begin(), other.Cells.end(),
                                    [&](const Cell& c) { return SameRow(*c.Text, *cell.Text); });
    if (match == other.Cells.end())
      return std::nullopt;
    cells.push_back(*match);
  }
  return cells;
}

}  // namespace

std::optional<ValueTable> ReadValueTable(const VectorPage& page) {
  std::vector<Cell> cells;
  for (const VectorText& text : page.Texts)
    if (const auto value = PlainNumber(text.Text))
      cells.push_back({&text, *value});

  // Right-aligned columns first (most tables), then left-aligned ones; a
  // column found both ways is one column.
  std::vector<Column> columns;
  for (const bool right : {true, false}) {
    for (const Column& aligned : ColumnsByEdge(cells, right)) {
      for (Column& run : Runs(aligned)) {
        // Cells already in a column (numbers of one width line up on both
        // edges) make no second one.
        const bool known = std::any_of(columns.begin(), columns.end(), [&](const Column& c) {
          return std::any_of(c.Cells.begin(), c.Cells.end(), [&](const Cell& cell) {
            return std::any_of(run.Cells.begin(), run.Cells.end(),
                               [&](const Cell& other) { return other.Text == cell.Text; });
          });
        });
        if (!known)
          columns.push_back(std::move(run));
      }
    }
  }
  if (columns.empty())
    return std::nullopt;
  std::sort(columns.begin(), columns.end(),
            [](const Column& a, const Column& b) { return a.Left < b.Left; });

  // Header words: the lines just above a column's first row, each word given
  // to the column nearest it across the page.
  for (const VectorText& text : page.Texts) {
    if (PlainNumber(text.Text))
      continue;
    Column* nearest = nullptr;
    double nearestGap = 30;
    for (Column& column : columns) {
      const VectorRect& first = column.Cells.front().Text->Box;
      const double above = first.Top - text.Box.Bottom;
      if (above < -0.5 || above > 3 * first.Height())
        continue;
      const double gap =
          std::max({0.0, column.Left - text.Box.Right, text.Box.Left - column.Right});
      if (gap < nearestGap) {
        nearestGap = gap;
        nearest = &column;
      }
    }
    if (nearest)
      nearest->Header += (nearest->Header.empty() ? "" : " ") + text.Text;
  }

  ValueTable table;
  std::vector<std::vector<TableRow>> blocks;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const Column& frequency = columns[i];
    const std::string header = Lower(frequency.Header);
    if (header.find("hz") == std::string::npos || !Rising(frequency))
      continue;
    const double scale = header.find("khz") != std::string::npos ? 1000 : 1;
    // The level: the next column to the right on the same rows, headed dB.
    std::optional<std::size_t> levelAt;
    std::vector<Cell> levels;
    for (std::size_t k = i + 1; k < columns.size() && !levelAt; ++k) {
      if (columns[k].Left <= frequency.Right)
        continue;
      const auto beside = Beside(frequency, columns[k]);
      if (!beside)
        continue;
      if (Lower(columns[k].Header).find("db") == std::string::npos)
        break;
      levelAt = k;
      levels = *beside;
    }
    if (!levelAt)
      continue;
    std::vector<Cell> phases;
    std::string phaseHeader;
    if (*levelAt + 1 < columns.size()) {
      const Column& next = columns[*levelAt + 1];
      const std::string h = Lower(next.Header);
      const bool phase = h.find("phase") != std::string::npos ||
                         h.find("deg") != std::string::npos ||
                         h.find("\xc2\xb0") != std::string::npos;
      if (const auto beside = Beside(frequency, next); beside && phase) {
        phases = *beside;
        phaseHeader = next.Header;
      }
    }
    std::vector<TableRow> rows;
    for (std::size_t r = 0; r < frequency.Cells.size(); ++r) {
      TableRow row;
      row.Frequency = frequency.Cells[r].Value * scale;
      row.Level = levels[r].Value;
      row.FrequencyText = frequency.Cells[r].Text->Text;
      row.LevelText = levels[r].Text->Text;
      if (!phases.empty())
        row.Phase = phases[r].Value;
      rows.push_back(row);
    }
    if (blocks.empty()) {
      table.FrequencyHeader = frequency.Header;
      table.LevelHeader = columns[*levelAt].Header;
      table.PhaseHeader = phaseHeader;
    }
    blocks.push_back(std::move(rows));
    i = *levelAt;
  }
  if (blocks.empty())
    return std::nullopt;
  // Blocks side by side continue one another.
  std::sort(blocks.begin(), blocks.end(),
            [](const auto& a, const auto& b) { return a.front().Frequency < b.front().Frequency; });
  for (const auto& block : blocks) {
    for (const TableRow& row : block) {
      if (!table.Rows.empty() && !(row.Frequency > table.Rows.back().Frequency))
        return std::nullopt;
      table.Rows.push_back(row);
    }
  }
  return table;
}

}  // namespace trimscribe
