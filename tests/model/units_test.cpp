/*
 * Checks how numbers become text and text becomes numbers under different separators, and how
 * decibels and degrees convert. The tables are written once with English separators, and Swapped
 * turns each text into its German form, so both locales are held to the same rows. Formatting is
 * tested in a grouped form with fixed decimals and in a general form with up to 15 digits. Parsing
 * is tested in a strict form that refuses grouping and a lenient one that accepts it and reports
 * failure through a special value.
 */
#include "model/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace trimscribe {
namespace {

// The decimal separator comes first and the grouping separator second.
const NumberSeparators kEnglish{".", ","};
const NumberSeparators kGerman{",", "."};

// Writes an English-locale text with the other separators ("." <-> ",").
std::string Swapped(std::string text) {
  // Both exchanges happen in one pass. Replacing one separator throughout and then the other would
  // merge them, while this turns "1,234.5" into "1.234,5".
  for (char& c : text) {
    if (c == '.') {
      c = ',';
    } else if (c == ',') {
      c = '.';
    }
  }
  return text;
}

// The value is rounded to the significant digits and then written with the given number of
// decimals, so 12345.6 with 5 and 1 gives "12,346.0".
struct FormatRow {
  double value;
  int significant;
  int decimals;
  const char* text;
};

class Grouped : public ::testing::TestWithParam<FormatRow> {};

TEST_P(Grouped, EnglishAndGermanSeparators) {
  const FormatRow& row = GetParam();
  EXPECT_EQ(FormatGrouped(row.value, row.significant, row.decimals, kEnglish), row.text);
  EXPECT_EQ(FormatGrouped(row.value, row.significant, row.decimals, kGerman), Swapped(row.text));
}

// Rounding to significant digits can leave zeros in the decimals: -12.345 with 3 digits becomes
// -12.3 and is written "-12.30". Halves move away from zero, as the pair 0.125 and -0.125 shows. A
// carry is grouped like any other value, so 999.96 becomes "1,000.0".
INSTANTIATE_TEST_SUITE_P(
    Table, Grouped,
    ::testing::Values(FormatRow{16.11328125, 5, 1, "16.1"}, FormatRow{773.4375, 5, 1, "773.4"},
                      FormatRow{1234.5, 5, 1, "1,234.5"}, FormatRow{12345.6, 5, 1, "12,346.0"},
                      FormatRow{23625, 5, 1, "23,625.0"}, FormatRow{0, 3, 2, "0.00"},
                      FormatRow{-3.456, 3, 2, "-3.46"}, FormatRow{-12.345, 3, 2, "-12.30"},
                      FormatRow{30, 3, 2, "30.00"}, FormatRow{179.6, 3, 0, "180"},
                      FormatRow{-45.4, 3, 0, "-45"}, FormatRow{48, 3, 1, "48.0"},
                      FormatRow{44.1, 3, 1, "44.1"}, FormatRow{20000, 5, 0, "20,000"},
                      FormatRow{12.4, 5, 0, "12"},
                      // Halves round up, also where the double is exact.
                      FormatRow{0.125, 3, 2, "0.13"}, FormatRow{-0.125, 3, 2, "-0.13"},
                      FormatRow{2.5, 3, 0, "3"}, FormatRow{87.6, 5, 0, "88"},
                      // A carry that adds a digit.
                      FormatRow{999.96, 5, 1, "1,000.0"}, FormatRow{9.999, 3, 2, "10.00"},
                      // Small values: no minus sign on a value that rounds to zero.
                      FormatRow{0.004, 3, 2, "0.00"}, FormatRow{-0.004, 3, 2, "0.00"},
                      FormatRow{0.0456, 3, 2, "0.05"}, FormatRow{-10, 5, 1, "-10.0"},
                      FormatRow{1234567, 7, 0, "1,234,567"}));

// The digits and decimals have no effect on these names, and the calls leave the separators to
// their default.
TEST(Grouped, NonFiniteValuesAreNamed) {
  EXPECT_EQ(FormatGrouped(std::nan(""), 5, 1), "NAN");
  EXPECT_EQ(FormatGrouped(INFINITY, 3, 2), "INF");
  EXPECT_EQ(FormatGrouped(-INFINITY, 3, 0), "-INF");
  EXPECT_EQ(FormatGeneral(-INFINITY), "-INF");
}

TEST(Grouped, TooManyIntegerDigitsUseTheExponentForm) {
  EXPECT_EQ(FormatGrouped(100000, 5, 1, kEnglish), "1E5");
  // The value has five integer digits, but rounding to five significant digits would carry it to
  // 100000, which has six. The exponent form then shows the digits before that rounding.
  EXPECT_EQ(FormatGrouped(99999.96, 5, 1, kEnglish), "9.999996E4");
  // The exponent form uses the locale's decimal separator too.
  EXPECT_EQ(FormatGrouped(1500, 3, 2, kGerman), "1,5E3");
}

struct GeneralRow {
  double value;
  const char* text;
};

class General : public ::testing::TestWithParam<GeneralRow> {};

TEST_P(General, ShortestUpTo15Digits) {
  EXPECT_EQ(FormatGeneral(GetParam().value, kEnglish), GetParam().text);
  EXPECT_EQ(FormatGeneral(GetParam().value, kGerman), Swapped(GetParam().text));
}

// One third is cut to 15 digits. The plain form holds down to 0.00001 and for a 15-digit integer,
// while 0.000001 and 1e16 take the exponent form.
INSTANTIATE_TEST_SUITE_P(
    Table, General,
    ::testing::Values(GeneralRow{0, "0"}, GeneralRow{5, "5"}, GeneralRow{-36, "-36"},
                      GeneralRow{12.25, "12.25"}, GeneralRow{0.1, "0.1"},
                      GeneralRow{1.0 / 3, "0.333333333333333"}, GeneralRow{0.00001, "0.00001"},
                      GeneralRow{0.000001, "1E-6"}, GeneralRow{123456789012345, "123456789012345"},
                      GeneralRow{1e16, "1E16"}));

// A refused text is an empty optional in the strict column and kLenientParseFailure in the lenient
// one.
struct ParseRow {
  const char* name;
  const char* text;
  std::optional<double> strict;
  double lenient;
};

class Parse : public ::testing::TestWithParam<ParseRow> {};

TEST_P(Parse, StrictAndLenientWithBothSeparatorPairs) {
  const ParseRow& row = GetParam();
  // The comparisons are exact, so a parse has to give the same double as the literal in the table.
  EXPECT_EQ(ParseStrictFloat(row.text, kEnglish), row.strict);
  EXPECT_EQ(ParseLenientFloat(row.text, kEnglish), row.lenient);
  EXPECT_EQ(ParseStrictFloat(Swapped(row.text), kGerman), row.strict);
  EXPECT_EQ(ParseLenientFloat(Swapped(row.text), kGerman), row.lenient);
  // The grouped parse is the lenient one without the failure value.
  const auto grouped = ParseGroupedFloat(row.text, kEnglish);
  // The grouped parse returns an optional, so a caller can tell a failure from a number without
  // comparing against a special value.
  EXPECT_EQ(grouped.value_or(kLenientParseFailure), row.lenient);
}

constexpr double kFail = kLenientParseFailure;

// One grouping separator passes the lenient parse, but "1,2,3" fails in both. Blanks around a
// number are accepted, a tab is not. Hex, "inf" and "nan", which strtod would take, are refused,
// and so is 1e999, which is beyond the range of a double.
INSTANTIATE_TEST_SUITE_P(
    Table, Parse,
    ::testing::Values(
        ParseRow{"BlanksAround", " 12.5 ", 12.5, 12.5}, ParseRow{"Exponent", "1e3", 1000, 1000},
        ParseRow{"Negative", "-0.5", -0.5, -0.5},
        ParseRow{"GroupedDecimal", "1,234.5", std::nullopt, 1234.5},
        ParseRow{"GroupedInteger", "1,500", std::nullopt, 1500},
        ParseRow{"GroupedFrequency", "23,625.0", std::nullopt, 23625},
        ParseRow{"BlankInside", "12 5", std::nullopt, kFail},
        ParseRow{"Empty", "", std::nullopt, kFail}, ParseRow{"Letters", "abc", std::nullopt, kFail},
        ParseRow{"TwoSeparators", "1,2,3", std::nullopt, kFail}, ParseRow{"PlusSign", "+7", 7, 7},
        ParseRow{"ExponentSigns", "-2.5E-2", -0.025, -0.025},
        ParseRow{"LeadingDecimal", ".5", 0.5, 0.5}, ParseRow{"TrailingDecimal", "5.", 5, 5},
        ParseRow{"OnlyDecimal", ".", std::nullopt, kFail},
        ParseRow{"OnlySign", "-", std::nullopt, kFail},
        ParseRow{"TwoDecimals", "1.2.3", std::nullopt, kFail},
        ParseRow{"ExponentWithoutDigits", "1e", std::nullopt, kFail},
        ParseRow{"Hex", "0x10", std::nullopt, kFail}, ParseRow{"Inf", "inf", std::nullopt, kFail},
        ParseRow{"NaN", "nan", std::nullopt, kFail}, ParseRow{"Tab", "\t1", std::nullopt, kFail},
        ParseRow{"Overflow", "1e999", std::nullopt, kFail},
        ParseRow{"BlankAfterSign", "- 1", std::nullopt, kFail}),
    [](const auto& info) { return std::string(info.param.name); });

// The German text is written out here, so this check does not depend on Swapped.
TEST(Parse, GermanGroupedValue) {
  EXPECT_EQ(ParseLenientFloat("1.234,5", kGerman), 1234.5);
  EXPECT_FALSE(ParseStrictFloat("1.234,5", kGerman));
}

TEST(Parse, MultiByteSeparators) {
  // U+202F takes three bytes in UTF-8, so a separator has to be handled as a string and not as one
  // char.
  const NumberSeparators french{",", "\u202F"};
  EXPECT_EQ(ParseLenientFloat("23\u202F625,0", french), 23625);
  EXPECT_EQ(FormatGrouped(23625, 5, 1, french), "23\u202F625,0");
}

TEST(Units, Conversions) {
  EXPECT_EQ(DbFromMagnitude(1.0), 0.0);
  // A magnitude is 10 to the power of dB / 20, so -6 dB gives 10^-0.3, about 0.501187.
  EXPECT_NEAR(MagnitudeFromDb(-6), 0.501187, 5e-7);
  EXPECT_EQ(RadiansFromDegrees(180), M_PI);
  EXPECT_EQ(DegreesFromRadians(M_PI), 180.0);
  EXPECT_NEAR(DbFromMagnitude(2.0), 6.0206, 1e-4);
  EXPECT_NEAR(DbFromMagnitude(MagnitudeFromDb(3.25)), 3.25, 1e-14);
}

}  // namespace
}  // namespace trimscribe
