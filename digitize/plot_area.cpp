// Long straight runs of ink and the frame they make.
#include "digitize/plot_area.h"

#include <algorithm>

#include "digitize/inks.h"

namespace trimscribe {

namespace {

// A pixel this far (in RGB) from the paper is ink of some kind: grid lines
// in light grey included, JPEG noise on the paper not.
constexpr int kInked = 40 * 40;

// The pair is a half-open index range into runs, so a row or column without runs has equal ends
// and gives false. The run's own ends are inclusive.
bool InRuns(const std::vector<StraightLines::Run>& runs, std::pair<int, int> range, int along) {
  for (int i = range.first; i < range.second; ++i) {
    if (along >= runs[static_cast<std::size_t>(i)].From &&
        along <= runs[static_cast<std::size_t>(i)].To)
      return true;
  }
  return false;
}

// Runs at neighbouring rows (columns) that overlap, merged into one line
// with its thickness.
struct Line {
  int Near = 0;  // first row (column)
  int Far = 0;   // last
  int From = 0;
  int To = 0;
};

// Sorting by position lets each run be compared with the lines built so far, newest first. Runs at
// row 10 from 50 to 400 and at row 11 from 52 to 410 become one line with Near 10, Far 11, From 50
// and To 410.
std::vector<Line> Merge(std::vector<StraightLines::Run> runs) {
  std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) {
    return a.At < b.At || (a.At == b.At && a.From < b.From);
  });
  std::vector<Line> lines;
  for (const auto& run : runs) {
    bool joined = false;
    for (auto it = lines.rbegin(); it != lines.rend() && it->Far >= run.At - 1; ++it) {
      if (it->Far >= run.At - 1 && run.From <= it->To && run.To >= it->From) {
        it->Far = run.At;
        it->From = std::min(it->From, run.From);
        it->To = std::max(it->To, run.To);
        joined = true;
        break;
      }
    }
    if (!joined)
      lines.push_back({run.At, run.At, run.From, run.To});
  }
  // Keep the longest few hundred: a frame is among them.
  constexpr std::size_t kMostLines = 200;
  // FindPlotArea loops four deep over these lines, so the cap bounds its work. nth_element only
  // moves the longest to the front, in no particular order.
  if (lines.size() > kMostLines) {
    std::nth_element(lines.begin(), lines.begin() + kMostLines, lines.end(),
                     [](const Line& a, const Line& b) { return a.To - a.From > b.To - b.From; });
    lines.resize(kMostLines);
  }
  return lines;
}

}  // namespace

// Row runs are closed while a row is scanned; column runs stay open across rows, with columnStart
// holding each column's first inked y, or -1 when none is open.
StraightLines::StraightLines(const RgbaImage& image, Rgb paper)
    : rows_(static_cast<std::size_t>(std::max(0, image.Height))),
      columns_(static_cast<std::size_t>(std::max(0, image.Width))) {
  // An image 1000 pixels wide needs runs of 200; one 100 wide needs 30, not 20, so that short
  // strokes in small images do not count.
  const int longRow = std::max(30, image.Width / 5);
  const int longColumn = std::max(30, image.Height / 5);
  std::vector<int> columnStart(static_cast<std::size_t>(image.Width), -1);
  // Here y is one past the last inked pixel, so y - start is the length and y - 1 the inclusive
  // end. The column is reset even when its run was too short to keep.
  const auto endColumn = [&](int x, int y) {
    int& start = columnStart[static_cast<std::size_t>(x)];
    if (start >= 0 && y - start >= longColumn)
      columnRuns_.push_back({x, start, y - 1});
    start = -1;
  };
  for (int y = 0; y < image.Height; ++y) {
    const Rgba* row = &image.At(0, y);
    rows_[static_cast<std::size_t>(y)].first = static_cast<int>(rowRuns_.size());
    int rowStart = -1;
    for (int x = 0; x < image.Width; ++x) {
      const bool inked = DistanceSquared(OverPaper(row[x]), paper) > kInked;
      if (inked) {
        if (rowStart < 0)
          rowStart = x;
        int& start = columnStart[static_cast<std::size_t>(x)];
        if (start < 0)
          start = y;
      } else {
        if (rowStart >= 0 && x - rowStart >= longRow)
          rowRuns_.push_back({y, rowStart, x - 1});
        rowStart = -1;
        if (columnStart[static_cast<std::size_t>(x)] >= 0)
          endColumn(x, y);
      }
    }
    // A run that touches the right edge meets no paper pixel to close it.
    if (rowStart >= 0 && image.Width - rowStart >= longRow)
      rowRuns_.push_back({y, rowStart, image.Width - 1});
    rows_[static_cast<std::size_t>(y)].second = static_cast<int>(rowRuns_.size());
  }
  // Likewise, columns still inked in the last row are closed here.
  for (int x = 0; x < image.Width; ++x)
    endColumn(x, image.Height);
  // Column runs were added in the order they ended, which mixes the columns. Grouping them by
  // column gives each one a contiguous index range; row runs already come in order.
  std::sort(columnRuns_.begin(), columnRuns_.end(), [](const Run& a, const Run& b) {
    return a.At < b.At || (a.At == b.At && a.From < b.From);
  });
  std::size_t i = 0;
  for (int x = 0; x < image.Width; ++x) {
    columns_[static_cast<std::size_t>(x)].first = static_cast<int>(i);
    while (i < columnRuns_.size() && columnRuns_[i].At == x)
      ++i;
    columns_[static_cast<std::size_t>(x)].second = static_cast<int>(i);
  }
}

bool StraightLines::OnRow(int x, int y) const {
  if (y < 0 || static_cast<std::size_t>(y) >= rows_.size())
    return false;
  return InRuns(rowRuns_, rows_[static_cast<std::size_t>(y)], x);
}

bool StraightLines::OnColumn(int x, int y) const {
  if (x < 0 || static_cast<std::size_t>(x) >= columns_.size())
    return false;
  return InRuns(columnRuns_, columns_[static_cast<std::size_t>(x)], y);
}

std::optional<PixelRect> FindPlotArea(const StraightLines& lines, std::optional<PixelRect> around) {
  const std::vector<Line> across = Merge(lines.RowRuns());
  const std::vector<Line> down = Merge(lines.ColumnRuns());
  // Sides may stop a little short of the corner or run past it (ticks,
  // anti-aliased corners).
  constexpr int kSlack = 3;
  constexpr int kSmallest = 20;
  // With a slack of 3, a side meant to span 100 to 500 may run from 103 to 497, but not from 104.
  const auto covers = [](const Line& line, int from, int to) {
    return line.From <= from + kSlack && line.To >= to - kSlack;
  };
  std::optional<PixelRect> best;
  long long bestArea = -1;
  for (const Line& left : down) {
    for (const Line& right : down) {
      if (right.Near <= left.Far + kSmallest)
        continue;
      for (const Line& top : across) {
        // The sides must pass through the top line's row. Testing this here spares the innermost
        // loop for pairs that cannot form a corner.
        if (!covers(top, left.Near, right.Far) || !covers(left, top.Near, top.Near) ||
            !covers(right, top.Near, top.Near))
          continue;
        for (const Line& bottom : across) {
          if (bottom.Near <= top.Far + kSmallest || !covers(bottom, left.Near, right.Far) ||
              !covers(left, top.Near, bottom.Far) || !covers(right, top.Near, bottom.Far))
            continue;
          // The lines themselves are left out: a left side on columns 50 and 51 and a right side
          // starting at 400 give 52 to 399.
          const PixelRect inside{left.Far + 1, top.Far + 1, right.Near - 1, bottom.Near - 1};
          // Only the centre of the given span has to be inside, so reference points on the frame
          // or slightly beyond it do not rule the frame out.
          if (around) {
            const double cx = (around->Left + around->Right) / 2.0;
            const double cy = (around->Top + around->Bottom) / 2.0;
            if (!inside.Contains(cx, cy))
              continue;
          }
          const long long area = static_cast<long long>(inside.Width()) * inside.Height();
          // Grid lines form rectangles too; the largest area picks the outermost sides. On a tie
          // the first one found stays.
          if (area > bestArea) {
            bestArea = area;
            best = inside;
          }
        }
      }
    }
  }
  return best;
}

// Scans the whole image for its lines; a caller that already holds a StraightLines avoids that
// with the other overload.
std::optional<PixelRect> FindPlotArea(const RgbaImage& image, std::optional<PixelRect> around) {
  return FindPlotArea(StraightLines(image, PaperColor(image)), around);
}

}  // namespace trimscribe
