// Units, number formats and parses. Decimal rounding is done on the digit
// string so that "5 or more rounds up" holds exactly, independent of the C
// library's round-half-even conversions.
#include "model/units.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace trimscribe {

double DbFromMagnitude(double magnitude) {
  return static_cast<double>(std::log(static_cast<long double>(magnitude)) * 20.0L /
                             std::log(10.0L));
}

double MagnitudeFromDb(double level) {
  return static_cast<double>(std::exp(std::log(10.0L) * level / 20.0L));
}

double DegreesFromRadians(double radians) {
  return static_cast<double>(static_cast<long double>(radians) * 180.0L / kPi);
}

double RadiansFromDegrees(double degrees) {
  return static_cast<double>(static_cast<long double>(degrees) * kPi / 180.0L);
}

namespace {

// A non-negative value as decimal digits: value = 0.Digits * 10^PointPosition.
// Digits is empty for zero and has no trailing zeros.
struct DecimalDigits {
  std::string Digits;
  int PointPosition = 0;
};

// Rounds |value| to at most `significant` significant digits and at most
// `decimals` digits after the decimal point, halves away from zero.
DecimalDigits RoundDecimal(double value, int significant, int decimals) {
  char buffer[64];
  // 40 significant digits are far more than any double needs to decide the
  // rounding of its first 17, so this text is as good as the exact value.
  std::snprintf(buffer, sizeof buffer, "%.39e", std::fabs(value));
  const std::string text = buffer;
  const std::size_t e = text.find('e');
  std::string all = text.substr(0, 1) + text.substr(2, e - 2);
  DecimalDigits result;
  result.PointPosition = std::stoi(text.substr(e + 1)) + 1;
  if (all.find_first_not_of('0') == std::string::npos)
    return {};

  const int keep =
      std::min({significant, result.PointPosition + decimals, static_cast<int>(all.size()) - 1});
  if (keep < 0)
    return {};
  bool roundUp = all[static_cast<std::size_t>(keep)] >= '5';
  std::string kept = all.substr(0, static_cast<std::size_t>(keep));
  for (int i = keep - 1; roundUp && i >= 0; --i) {
    char& digit = kept[static_cast<std::size_t>(i)];
    if (digit == '9') {
      digit = '0';
    } else {
      ++digit;
      roundUp = false;
    }
  }
  if (roundUp) {
    kept.insert(kept.begin(), '1');
    ++result.PointPosition;
  }
  const std::size_t last = kept.find_last_not_of('0');
  if (last == std::string::npos)
    return {};
  kept.erase(last + 1);
  result.Digits = kept;
  return result;
}

std::string Sign(double value, const DecimalDigits& digits) {
  return (value < 0 && !digits.Digits.empty()) ? "-" : "";
}

// d.ddd E exponent, for values the plain forms cannot hold.
std::string ExponentForm(double value, const DecimalDigits& digits,
                         const NumberSeparators& separators) {
  std::string text = Sign(value, digits) + digits.Digits.substr(0, 1);
  if (digits.Digits.size() > 1)
    text += separators.Decimal + digits.Digits.substr(1);
  return text + "E" + std::to_string(digits.PointPosition - 1);
}

// The i-th digit of the rounded value counted from its most significant
// digit, or '0' beyond the digits kept.
char DigitAt(const DecimalDigits& digits, int i) {
  return (i >= 0 && i < static_cast<int>(digits.Digits.size()))
             ? digits.Digits[static_cast<std::size_t>(i)]
             : '0';
}

// NaN and the infinities have no digits; they are named instead.
std::optional<std::string> NonFiniteText(double value) {
  if (std::isnan(value))
    return "NAN";
  if (std::isinf(value))
    return value < 0 ? "-INF" : "INF";
  return std::nullopt;
}

}  // namespace

std::string FormatGrouped(double value, int significant, int decimals,
                          const NumberSeparators& separators) {
  if (const auto text = NonFiniteText(value))
    return *text;
  const DecimalDigits digits = RoundDecimal(value, significant, decimals);
  const int integerDigits = digits.Digits.empty() ? 0 : std::max(0, digits.PointPosition);
  if (integerDigits > significant) {
    return ExponentForm(value, RoundDecimal(value, 15, 400), separators);
  }
  std::string text = Sign(value, digits);
  if (integerDigits == 0) {
    text += '0';
  } else {
    for (int i = 0; i < integerDigits; ++i) {
      if (i > 0 && (integerDigits - i) % 3 == 0)
        text += separators.Thousands;
      text += DigitAt(digits, i);
    }
  }
  if (decimals > 0) {
    text += separators.Decimal;
    for (int i = 0; i < decimals; ++i)
      text += DigitAt(digits, digits.PointPosition + i);
  }
  return text;
}

std::string FormatGeneral(double value, const NumberSeparators& separators) {
  if (const auto text = NonFiniteText(value))
    return *text;
  const DecimalDigits digits = RoundDecimal(value, 15, 400);
  if (digits.Digits.empty())
    return "0";
  if (digits.PointPosition > 15 || std::fabs(value) < 0.00001) {
    return ExponentForm(value, digits, separators);
  }
  std::string text = Sign(value, digits);
  const int count = static_cast<int>(digits.Digits.size());
  if (digits.PointPosition <= 0) {
    text += "0" + separators.Decimal +
            std::string(static_cast<std::size_t>(-digits.PointPosition), '0') + digits.Digits;
    return text;
  }
  for (int i = 0; i < digits.PointPosition; ++i)
    text += DigitAt(digits, i);
  if (count > digits.PointPosition) {
    text +=
        separators.Decimal + digits.Digits.substr(static_cast<std::size_t>(digits.PointPosition));
  }
  return text;
}

std::optional<double> ParseStrictFloat(std::string_view text, const NumberSeparators& separators) {
  std::size_t pos = 0;
  const auto atEnd = [&] { return pos >= text.size(); };
  const auto isDigit = [&] { return !atEnd() && text[pos] >= '0' && text[pos] <= '9'; };
  while (!atEnd() && text[pos] == ' ')
    ++pos;

  // The number is rebuilt in the C form ("-123.45e6") for from_chars, which
  // does not depend on the process locale.
  std::string plain;
  if (!atEnd() && (text[pos] == '+' || text[pos] == '-')) {
    if (text[pos] == '-')
      plain += '-';
    ++pos;
  }
  int mantissaDigits = 0;
  bool seenDecimal = false;
  for (;;) {
    if (isDigit()) {
      plain += text[pos++];
      ++mantissaDigits;
    } else if (!seenDecimal && !separators.Decimal.empty() &&
               text.substr(pos).starts_with(separators.Decimal)) {
      seenDecimal = true;
      plain += '.';
      pos += separators.Decimal.size();
    } else {
      break;
    }
  }
  if (mantissaDigits == 0)
    return std::nullopt;
  if (!atEnd() && (text[pos] == 'e' || text[pos] == 'E')) {
    plain += 'e';
    ++pos;
    if (!atEnd() && (text[pos] == '+' || text[pos] == '-'))
      plain += text[pos++];
    if (!isDigit())
      return std::nullopt;
    while (isDigit())
      plain += text[pos++];
  }
  while (!atEnd() && text[pos] == ' ')
    ++pos;
  if (!atEnd())
    return std::nullopt;

  double value = 0;
  const char* first = plain.data();
  const char* last = first + plain.size();
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last)
    return std::nullopt;
  return value;
}

std::optional<double> ParseGroupedFloat(std::string_view text, const NumberSeparators& separators) {
  if (const auto value = ParseStrictFloat(text, separators))
    return value;
  if (separators.Thousands.empty())
    return std::nullopt;
  const std::size_t at = text.find(separators.Thousands);
  if (at == std::string_view::npos)
    return std::nullopt;
  std::string joined(text.substr(0, at));
  joined += text.substr(at + separators.Thousands.size());
  return ParseStrictFloat(joined, separators);
}

double ParseLenientFloat(std::string_view text, const NumberSeparators& separators) {
  return ParseGroupedFloat(text, separators).value_or(kLenientParseFailure);
}

}  // namespace trimscribe
