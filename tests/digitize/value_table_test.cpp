// Tables of values on pages built here as plain text items: the layouts a
// certificate prints (kHz, blocks side by side, a phase column) are read,
// and text that only looks like a table is not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "digitize/value_table.h"

namespace trimscribe {
namespace {

// Cells are 9 points tall, so this pitch leaves 3 points between neighbouring rows.
constexpr double kRow = 12;  // points between rows

// A column of texts right-aligned at `right`, from `top` down, under a
// header left-aligned at `right` - 40.
void AddColumn(VectorPage& page, double right, double top, const std::string& header,
               const std::vector<std::string>& cells) {
  // The header box ends one row pitch above the first cell. With `right` and `top` both 100 it
  // spans 60 to 110 across and 79 to 88 down.
  if (!header.empty())
    page.Texts.push_back({header, {right - 40, top - kRow - 9, right + 10, top - kRow}});
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const double y = top + static_cast<double>(i) * kRow;
    // At 5 points per character the right edges line up while the left edges vary: at `right` =
    // 100, "1000" starts at 80 and "20" at 90.
    const double width = 5.0 * static_cast<double>(cells[i].size());
    page.Texts.push_back({cells[i], {right - width, y, right, y + 9}});
  }
}

const std::vector<std::string> kFrequencies = {"20", "50", "100", "200", "500", "1000"};
const std::vector<std::string> kLevels = {"-3.10", "-1.25", "-0.40", "0.05", "0.00", "0.00"};

// One page and what must be read from it. Phase says whether the rows read must carry a phase.
struct TableCase {
  const char* Name;
  VectorPage Page;
  std::vector<double> Frequencies;  // empty: no table is read
  bool Phase = false;
};

std::vector<TableCase> Cases() {
  std::vector<TableCase> cases;
  {
    TableCase c{"hertz_and_decibels", {}, {20, 50, 100, 200, 500, 1000}};
    AddColumn(c.Page, 100, 100, "Frequency (Hz)", kFrequencies);
    AddColumn(c.Page, 180, 100, "Level (dB)", kLevels);
    cases.push_back(std::move(c));
  }
  {
    TableCase c{"kilohertz", {}, {20, 50, 100, 200, 500, 1000}};
    // The expected frequencies are in hertz, so 0.02 under a kHz header has to come back as 20.
    AddColumn(c.Page, 100, 100, "f / kHz", {"0.02", "0.05", "0.1", "0.2", "0.5", "1"});
    AddColumn(c.Page, 180, 100, "dB", kLevels);
    cases.push_back(std::move(c));
  }
  {
    TableCase c{"with_phase", {}, {20, 50, 100, 200, 500, 1000}, true};
    AddColumn(c.Page, 100, 100, "Frequency (Hz)", kFrequencies);
    AddColumn(c.Page, 180, 100, "Level (dB)", kLevels);
    AddColumn(c.Page, 260, 100, "Phase (deg)", {"40", "20", "9", "3", "1", "0"});
    cases.push_back(std::move(c));
  }
  {
    // Two blocks side by side: the second continues the first.
    TableCase c{
        "blocks_side_by_side", {}, {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 12000, 16000}};
    // Reading across both blocks would give 20, 2000, 50, which does not rise. The first block
    // must be finished before the second starts, giving 6 + 5 = 11 rows.
    AddColumn(c.Page, 100, 100, "Hz", kFrequencies);
    AddColumn(c.Page, 160, 100, "dB", kLevels);
    AddColumn(c.Page, 260, 100, "Hz", {"2000", "5000", "10000", "12000", "16000"});
    AddColumn(c.Page, 320, 100, "dB", {"0.2", "0.8", "1.9", "1.1", "-2.0"});
    cases.push_back(std::move(c));
  }
  {
    // The cells equal those of hertz_and_decibels, so only the headers without Hz and dB can make
    // the page fail.
    TableCase c{"no_units_in_the_header", {}, {}};
    AddColumn(c.Page, 100, 100, "Frequency", kFrequencies);
    AddColumn(c.Page, 180, 100, "Level", kLevels);
    cases.push_back(std::move(c));
  }
  {
    TableCase c{"frequencies_not_rising", {}, {}};
    // 40 after 50 breaks the order on the third row.
    AddColumn(c.Page, 100, 100, "Frequency (Hz)", {"20", "50", "40", "200", "500", "1000"});
    AddColumn(c.Page, 180, 100, "Level (dB)", kLevels);
    cases.push_back(std::move(c));
  }
  {
    TableCase c{"a_level_missing_on_a_row", {}, {}};
    AddColumn(c.Page, 100, 100, "Frequency (Hz)", kFrequencies);
    // Five levels face six frequencies. The 1000 Hz row has no partner, and the whole table is
    // refused, not just that row.
    AddColumn(c.Page, 180, 100, "Level (dB)", {"-3.10", "-1.25", "-0.40", "0.05", "0.00"});
    cases.push_back(std::move(c));
  }
  {
    TableCase c{"too_few_rows", {}, {}};
    // Units, order and pairing are all in place here, so the four rows are the only reason to
    // refuse.
    AddColumn(c.Page, 100, 100, "Frequency (Hz)", {"20", "50", "100", "200"});
    AddColumn(c.Page, 180, 100, "Level (dB)", {"1", "2", "3", "4"});
    cases.push_back(std::move(c));
  }
  return cases;
}

class ValueTables : public ::testing::TestWithParam<TableCase> {};

TEST_P(ValueTables, ReadTheLayoutsCertificatesPrint) {
  const TableCase& c = GetParam();
  const auto table = ReadValueTable(c.Page);
  if (c.Frequencies.empty()) {
    EXPECT_FALSE(table);
    return;
  }
  // Stops the test before an empty result is dereferenced. The size check below likewise guards
  // the indexing.
  ASSERT_TRUE(table);
  ASSERT_EQ(table->Rows.size(), c.Frequencies.size());
  for (std::size_t i = 0; i < c.Frequencies.size(); ++i) {
    EXPECT_DOUBLE_EQ(table->Rows[i].Frequency, c.Frequencies[i]);
    // Only the presence of a phase is compared, not its value.
    EXPECT_EQ(table->Rows[i].Phase.has_value(), c.Phase);
  }
  EXPECT_DOUBLE_EQ(table->Rows[0].Level, -3.10);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, ValueTables, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace trimscribe
