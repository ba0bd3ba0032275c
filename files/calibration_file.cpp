// Calibration file parser.
#include "files/calibration_file.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "model/text.h"
#include "model/value_range.h"

namespace trimscribe {

namespace {

constexpr std::string_view kColumnSeparators = " \t,;";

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
  bool PhaseRead = false;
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
  // A phase column that is not a number, and any column not read, is ignored.
  std::optional<LineValues> Point(std::string_view line, const CalibrationColumns& columns) const {
    if (!localSeparatorDecimals_.empty()) {
      if (auto values =
              Read(SplitFields(line, separatorsWithoutLocal_), columns, localSeparatorDecimals_))
        return values;
    }
    return Read(SplitFields(line, kColumnSeparators), columns, plainDecimals_);
  }

  const DecimalPoints& SensitivityDecimals() const { return sensitivityDecimals_; }

 private:
  static std::optional<LineValues> Read(const std::vector<std::string_view>& fields,
                                        const CalibrationColumns& columns,
                                        const DecimalPoints& decimals) {
    const auto field = [&](std::optional<int> column) -> std::optional<double> {
      if (!column || static_cast<std::size_t>(*column) >= fields.size())
        return std::nullopt;
      return ReadNumber(fields[static_cast<std::size_t>(*column)], decimals);
    };
    const auto frequency = field(columns.Frequency);
    const auto level = field(columns.Level);
    if (!frequency || !level)
      return std::nullopt;
    const auto phase = field(columns.Phase);
    return LineValues{*frequency, *level, phase.value_or(0.0), phase.has_value()};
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
    return CalibrationSensitivity{value->Value, std::nullopt, ""};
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
    return CalibrationSensitivity{value->Value, frequency->Value, ""};
  }
  return std::nullopt;
}

std::string_view WithoutCommentMarks(std::string_view line) {
  std::string_view text = Trim(line);
  while (!text.empty() && std::string_view("*;#%!\"'").find(text.front()) != std::string_view::npos)
    text = TrimLeft(text.substr(1));
  return text;
}

struct SensitivityUnit {
  std::string_view Name;  // lower case, blanks as written in the commonest form
  double (*ToDbReVoltPerPascal)(double value);  // nothing when not above 0
};

double DbFromVolts(double volts) {
  return volts > 0 ? 20 * std::log10(volts) : NAN;
}

// Longer names first, so that "dB re 1V/Pa" is not taken for a bare "dB".
constexpr SensitivityUnit kSensitivityUnits[] = {
    {"mv/pa", [](double v) { return DbFromVolts(v / 1000); }},
    {"v/pa", DbFromVolts},
    {"db re 1 v/pa", [](double v) { return v; }},
    {"db re 1v/pa", [](double v) { return v; }},
    {"dbv", [](double v) { return v; }},
};

// "at 1000 Hz" after the value, or nothing.
std::optional<double> AtFrequency(std::string_view text, const DecimalPoints& decimals) {
  text = TrimLeft(text);
  if (!StartsWithNoCase(text, "at "))
    return std::nullopt;
  const auto frequency = ScanNumber(TrimLeft(text.substr(3)), decimals);
  if (!frequency || !(frequency->Value > 0))
    return std::nullopt;
  text = TrimLeft(TrimLeft(text.substr(3)).substr(frequency->Length));
  if (!StartsWithNoCase(text, "hz"))
    return std::nullopt;
  return frequency->Value;
}

// "sensitivity = 11.84 mV/Pa" and the other units, with ":" or nothing in
// place of "=", behind any comment mark. A bare "dB" reads as the dB of the
// unit-less forms, so that the text export's own line reads back.
std::optional<CalibrationSensitivity> ReadSensitivityKeyword(std::string_view line,
                                                             const DecimalPoints& decimals) {
  std::string_view text = WithoutCommentMarks(line);
  constexpr std::string_view kKeyword = "sensitivity";
  if (!StartsWithNoCase(text, kKeyword))
    return std::nullopt;
  text = TrimLeft(text.substr(kKeyword.size()));
  if (!text.empty() && (text.front() == '=' || text.front() == ':'))
    text = TrimLeft(text.substr(1));
  const auto value = ScanNumber(text, decimals);
  if (!value)
    return std::nullopt;
  std::string_view rest = TrimLeft(text.substr(value->Length));
  for (const SensitivityUnit& unit : kSensitivityUnits) {
    if (!StartsWithNoCase(rest, unit.Name))
      continue;
    const double level = unit.ToDbReVoltPerPascal(value->Value);
    if (!std::isfinite(level))
      return std::nullopt;
    const std::size_t end = static_cast<std::size_t>(rest.data() - text.data()) + unit.Name.size();
    return CalibrationSensitivity{level, AtFrequency(rest.substr(unit.Name.size()), decimals),
                                  std::string(text.substr(0, end))};
  }
  // "dB" alone, not "dBFS" or "dBu", whose reference is no pascal.
  const bool bareDb = StartsWithNoCase(rest, "db") &&
                      (rest.size() == 2 || !std::isalpha(static_cast<unsigned char>(rest[2])));
  if (bareDb)
    return CalibrationSensitivity{value->Value, AtFrequency(rest.substr(2), decimals), ""};
  return std::nullopt;
}

enum class ColumnRole { Frequency, Level, Phase, Other };

bool ContainsNoCase(std::string_view text, std::string_view part) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (StartsWithNoCase(text.substr(at), part))
      return true;
  }
  return false;
}

ColumnRole RoleOf(std::string_view name) {
  // Named first, so that "Group Delay (deg)" is never phase.
  for (std::string_view other : {"delay", "coher", "imped"}) {
    if (ContainsNoCase(name, other))
      return ColumnRole::Other;
  }
  if (StartsWithNoCase(name, "freq") || StartsWithNoCase(name, "hz") ||
      (name.size() == 1 && StartsWithNoCase(name, "f")) || StartsWithNoCase(name, "f(") ||
      StartsWithNoCase(name, "f["))
    return ColumnRole::Frequency;
  if (ContainsNoCase(name, "phase") || StartsWithNoCase(name, "deg"))
    return ColumnRole::Phase;
  for (std::string_view level : {"db", "spl", "level", "mag", "response", "ampl", "gain"}) {
    if (ContainsNoCase(name, level))
      return ColumnRole::Level;
  }
  return ColumnRole::Other;
}

// The names a header line gives, split at commas, semicolons or tabs when it
// has any, otherwise at blanks, keeping a unit in brackets with its name
// ("Freq (Hz)").
std::vector<std::string> HeaderNames(std::string_view line) {
  std::string_view text = WithoutCommentMarks(line);
  // A label such as "Data:" before the names.
  const std::size_t firstBlank = text.find_first_of(" \t");
  if (firstBlank != std::string_view::npos && firstBlank > 0 && text[firstBlank - 1] == ':')
    text = TrimLeft(text.substr(firstBlank));
  const bool blanksOnly = text.find_first_of(",;\t") == std::string_view::npos;
  std::vector<std::string> names;
  for (std::string_view field : SplitFields(text, blanksOnly ? " " : ",;\t")) {
    field = Trim(field);
    while (!field.empty() && (field.front() == '"' || field.front() == '\''))
      field.remove_prefix(1);
    while (!field.empty() && (field.back() == '"' || field.back() == '\''))
      field.remove_suffix(1);
    if (field.empty())
      continue;
    if (blanksOnly && !names.empty() && (field.front() == '(' || field.front() == '['))
      names.back().append(" ").append(field);
    else
      names.emplace_back(field);
  }
  return names;
}

// The columns a line names, or nothing when it is no column header: it must
// name the level once, phase and frequency at most once (frequency only
// first), and hold no numbers and no more other words than known names, so
// that a sentence or a setting in a comment is not taken for one. Without a
// frequency name the names start at the second column.
std::optional<CalibrationColumns> ReadColumnHeader(std::string_view line) {
  const std::vector<std::string> names = HeaderNames(line);
  if (names.size() < 2)
    return std::nullopt;
  int counts[4] = {};
  std::optional<int> level, phase;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // A number is a value, never a column's name.
    if (ScanNumber(names[i], {"."}))
      return std::nullopt;
    const ColumnRole role = RoleOf(names[i]);
    ++counts[static_cast<int>(role)];
    if (role == ColumnRole::Frequency && i != 0)
      return std::nullopt;
    if (role == ColumnRole::Level)
      level = static_cast<int>(i);
    if (role == ColumnRole::Phase)
      phase = static_cast<int>(i);
  }
  const int known = counts[0] + counts[1] + counts[2];
  if (counts[1] != 1 || counts[2] > 1 || counts[3] > known)
    return std::nullopt;
  const int first = counts[0] == 1 ? 0 : 1;
  CalibrationColumns columns;
  columns.Names.assign(static_cast<std::size_t>(first), "");
  columns.Names.insert(columns.Names.end(), names.begin(), names.end());
  columns.Level = first + *level;
  if (phase)
    columns.Phase = first + *phase;
  else if (columns.Names.size() > 2)
    columns.Phase = std::nullopt;  // the third column is named, and not as phase
  return columns;
}

}  // namespace

std::string SensitivityText(const CalibrationSensitivity& sensitivity,
                            const NumberSeparators& separators) {
  const std::string at = sensitivity.Frequency
                             ? " at " + FormatGeneral(*sensitivity.Frequency, separators) + " Hz"
                             : "";
  if (sensitivity.Written.empty())
    return FormatGeneral(sensitivity.Level, separators) + " dB" + at;
  return sensitivity.Written + at + " (" + FormatGrouped(sensitivity.Level, 15, 2, separators) +
         " dB re 1 V/Pa)";
}

namespace {

// "UTF-16" or "UTF-32" for text in those encodings, by its byte order mark or,
// without one, by the zero bytes around the first character; nothing for
// text in ASCII or UTF-8, which never holds a zero byte.
std::optional<std::string> WideEncoding(std::string_view text) {
  const auto starts = [&text](std::string_view head) { return text.starts_with(head); };
  using namespace std::string_view_literals;
  if (starts("\xFF\xFE\0\0"sv) || starts("\0\0\xFE\xFF"sv))
    return "UTF-32";
  if (starts("\xFF\xFE"sv) || starts("\xFE\xFF"sv))
    return "UTF-16";
  if (text.size() >= 4 && text.substr(0, 4).find('\0') != std::string_view::npos) {
    if ((text[0] != 0 && text.substr(1, 3) == "\0\0\0"sv) ||
        (text.substr(0, 3) == "\0\0\0"sv && text[3] != 0))
      return "UTF-32";
    return "UTF-16";
  }
  return std::nullopt;
}

}  // namespace

std::variant<CalibrationFile, Refusal> ParseCalibrationFile(std::string_view text,
                                                            const NumberSeparators& separators) {
  if (const auto encoding = WideEncoding(text))
    return Refusal{"The file is " + *encoding + " text; save it as UTF-8 or ASCII.", std::nullopt};
  const std::vector<std::string_view> lines = SplitTextLines(text);
  const NumberReader reader(separators);
  const auto number = [&separators](double value) { return FormatGeneral(value, separators); };

  CalibrationFile file;
  const CalibrationColumns plainColumns;
  bool anyText = false;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::string_view line = lines[index];
    const int lineNumber = static_cast<int>(index) + 1;
    if (Trim(line).empty())
      continue;
    const bool firstText = !anyText;
    anyText = true;
    const bool header = file.Points.empty();
    if (header) {
      auto sensitivity =
          firstText ? ReadSensitivityLine(line, reader.SensitivityDecimals()) : std::nullopt;
      if (!sensitivity)
        sensitivity = ReadSensitivityKeyword(line, reader.SensitivityDecimals());
      if (sensitivity) {
        file.Sensitivity = std::move(sensitivity);
        continue;
      }
    }
    const auto values = reader.Point(line, file.Columns ? *file.Columns : plainColumns);
    if (!values) {
      if (header) {
        if (auto columns = ReadColumnHeader(line))
          file.Columns = std::move(columns);
      }
      ++file.SkippedLines;
      continue;
    }
    if (!(values->Frequency > 0)) {
      // An FFT export's DC line comes before the data; later it is a fault.
      if (header) {
        ++file.ZeroFrequencyLines;
        continue;
      }
      return Refusal{LinePrefix(lineNumber) + "frequencies must be above 0 Hz", lineNumber};
    }
    if (!LevelInRange(values->Level)) {
      return Refusal{
          LinePrefix(lineNumber) + "the level " + number(values->Level) + " dB is out of range",
          lineNumber};
    }
    if (!PhaseInRangeDegrees(values->Phase)) {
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
    file.PhaseLines += values->PhaseRead ? 1 : 0;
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
