// Conversions between stored and shown units, the number formats the editor
// shows values in, and the ways it reads numbers that a user typed.
//
// Which reader serves which input (each is right for its own and wrong for
// the others, so pick by where the text comes from):
// - Text a user typed or a file of ours holds, in the user's separators:
//   here. ParseStrictFloat for a field that takes a plain number (levels,
//   phases, the point and connection panels, the levels and phases of a
//   connection text); ParseGroupedFloat where a thousands separator is
//   expected as well ("20,000": the derive and normalise frequencies, the
//   ruler, the digitizer's reference table); ParseLenientFloat where the
//   reader must answer with a number whatever the text (a frequency field or
//   a connection text's frequency, refused by its range afterwards).
// - A vendor's calibration or measurement file, whose decimal point is
//   either "." or the user's, with exponents and numbers running into units:
//   ScanNumber in files/calibration_file.cpp, which finds the longest number
//   at the start of a text.
// - An option of the batch tool, as scripts write it ("." whatever the
//   locale, the whole text, no grouping): the number reader of cli/options.h.
// - A chart's tick label as text recognition reads it ("1k", "10^3",
//   U+2212 for minus, "Hz", "dB"): ParseTickLabel in digitize/tick_label.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trimscribe {

// The user's decimal and thousands separators, one character each (UTF-8,
// possibly more than one byte), read once at start.
struct NumberSeparators {
  std::string Decimal = ".";
  std::string Thousands = ",";
};

inline constexpr long double kPi = 3.1415926535897932385L;
inline constexpr double kLenientParseFailure = -777777.0;

double DbFromMagnitude(double magnitude);
double MagnitudeFromDb(double level);
double DegreesFromRadians(double radians);
double RadiansFromDegrees(double degrees);

// The grouped number format (P, D): P significant digits, at most D decimals
// kept and exactly D written, thousands grouped.
std::string FormatGrouped(double value, int significant, int decimals,
                          const NumberSeparators& separators = {});

// Shortest text with up to 15 significant digits, no grouping.
std::string FormatGeneral(double value, const NumberSeparators& separators = {});

// A plain decimal number with optional blanks around it; no grouping.
std::optional<double> ParseStrictFloat(std::string_view text,
                                       const NumberSeparators& separators = {});

// The strict parse, retried once with the first thousands separator removed
// (so "20,000" reads as 20000); nothing when neither reads.
std::optional<double> ParseGroupedFloat(std::string_view text,
                                        const NumberSeparators& separators = {});

// The strict parse, retried once with the first thousands separator removed;
// kLenientParseFailure when neither reads.
double ParseLenientFloat(std::string_view text, const NumberSeparators& separators = {});

}  // namespace trimscribe
