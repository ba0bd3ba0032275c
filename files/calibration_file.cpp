// Calibration file parser.
#include "files/calibration_file.h"

#include <charconv>
#include <cmath>

#include "model/text.h"

namespace trimscribe {

namespace {

constexpr std::string_view kColumnSeparators = " \t,;";

// The curve's phase slope between two points is their phase difference over
// ln of their frequency ratio, which for neighbouring doubles is about 1e-16;
// below this size (in degrees) the slope still fits in a double, so no grid
// point becomes infinite.
constexpr double kLargestPhase = 1e290;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The strings a number's decimal point may be written as.
using DecimalPoints = std::vector<std::string_view>;

struct ScannedNumber {
  double Value = 0;
  std::size_t Length = 0;  // characters of the text it took
};

// The longest number at the start of `text`: an optional sign, digits with at
// most one decimal point (digits may be missing on one side of it, as in
// "-.790"), an optional exponent. Out-of-range values read as no number.
std::optional<ScannedNumber> ScanNumber(std::string_view text, const DecimalPoints& decimals) {
  std::string plain;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-')
      plain += '-';
    ++i;
  }
  int digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i, ++digits)
    plain += text[i];
  for (std::string_view decimal : decimals) {
    if (!decimal.empty() && text.substr(i).starts_with(decimal)) {
      plain += '.';
      i += decimal.size();
      for (; i < text.size() && IsDigit(text[i]); ++i, ++digits)
        plain += text[i];
      break;
    }
  }
  if (digits == 0)
    return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-'))
      exponent += text[j++];
    const std::size_t firstDigit = j;
    for (; j < text.size() && IsDigit(text[j]); ++j)
      exponent += text[j];
    if (j > firstDigit) {
      plain += exponent;
      i = j;
    }
  }
  double value = 0;
  const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value))
    return std::nullopt;
  return ScannedNumber{value, i};
}

std::optional<double> ReadNumber(std::string_view text, const DecimalPoints& decimals) {
  const auto number = ScanNumber(text, decimals);
  if (!number || number->Length != text.size())
    return std::nullopt;
  return number->Value;
}

std::vector<std::string_view> SplitFields(std::string_view line, std::string_view separators) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (start < line.size()) {
    start = line.find_first_not_of(separators, start);
    if (start == std::string_view::npos)
      break;
    std::size_t end = line.find_first_of(separators, start);
    if (end == std::string_view::npos)
      end = line.size();
    fields.push_back(line.substr(start, end - start));
    start = end;
  }
  return fields;
}

struct LineValues {
  double Frequency = 0;
  double Level = 0;
  double Phase = 0;
};

// How numbers are read from the lines of one file, given the user's decimal
// separator.
class NumberReader {
 public:
  explicit NumberReader(const NumberSeparators& separators) {
    const std::string_view local = separators.Decimal;
    plainDecimals_ = {"."};
    if (!local.empty() && local != ".") {
      if (local.size() == 1 && kColumnSeparators.find(local[0]) != std::string_view::npos) {
        // Only a comma or semicolon makes sense here; a blank or tab cannot
        // be told from the space between columns at all.
        if (!IsBlank(local[0])) {
          localSeparatorDecimals_ = {".", local};
          for (char c : kColumnSeparators) {
            if (c != local[0])
              separatorsWithoutLocal_ += c;
          }
        }
      } else {
        plainDecimals_.push_back(local);
      }
    }
    sensitivityDecimals_ =
        localSeparatorDecimals_.empty() ? plainDecimals_ : localSeparatorDecimals_;
  }

  // Frequency, level and phase of a point line; nothing for any other line.
  // A third column that is not a number, and any column after it, is ignored.
  std::optional<LineValues> Point(std::string_view line) const {
    if (!localSeparatorDecimals_.empty()) {
      if (auto values =
              Columns(SplitFields(line, separatorsWithoutLocal_), localSeparatorDecimals_))
        return values;
    }
    return Columns(SplitFields(line, kColumnSeparators), plainDecimals_);
  }

  const DecimalPoints& SensitivityDecimals() const { return sensitivityDecimals_; }

 private:
  static std::optional<LineValues> Columns(const std::vector<std::string_view>& fields,
                                           const DecimalPoints& decimals) {
    if (fields.size() < 2)
      return std::nullopt;
    const auto frequency = ReadNumber(fields[0], decimals);
    const auto level = ReadNumber(fields[1], decimals);
    if (!frequency || !level)
      return std::nullopt;
    const auto phase = fields.size() >= 3 ? ReadNumber(fields[2], decimals) : std::nullopt;
    return LineValues{*frequency, *level, phase.value_or(0.0)};
  }

  DecimalPoints plainDecimals_;
  DecimalPoints localSeparatorDecimals_;
  DecimalPoints sensitivityDecimals_;
  std::string separatorsWithoutLocal_;
};

// `"Sens Factor =-2.790dB, SERNO: 7033921"` (quotes optional, anything after
// the value ignored) or `*1000Hz<TAB>-41.1`.
std::optional<CalibrationSensitivity> ReadSensitivityLine(std::string_view line,
                                                          const DecimalPoints& decimals) {
  std::string_view text = Trim(line);
  if (!text.empty() && text.front() == '"')
    text = TrimLeft(text.substr(1));
  if (StartsWithNoCase(text, "sens factor")) {
    text = TrimLeft(text.substr(11));
    if (text.empty() || text.front() != '=')
      return std::nullopt;
    const auto value = ScanNumber(TrimLeft(text.substr(1)), decimals);
    if (!value)
      return std::nullopt;
    return CalibrationSensitivity{value->Value, std::nullopt};
  }
  if (!text.empty() && text.front() == '*') {
    text = TrimLeft(text.substr(1));
    const auto frequency = ScanNumber(text, decimals);
    if (!frequency || frequency->Value <= 0)
      return std::nullopt;
    text = TrimLeft(text.substr(frequency->Length));
    if (!StartsWithNoCase(text, "hz"))
      return std::nullopt;
    text = text.substr(2);
    const std::size_t valueStart = text.find_first_not_of(kColumnSeparators);
    if (valueStart == 0 || valueStart == std::string_view::npos)
      return std::nullopt;
    const auto value = ScanNumber(text.substr(valueStart), decimals);
    if (!value)
      return std::nullopt;
    return CalibrationSensitivity{value->Value, frequency->Value};
  }
  return std::nullopt;
}

}  // namespace

std::variant<CalibrationFile, Refusal> ParseCalibrationFile(std::string_view text,
                                                            const NumberSeparators& separators) {
  const std::vector<std::string_view> lines = SplitTextLines(text);
  const NumberReader reader(separators);
  const auto number = [&separators](double value) { return FormatGeneral(value, separators); };

  CalibrationFile file;
  bool anyText = false;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::string_view line = lines[index];
    const int lineNumber = static_cast<int>(index) + 1;
    if (Trim(line).empty())
      continue;
    const bool firstText = !anyText;
    anyText = true;
    if (firstText) {
      if (auto sensitivity = ReadSensitivityLine(line, reader.SensitivityDecimals())) {
        file.Sensitivity = sensitivity;
        continue;
      }
    }
    const auto values = reader.Point(line);
    if (!values) {
      ++file.SkippedLines;
      continue;
    }
    if (!(values->Frequency > 0)) {
      return Refusal{LinePrefix(lineNumber) + "the frequency " + number(values->Frequency) +
                         " Hz is not above 0 Hz",
                     lineNumber};
    }
    const double magnitude = MagnitudeFromDb(values->Level);
    if (!std::isfinite(magnitude) || !(magnitude > 0)) {
      return Refusal{
          LinePrefix(lineNumber) + "the level " + number(values->Level) + " dB is out of range",
          lineNumber};
    }
    if (std::fabs(values->Phase) > kLargestPhase) {
      return Refusal{LinePrefix(lineNumber) + "the phase " + number(values->Phase) +
                         " degrees is out of range",
                     lineNumber};
    }
    if (!file.Points.empty() && !(values->Frequency > file.Points.back().Frequency)) {
      const CalibrationPoint& previous = file.Points.back();
      return Refusal{LinePrefix(lineNumber) + "the frequencies must ascend, but " +
                         number(values->Frequency) + " Hz follows " + number(previous.Frequency) +
                         " Hz (line " + std::to_string(previous.Line) + ")",
                     lineNumber};
    }
    file.Points.push_back({lineNumber, values->Frequency, values->Level, values->Phase});
  }
  if (!anyText)
    return Refusal{"The file is empty: it holds no calibration points.", std::nullopt};
  if (file.Points.empty()) {
    return Refusal{
        "The file holds no calibration points: no line reads as a frequency and a level.",
        std::nullopt};
  }
  return file;
}

std::vector<LevelPoint> CalibrationFile::Curve() const {
  std::vector<LevelPoint> curve;
  curve.reserve(Points.size());
  for (const CalibrationPoint& point : Points)
    curve.push_back({point.Frequency, point.Level, point.Phase});
  return curve;
}

}  // namespace trimscribe
