// What the text of one tick label stands for, as charts print it: "20",
// "1k", "2.5k", "1 kHz", "20 Hz", "10^3" (and "10³"), "1e3", "1E+04", "+5",
// "−10" (U+2212 or a hyphen), "5 dB", "0dB", "-90°". Pure: the axes finder,
// the digitizer window's cells and the vector-chart reader all read labels
// through it.
//
// Characters a reader confuses with digits (O and o for 0, l, I and | for 1,
// S and s for 5) are read as the digit inside the number: no tick label holds
// those letters there. A raised ring after a number that is not 10 is a
// degree sign, not an exponent.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trimscribe {

enum class LabelUnit { None, Hertz, Decibel, Degree };

// How a label's comma is read: the chart's own decimal mark, a thousands
// separator, or whichever the text alone allows (a comma followed by exactly
// three digits groups thousands, any other comma is a decimal mark).
enum class DecimalMark { Point, Comma, Either };

struct TickLabel {
  double Value = 0;
  LabelUnit Unit = LabelUnit::None;
  bool PowerOfTen = false;    // written as 10^N, 10 with a raised N, or 1eN
  bool Signed = false;        // an explicit + or − in front
  bool DecimalComma = false;  // a comma was read as the decimal mark
};

// Nothing when the text is no tick label.
std::optional<TickLabel> ReadTickLabel(std::string_view text,
                                       DecimalMark mark = DecimalMark::Either);

// The value only, read with DecimalMark::Either.
std::optional<double> ParseTickLabel(std::string_view text);

// The decimal mark the labels of one axis show: Comma when any of them holds
// a comma that can only be a decimal mark ("2,5", "0,25"), else Point. A
// chart keeps one mark, so "1,000" beside "2,5" is read as 1.
DecimalMark DecimalMarkOf(const std::vector<std::string>& texts);

}  // namespace trimscribe
