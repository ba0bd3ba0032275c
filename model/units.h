// Conversions between stored and shown units, the number formats the editor
// shows values in, and the two ways it reads numbers from text.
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
