// Tick labels as charts print them, read into values: one named row a case.
#include <gtest/gtest.h>

#include <cmath>

#include "digitize/tick_label.h"

namespace trimscribe {
namespace {

// Runs the tick label reader over a table of texts. Each row supplies a label and the decimal mark
// to read it with, and one parameterised body compares the value, unit and power flag that come
// back, or expects no result where the row has no value. Trailing fields a row leaves out fall
// back to no unit, either mark and no power. A separate test finds the mark from a whole set of
// labels and passes it back to the reader, because "1,000" alone can mean one or a thousand.
struct LabelCase {
  const char* name;
  const char* text;
  std::optional<double> value;  // nothing: no tick label
  LabelUnit unit = LabelUnit::None;
  // An input to the reader, not an expected result: "2,5" is 2.5 with Either but is refused with
  // Point, and "1,000" is 1 with Comma.
  DecimalMark mark = DecimalMark::Either;
  // Set where the text is written with an exponent, whatever its value: "1e3" sets it, while "1k"
  // gives the same 1000 without it.
  bool power = false;
};

class ReadTickLabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(ReadTickLabelTest, ReadsTheValueAChartMeans) {
  const LabelCase& c = GetParam();
  const auto label = ReadTickLabel(c.text, c.mark);
  if (!c.value) {
    // The streamed text is evaluated only when the expectation fails, so the label is dereferenced
    // only when it holds a value.
    EXPECT_FALSE(label) << "read as " << label->Value;
    return;
  }
  // An ASSERT, so that an empty result leaves the body before the lines below dereference it.
  ASSERT_TRUE(label);
  EXPECT_DOUBLE_EQ(label->Value, *c.value);
  EXPECT_EQ(label->Unit, c.unit);
  EXPECT_EQ(label->PowerOfTen, c.power);
}

constexpr auto Hz = LabelUnit::Hertz;
constexpr auto dB = LabelUnit::Decibel;
constexpr auto deg = LabelUnit::Degree;

// Some rows differ only in context: "10^0" is a power worth 1, "-45^0" is -45 degrees with a
// raised zero for the ring, and "12^3" is refused.
const LabelCase kLabels[] = {
    {"plain", "20", 20},
    {"plain_thousands", "10000", 10000},
    {"kilo", "1k", 1000},
    {"kilo_fraction", "2.5k", 2500},
    {"kilo_capital", "10K", 10000},
    {"kilohertz_spaced", "1 kHz", 1000, Hz},
    {"kilohertz_joined", "20kHz", 20000, Hz},
    {"hertz", "20 Hz", 20, Hz},
    {"hertz_capitals", "200HZ", 200, Hz},
    {"thousands_comma", "20,000", 20000},
    {"thousands_comma_hertz", "20,000 Hz", 20000, Hz},
    {"thousands_thin_space", "20\u202F000", 20000},
    {"superscript_two", "10\u00B2", 100, LabelUnit::None, DecimalMark::Either, true},
    {"superscript_three", "10\u00B3", 1000, LabelUnit::None, DecimalMark::Either, true},
    {"superscript_four", "10\u2074", 10000, LabelUnit::None, DecimalMark::Either, true},
    {"superscript_negative", "10\u207B\u00B9", 0.1, LabelUnit::None, DecimalMark::Either, true},
    {"caret", "10^3", 1000, LabelUnit::None, DecimalMark::Either, true},
    {"caret_braces", "10^{4}", 10000, LabelUnit::None, DecimalMark::Either, true},
    {"caret_negative", "10^-1", 0.1, LabelUnit::None, DecimalMark::Either, true},
    {"caret_zero", "10^0", 1, LabelUnit::None, DecimalMark::Either, true},
    {"times_ten", "2\u00D710^3", 2000, LabelUnit::None, DecimalMark::Either, true},
    {"e_notation", "1e3", 1000, LabelUnit::None, DecimalMark::Either, true},
    {"e_notation_signed", "1E+04", 10000, LabelUnit::None, DecimalMark::Either, true},
    {"e_notation_fraction", "2.5e3", 2500, LabelUnit::None, DecimalMark::Either, true},
    {"plus", "+5", 5},
    {"hyphen_minus", "-10", -10},
    {"minus_sign", "\u221210", -10},
    {"en_dash",
     "\u2013"
     "10 dB",
     -10, dB},
    {"decibel_spaced", "5 dB", 5, dB},
    {"decibel_joined", "0dB", 0, dB},
    {"decibel_plus", "+4 dB", 4, dB},
    {"degrees", "-90\u00B0", -90, deg},
    {"degrees_ordinal", "180\u00BA", 180, deg},
    {"degrees_word", "45deg", 45, deg},
    {"degrees_raised_ring", "90^o", 90, deg},
    {"degrees_raised_zero", "-45^0", -45, deg},
    {"degrees_plain", "180", 180},
    {"fraction", "0.5", 0.5},
    {"fraction_bare", ".5", 0.5},
    {"decimal_comma", "2,5", 2.5},
    {"decimal_comma_kilo", "2,5k", 2500},
    {"decimal_comma_chart", "1,000", 1, LabelUnit::None, DecimalMark::Comma},
    {"decimal_point_chart_rejects_comma", "2,5", std::nullopt, LabelUnit::None, DecimalMark::Point},
    {"both_marks", "1.000,5", 1000.5},
    {"letter_o_for_zero", "1O0", 100},
    {"letter_o_in_decibels", "OdB", 0, dB},
    {"letter_l_for_one", "l0k", 10000},
    {"letter_s_for_five", "-S", -5},
    {"letter_i_for_one", "I00 Hz", 100, Hz},
    {"empty", "", std::nullopt},
    {"sign_only", "-", std::nullopt},
    {"unit_only", "dB", std::nullopt},
    {"kilo_only", "kHz", std::nullopt},
    {"two_points", "1.2.3", std::nullopt},
    {"power_of_twelve", "12^3", std::nullopt},
    {"caret_without_power", "10^", std::nullopt},
    {"trailing_sign", "4-", std::nullopt},
    {"word", "Frequency", std::nullopt},
    {"bad_grouping", "20,00,0", std::nullopt},
    {"huge_power", "10^99", std::nullopt},
    {"stray_byte", "2\xFF", std::nullopt},
    {"other_unicode", "2\u20AC", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Labels, ReadTickLabelTest, ::testing::ValuesIn(kLabels),
                         [](const ::testing::TestParamInfo<LabelCase>& info) {
                           // GoogleTest needs these names to be unique and made of letters, digits
                           // and underscores, so a new row's name must be too.
                           return std::string(info.param.name);
                         });

TEST(DecimalMarkOf, TakesTheCommaOnlyWhereTheLabelsShowIt) {
  // One digit after the comma cannot be a thousands group, so "2,5" settles the mark for the whole
  // set.
  EXPECT_EQ(DecimalMarkOf({"0", "2,5", "5", "7,5"}), DecimalMark::Comma);
  EXPECT_EQ(DecimalMarkOf({"20", "1,000", "10,000"}), DecimalMark::Point);
  // With no comma anywhere the answer is Point, not Either.
  EXPECT_EQ(DecimalMarkOf({"0.5", "1"}), DecimalMark::Point);
  // Read with the chart's mark, "1,000" beside "0,5" is one.
  EXPECT_EQ(ReadTickLabel("1,000", DecimalMarkOf({"0,5", "1,000"}))->Value, 1);
}

}  // namespace
}  // namespace trimscribe
