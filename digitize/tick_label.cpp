// The text is first brought to a few ASCII spellings (every minus a hyphen,
// superscripts after a caret, the degree sign as '@', spaces gone), then read
// from the right: unit, kilo, exponent, number.
#include "digitize/tick_label.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace trimscribe {

namespace {

constexpr char kDegree = '@';
constexpr int kMostPower = 15;

// One code point of UTF-8 text at `at`, with its length; a stray byte is
// returned as itself with length 1 and is never any of the characters below.
std::pair<char32_t, std::size_t> CodePoint(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  const auto continued = [&](std::size_t count) {
    for (std::size_t i = 1; i <= count; ++i)
      if (at + i >= text.size() || (byte(at + i) & 0xC0) != 0x80)
        return false;
    return true;
  };
  if (lead < 0x80)
    return {lead, 1};
  if ((lead & 0xE0) == 0xC0 && continued(1))
    return {static_cast<char32_t>(((lead & 0x1F) << 6) | (byte(at + 1) & 0x3F)), 2};
  if ((lead & 0xF0) == 0xE0 && continued(2))
    return {static_cast<char32_t>(((lead & 0x0F) << 12) | ((byte(at + 1) & 0x3F) << 6) |
                                  (byte(at + 2) & 0x3F)),
            3};
  return {0xFFFD, 1};
}

// The digit a superscript code point stands for, '-' or '+' for its signs,
// 0 for none.
char Superscript(char32_t c) {
  switch (c) {
    case U'\u00B9':
      return '1';
    case U'\u00B2':
      return '2';
    case U'\u00B3':
      return '3';
    case U'\u2070':
      return '0';
    case U'\u207A':
      return '+';
    case U'\u207B':
      return '-';
    default:
      if (c >= U'\u2074' && c <= U'\u2079')
        return static_cast<char>('4' + (c - U'\u2074'));
      return 0;
  }
}

bool IsMinus(char32_t c) {
  return c == U'\u2212' || c == U'\u2010' || c == U'\u2011' || c == U'\u2012' || c == U'\u2013' ||
         c == U'\uFE63' || c == U'\uFF0D';
}

bool IsSpace(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == U'\u00A0' ||
         (c >= U'\u2000' && c <= U'\u200B') || c == U'\u202F';
}

// Nothing when the text holds a character no tick label can.
std::optional<std::string> Normalise(std::string_view text) {
  std::string s;
  bool raised = false;
  for (std::size_t at = 0; at < text.size();) {
    const auto [c, length] = CodePoint(text, at);
    at += length;
    if (IsSpace(c))
      continue;
    if (const char digit = Superscript(c); digit != 0) {
      if (!raised)
        s += '^';
      raised = true;
      s += digit;
      continue;
    }
    raised = false;
    if (IsMinus(c))
      s += '-';
    else if (c == U'\u00B0' || c == U'\u00BA' || c == U'\u02DA')
      s += kDegree;
    else if (c == U'\u00D7' || c == U'\u00B7' || c == U'\u22C5')
      s += 'x';
    else if (c < 0x80 && c != static_cast<char32_t>(kDegree))
      s += static_cast<char>(c);
    else
      return std::nullopt;
  }
  return s;
}

bool EndsWith(const std::string& s, std::string_view suffix) {
  if (s.size() < suffix.size())
    return false;
  for (std::size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) != suffix[i])
      return false;
  return true;
}

// Letters read in place of digits inside a number.
std::string Digits(std::string s) {
  for (char& c : s) {
    switch (c) {
      case 'O':
      case 'o':
        c = '0';
        break;
      case 'l':
      case 'I':
      case '|':
        c = '1';
        break;
      case 'S':
      case 's':
        c = '5';
        break;
      default:
        break;
    }
  }
  return s;
}

bool AllDigits(std::string_view s) {
  for (const char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c)))
      return false;
  return !s.empty();
}

// Whether the digits before a decimal mark are grouped in threes by
// `separator` ("20,000", "1.000.000"); also true for digits with none.
bool GroupedInThrees(std::string_view whole, char separator) {
  std::size_t start = 0;
  bool first = true;
  while (true) {
    const std::size_t end = whole.find(separator, start);
    const std::string_view group = whole.substr(start, end - start);
    if (!AllDigits(group))
      return false;
    if (first ? group.size() > 3 && end != std::string_view::npos : group.size() != 3)
      return false;
    first = false;
    if (end == std::string_view::npos)
      return true;
    start = end + 1;
  }
}

struct Decimal {
  double Value = 0;
  bool Signed = false;
  bool DecimalComma = false;
};

// An optionally signed decimal number with the decimal mark and thousands
// separator `mark` allows.
std::optional<Decimal> ReadDecimal(std::string s, DecimalMark mark) {
  Decimal result;
  std::string sign;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    result.Signed = true;
    if (s[0] == '-')
      sign = "-";
    s.erase(0, 1);
  }
  if (s.empty())
    return std::nullopt;
  const std::size_t lastComma = s.rfind(',');
  const std::size_t lastPoint = s.rfind('.');
  const bool commas = lastComma != std::string::npos;
  const bool points = lastPoint != std::string::npos;
  char decimal = 0;  // the decimal mark used, if any
  if (mark == DecimalMark::Point) {
    decimal = points ? '.' : 0;
  } else if (mark == DecimalMark::Comma) {
    decimal = commas ? ',' : 0;
  } else if (commas && points) {
    decimal = lastComma > lastPoint ? ',' : '.';
  } else if (commas) {
    // "20,000" groups thousands; "2,5" and "0,25" can only be decimals.
    decimal = GroupedInThrees(s, ',') ? 0 : ',';
  } else if (points) {
    decimal = s.find('.') == lastPoint || !GroupedInThrees(s, '.') ? '.' : 0;
  }
  const char separator = decimal == ',' ? '.' : decimal == '.' ? ',' : commas ? ',' : '.';
  const std::size_t at = decimal != 0 ? s.rfind(decimal) : std::string::npos;
  const std::string whole = s.substr(0, at);
  const std::string fraction = at == std::string::npos ? "" : s.substr(at + 1);
  if (whole.empty() && fraction.empty())
    return std::nullopt;
  if (!whole.empty() && !GroupedInThrees(whole, separator))
    return std::nullopt;
  if (at != std::string::npos && !AllDigits(fraction))
    return std::nullopt;
  std::string plain = sign;
  for (const char c : whole)
    if (c != separator)
      plain += c;
  if (plain.size() == sign.size())
    plain += '0';
  if (!fraction.empty())
    plain += "." + fraction;
  const auto [end, error] =
      std::from_chars(plain.data(), plain.data() + plain.size(), result.Value);
  if (error != std::errc() || end != plain.data() + plain.size())
    return std::nullopt;
  result.DecimalComma = decimal == ',';
  return result;
}

std::optional<int> ReadPower(std::string s) {
  if (s.size() >= 2 && s.front() == '{' && s.back() == '}')
    s = s.substr(1, s.size() - 2);
  s = Digits(s);
  const char* first = s.data();
  const char* last = s.data() + s.size();
  if (first != last && *first == '+')
    ++first;
  int power = 0;
  const auto [end, error] = std::from_chars(first, last, power);
  if (error != std::errc() || end != last || first == last || std::abs(power) > kMostPower)
    return std::nullopt;
  return power;
}

}  // namespace

std::optional<TickLabel> ReadTickLabel(std::string_view text, DecimalMark mark) {
  const std::optional<std::string> normal = Normalise(text);
  if (!normal)
    return std::nullopt;
  std::string s = *normal;
  TickLabel label;

  // A raised ring after a number that is not 10 reads as an exponent to a
  // reader that sees only the box's shape.
  if (const std::size_t caret = s.find('^'); caret != std::string::npos) {
    const std::string power = s.substr(caret + 1);
    const bool ring = power == std::string(1, kDegree) || power == "o" || power == "O";
    if (ring || (power == "0" && Digits(s.substr(0, caret)) != "10"))
      s = s.substr(0, caret) + kDegree;
  }
  if (!s.empty() && s.back() == kDegree) {
    label.Unit = LabelUnit::Degree;
    s.pop_back();
  } else if (EndsWith(s, "deg")) {
    label.Unit = LabelUnit::Degree;
    s.resize(s.size() - 3);
  } else if (EndsWith(s, "hz")) {
    label.Unit = LabelUnit::Hertz;
    s.resize(s.size() - 2);
  } else if (EndsWith(s, "db")) {
    label.Unit = LabelUnit::Decibel;
    s.resize(s.size() - 2);
  }
  double factor = 1;
  if (label.Unit == LabelUnit::None || label.Unit == LabelUnit::Hertz) {
    if (!s.empty() && (s.back() == 'k' || s.back() == 'K')) {
      factor = 1000;
      s.pop_back();
    }
  }
  if (s.empty())
    return std::nullopt;

  // The exponent: "10^3", "2x10^3", "1e3", "1E+04".
  std::optional<int> power;
  std::string mantissa = s;
  if (const std::size_t caret = s.find('^'); caret != std::string::npos) {
    power = ReadPower(s.substr(caret + 1));
    std::string base = Digits(s.substr(0, caret));
    std::string front = "1";
    if (const std::size_t times = base.rfind('x'); times != std::string::npos) {
      front = base.substr(0, times);
      base = base.substr(times + 1);
    }
    if (!power || base != "10")
      return std::nullopt;
    mantissa = front;
    label.PowerOfTen = true;
  } else if (const std::size_t e = s.find_first_of("eE"); e != std::string::npos) {
    power = ReadPower(s.substr(e + 1));
    if (!power)
      return std::nullopt;
    mantissa = s.substr(0, e);
    label.PowerOfTen = true;
  }
  // A leading sign, then the digits.
  if (mantissa.empty())
    return std::nullopt;
  const std::optional<Decimal> number =
      ReadDecimal(mantissa.front() == '+' || mantissa.front() == '-'
                      ? mantissa.front() + Digits(mantissa.substr(1))
                      : Digits(mantissa),
                  mark);
  if (!number)
    return std::nullopt;
  // "1e-1" read by the library is exactly the double a chart means by 10^-1,
  // which pow need not give.
  label.Value = number->Value * factor *
                (power ? std::strtod(("1e" + std::to_string(*power)).c_str(), nullptr) : 1.0);
  label.Signed = number->Signed;
  label.DecimalComma = number->DecimalComma;
  if (!std::isfinite(label.Value))
    return std::nullopt;
  return label;
}

std::optional<double> ParseTickLabel(std::string_view text) {
  const auto label = ReadTickLabel(text);
  if (!label)
    return std::nullopt;
  return label->Value;
}

DecimalMark DecimalMarkOf(const std::vector<std::string>& texts) {
  for (const std::string& text : texts)
    if (const auto label = ReadTickLabel(text); label && label->DecimalComma)
      return DecimalMark::Comma;
  return DecimalMark::Point;
}

}  // namespace trimscribe
