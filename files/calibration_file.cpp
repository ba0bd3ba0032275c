// Calibration file parser.
#include "files/calibration_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "files/not_text.h"
#include "model/grid.h"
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

// "nan", "inf", "-Infinity", "1.#INF": what programs write for a value they
// could not compute.
bool IsNonFiniteWord(std::string_view field) {
  std::string_view word = field;
  if (!word.empty() && (word.front() == '+' || word.front() == '-'))
    word.remove_prefix(1);
  if (word.starts_with("1.#") || word.starts_with("1,#"))
    return true;
  const auto is = [&word](std::string_view name) {
    return word.size() == name.size() && StartsWithNoCase(word, name);
  };
  return is("nan") || is("inf") || is("infinity") ||
         (StartsWithNoCase(word, "nan(") && word.back() == ')');
}

// A line's reading: its point, or why a line that is laid out as a point
// holds no values.
struct LineReading {
  std::optional<LineValues> Values;
  std::string Damage;  // "the level nan is not a number"; empty when none
};

// How the numbers of one line are laid out.
struct LineLayout {
  std::string_view Separators;
  bool CommaIsDecimal = false;
  // Comma-separated columns that would read as numbers with decimal commas
  // too ("20,5,10" as 20,5 and 10), and nothing on the line tells which.
  bool CommasAmbiguous = false;
  // The line shows that commas separate its columns (a ". " decimal point
  // or a blank after a comma).
  bool CommasSeparate = false;
};

// Blanks between the columns and every comma between two digits, never
// beside a decimal point: "20 -1,5 10".
bool BlanksWithDecimalCommas(std::string_view line) {
  const std::string_view text = Trim(line);
  if (text.find_first_of(" ") == std::string_view::npos)
    return false;
  for (std::string_view field : SplitFields(text, " ")) {
    if (field.find(',') != std::string_view::npos && field.find('.') != std::string_view::npos)
      return false;
  }
  for (std::size_t at = text.find(','); at != std::string_view::npos; at = text.find(',', at + 1)) {
    if (at == 0 || at + 1 == text.size() || !IsDigit(text[at - 1]) || !IsDigit(text[at + 1]))
      return false;
  }
  return true;
}

// Semicolons, tabs or blanks between the columns make a comma inside a
// number its decimal mark; only columns separated by commas leave the comma
// to the separator.
LineLayout LayoutOf(std::string_view line) {
  if (line.find_first_of(";\t") != std::string_view::npos)
    return {" \t;", true};
  if (line.find(',') == std::string_view::npos)
    return {" ", true};
  if (BlanksWithDecimalCommas(line))
    return {" ", true};
  LineLayout layout{" ,", false};
  const std::string_view text = Trim(line);
  layout.CommasSeparate = text.find('.') != std::string_view::npos ||
                          text.find(", ") != std::string_view::npos ||
                          std::count(text.begin(), text.end(), ',') < 2;
  layout.CommasAmbiguous = !layout.CommasSeparate;
  return layout;
}

// How numbers are read from the lines of one file, given the user's decimal
// separator.
class NumberReader {
 public:
  explicit NumberReader(const NumberSeparators& separators) {
    const std::string_view local = separators.Decimal;
    commaLocale_ = local == ",";
    // A decimal mark that is no column separator is read beside the point
    // wherever it stands.
    if (!local.empty() && local != "." &&
        (local.size() != 1 || kColumnSeparators.find(local[0]) == std::string_view::npos))
      extra_ = local;
    sensitivityDecimals_ = {"."};
    if (commaLocale_)
      sensitivityDecimals_.push_back(",");
    if (!extra_.empty())
      sensitivityDecimals_.push_back(extra_);
  }

  // Whether the user's decimal mark is the comma, which comma-separated
  // columns can then be read with too.
  bool CommaLocale() const { return commaLocale_; }

  // Frequency, level and phase of a point line; nothing for any other line.
  // A phase column that is not a number, and any column not read, is ignored.
  LineReading Point(std::string_view line, const LineLayout& layout,
                    const CalibrationColumns& columns) const {
    DecimalPoints decimals = {"."};
    if (layout.CommaIsDecimal)
      decimals.push_back(",");
    if (!extra_.empty())
      decimals.push_back(extra_);
    const std::vector<std::string_view> fields = SplitFields(line, layout.Separators);
    const auto text = [&](std::optional<int> column) -> std::optional<std::string_view> {
      if (!column || static_cast<std::size_t>(*column) >= fields.size())
        return std::nullopt;
      return fields[static_cast<std::size_t>(*column)];
    };
    const auto frequencyText = text(columns.Frequency);
    const auto levelText = text(columns.Level);
    const auto phaseText = text(columns.Phase);
    const auto number = [&](std::optional<std::string_view> field) -> std::optional<double> {
      return field ? ReadNumber(*field, decimals) : std::nullopt;
    };
    const auto frequency = number(frequencyText);
    const auto level = number(levelText);
    const auto phase = number(phaseText);
    // A value a program could not compute, where a number belongs.
    const auto nonFinite = [&](std::optional<std::string_view> field, std::optional<double> value) {
      return field && !value && IsNonFiniteWord(*field);
    };
    if ((frequency || nonFinite(frequencyText, frequency)) &&
        (level || nonFinite(levelText, level))) {
      if (nonFinite(frequencyText, frequency))
        return {std::nullopt, "the frequency " + std::string(*frequencyText) + " is not a number"};
      if (nonFinite(levelText, level))
        return {std::nullopt, "the level " + std::string(*levelText) + " is not a number"};
      if (nonFinite(phaseText, phase))
        return {std::nullopt, "the phase " + std::string(*phaseText) + " is not a number"};
    }
    if (!frequency || !level)
      return {};
    return {LineValues{*frequency, *level, phase.value_or(0.0), phase.has_value()}, ""};
  }

  const DecimalPoints& SensitivityDecimals() const { return sensitivityDecimals_; }

 private:
  bool commaLocale_ = false;
  std::string extra_;
  DecimalPoints sensitivityDecimals_;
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

// The degree sign in UTF-8, and in the Latin-1 a Windows program may write.
constexpr std::string_view kDegreeSign = "\xC2\xB0";
constexpr std::string_view kLatin1DegreeSign = "\xB0";

bool ContainsNoCase(std::string_view text, std::string_view part) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (StartsWithNoCase(text.substr(at), part))
      return true;
  }
  return false;
}

ColumnRole RoleOf(std::string_view name) {
  // Named first, so that "Group Delay (deg)" is never phase.
  for (std::string_view other : {"delay", "coher", "imped", "temp"}) {
    if (ContainsNoCase(name, other))
      return ColumnRole::Other;
  }
  if (StartsWithNoCase(name, "freq") || StartsWithNoCase(name, "hz") ||
      StartsWithNoCase(name, "khz") || (name.size() == 1 && StartsWithNoCase(name, "f")) ||
      StartsWithNoCase(name, "f(") || StartsWithNoCase(name, "f["))
    return ColumnRole::Frequency;
  if (ContainsNoCase(name, "phase") || StartsWithNoCase(name, "deg") ||
      StartsWithNoCase(name, "rad") || ContainsNoCase(name, kDegreeSign) ||
      name == kLatin1DegreeSign)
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
  if (first == 0 && ContainsNoCase(names[0], "khz"))
    columns.FrequencyScale = 1000;
  if (phase) {
    const std::string& name = names[static_cast<std::size_t>(*phase)];
    // "Phase(rad)", "Phase [Deg]", "°"; a bare "deg" or "rad" is its own unit.
    if (ContainsNoCase(name, "rad"))
      columns.PhaseIn = PhaseUnit::Radians;
    else if (ContainsNoCase(name, "deg") || ContainsNoCase(name, kDegreeSign) ||
             ContainsNoCase(name, kLatin1DegreeSign))
      columns.PhaseIn = PhaseUnit::Degrees;
  }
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

// The first characters of a point: a digit, or a sign or decimal point
// before one.
bool BeginsLikeData(std::string_view line) {
  const std::string_view text = TrimLeft(line);
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-'))
    ++at;
  if (at < text.size() && (text[at] == '.' || text[at] == ','))
    ++at;
  return at < text.size() && IsDigit(text[at]);
}

// A line as a message quotes it: control characters as \xNN, cut after 40
// characters.
std::string Quoted(std::string_view line) {
  constexpr std::size_t kShown = 40;
  std::string shown;
  const std::string_view text = Trim(line);
  for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
    if (IsStrayControl(text[i])) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      const auto byte = static_cast<unsigned char>(text[i]);
      shown += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
    } else {
      shown += text[i];
    }
  }
  if (text.size() > kShown)
    shown += "...";
  return "\"" + shown + "\"";
}

bool HasStrayControl(std::string_view line) {
  return std::any_of(line.begin(), line.end(), IsStrayControl);
}

// The two readings of a comma-separated line, for the message that shows
// them: its fields joined by " | ", and its fields taken in pairs as numbers
// with decimal commas.
std::string Readings(std::string_view line) {
  const std::vector<std::string_view> fields = SplitFields(Trim(line), ",");
  std::string columns, decimals;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    columns += (i == 0 ? "" : " | ") + std::string(fields[i]);
    if (i % 2 == 0)
      decimals += (i == 0 ? "" : " | ") + std::string(fields[i]);
    else
      decimals += "," + std::string(fields[i]);
  }
  return "reads as " + columns + " with commas between the columns, or as " + decimals +
         " with decimal commas";
}

// A note when the values do not fit the unit their header gives: degrees
// that all lie within a half turn in radians, radians that reach a half turn
// in degrees.
std::string UnitDoubtOf(const CalibrationFile& file) {
  if (!file.Columns || file.PhaseLines < 3)
    return "";
  double largest = 0;  // degrees
  for (const CalibrationPoint& point : file.Points)
    largest = std::max(largest, std::fabs(point.Phase));
  const double pi = 3.14159265358979323846;
  if (file.Columns->PhaseIn == PhaseUnit::Degrees && largest > 0 && largest <= pi) {
    return "the phase column is headed in degrees, but every value lies within +-3.14, as in "
           "radians";
  }
  const double radians = largest * pi / 180;
  if (file.Columns->PhaseIn == PhaseUnit::Radians && radians > 2 * pi && radians <= 180.5) {
    return "the phase column is headed in radians, but its values reach " +
           FormatGeneral(std::nearbyint(radians * 100) / 100) + ", as in degrees";
  }
  return "";
}

}  // namespace

std::variant<CalibrationFile, Refusal> ParseCalibrationFile(std::string_view text,
                                                            const NumberSeparators& separators) {
  if (const auto notText = NotTextReason(text))
    return Refusal{*notText, std::nullopt};
  if (const auto encoding = WideEncoding(text))
    return Refusal{"The file is " + *encoding + " text; save it as UTF-8 or ASCII.", std::nullopt};
  const std::vector<std::string_view> lines = SplitTextLines(text);
  const NumberReader reader(separators);
  const auto number = [&separators](double value) { return FormatGeneral(value, separators); };

  CalibrationFile file;
  const CalibrationColumns plainColumns;
  bool anyText = false;
  // Lines of other text among the points, and since the last point.
  int otherInData = 0, otherSincePoint = 0;
  // The first comma-separated point line that could be read with decimal
  // commas too, and whether another line shows that commas separate columns.
  std::optional<std::size_t> ambiguous;
  bool commasSeparate = false;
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
    const LineLayout layout = LayoutOf(line);
    const CalibrationColumns& columns = file.Columns ? *file.Columns : plainColumns;
    const LineReading reading = reader.Point(line, layout, columns);
    if (!reading.Damage.empty())
      return Refusal{LinePrefix(lineNumber) + reading.Damage, lineNumber};
    if (!reading.Values) {
      // Inside the data, or with bytes no text holds, a line laid out as a
      // point is a damaged one: a cut number, a lost column.
      if (BeginsLikeData(line) && (!header || HasStrayControl(line))) {
        return Refusal{
            LinePrefix(lineNumber) + Quoted(line) + " does not read as a frequency and a level",
            lineNumber};
      }
      if (header) {
        if (auto columns = ReadColumnHeader(line)) {
          commasSeparate = commasSeparate || (line.find(',') != std::string_view::npos &&
                                              line.find_first_of(";\t") == std::string_view::npos);
          file.Columns = std::move(columns);
        }
      } else {
        ++otherSincePoint;
      }
      ++file.SkippedLines;
      continue;
    }
    LineValues values = *reading.Values;
    values.Frequency *= columns.FrequencyScale;
    if (columns.PhaseIn == PhaseUnit::Radians)
      values.Phase = DegreesFromRadians(values.Phase);
    if (!(values.Frequency > 0)) {
      // An FFT export's DC line comes before the data; later it is a fault.
      if (header) {
        ++file.ZeroFrequencyLines;
        continue;
      }
      return Refusal{LinePrefix(lineNumber) + "frequencies must be above 0 Hz", lineNumber};
    }
    // Levels beyond what a magnitude can hold; the bounds of a curve apply
    // to the points that land on the grid (FitToGrid).
    // A unit's scale can carry a huge value past what a double holds.
    const double magnitude = MagnitudeFromDb(values.Level);
    if (!std::isfinite(values.Frequency) || !std::isfinite(values.Phase)) {
      return Refusal{LinePrefix(lineNumber) + "the frequency or phase is out of range", lineNumber};
    }
    if (!(magnitude > 0) || !std::isfinite(magnitude)) {
      return Refusal{
          LinePrefix(lineNumber) + "the level " + number(values.Level) + " dB is out of range",
          lineNumber};
    }
    if (!file.Points.empty() && !(values.Frequency > file.Points.back().Frequency)) {
      const CalibrationPoint& previous = file.Points.back();
      return Refusal{LinePrefix(lineNumber) + "the frequencies must ascend, but " +
                         number(values.Frequency) + " Hz follows " + number(previous.Frequency) +
                         " Hz (line " + std::to_string(previous.Line) + ")",
                     lineNumber};
    }
    if (!layout.CommaIsDecimal) {
      commasSeparate = commasSeparate || layout.CommasSeparate;
      if (layout.CommasAmbiguous && !ambiguous)
        ambiguous = index;
    }
    file.Points.push_back({lineNumber, values.Frequency, values.Level, values.Phase});
    file.PhaseLines += values.PhaseRead ? 1 : 0;
    otherInData += otherSincePoint;
    otherSincePoint = 0;
  }
  if (!anyText)
    return Refusal{"The file is empty: it holds no calibration points.", std::nullopt};
  if (file.Points.empty()) {
    return Refusal{
        "The file holds no calibration points: no line reads as a frequency and a level.",
        std::nullopt};
  }
  if (file.Points.size() == 1) {
    const int line = file.Points.front().Line;
    return Refusal{"The file holds one calibration point only (line " + std::to_string(line) +
                       "); a curve needs two at least.",
                   line};
  }
  if (otherInData >= static_cast<int>(file.Points.size())) {
    return Refusal{"The file is no table of calibration points: its " +
                       std::to_string(file.Points.size()) + " number lines, from line " +
                       std::to_string(file.Points.front().Line) + " to line " +
                       std::to_string(file.Points.back().Line) + ", are scattered among " +
                       std::to_string(otherInData) + " lines of other text.",
                   std::nullopt};
  }
  if (ambiguous && reader.CommaLocale() && !commasSeparate) {
    const int line = static_cast<int>(*ambiguous) + 1;
    return Refusal{LinePrefix(line) + Quoted(lines[*ambiguous]) + " " +
                       Readings(lines[*ambiguous]) +
                       ", and nothing in the file says which; save it with semicolons or tabs "
                       "between the columns.",
                   line};
  }
  file.UnitDoubt = UnitDoubtOf(file);
  return file;
}

std::vector<LevelPoint> CalibrationFile::Curve() const {
  std::vector<LevelPoint> curve;
  curve.reserve(Points.size());
  for (const CalibrationPoint& point : Points)
    curve.push_back({point.Frequency, point.Level, point.Phase});
  return curve;
}

namespace {

bool InBounds(const CalibrationPoint& point) {
  return LevelInRange(point.Level) && PhaseInRangeDegrees(point.Phase);
}

// The point at frequency f on the line over ln f from `a` to `b`, the phase
// taken the short way round.
CalibrationPoint OnTheWay(const CalibrationPoint& a, const CalibrationPoint& b, double f) {
  double phase = b.Phase;
  while (phase - a.Phase > 180)
    phase -= 360;
  while (phase - a.Phase < -180)
    phase += 360;
  const LnLine level{LnSlope(a.Frequency, a.Level, b.Frequency, b.Level), a.Frequency, a.Level};
  const LnLine turn{LnSlope(a.Frequency, a.Phase, b.Frequency, phase), a.Frequency, a.Phase};
  return {b.Line, f, level.At(f), turn.At(f)};
}

std::string Hz(double f, const NumberSeparators& separators) {
  return SummaryFrequency(f, separators) + " Hz";
}

}  // namespace

std::string SummaryFrequency(double hz, const NumberSeparators& separators) {
  constexpr int kDigits = 6;
  if (!(hz > 0) || !std::isfinite(hz))
    return FormatGeneral(hz, separators);
  const double scale = std::pow(10.0, kDigits - 1 - static_cast<int>(std::floor(std::log10(hz))));
  return FormatGeneral(std::nearbyint(hz * scale) / scale, separators);
}

GridRange GridRangeOf(const CorrectionGraph& graph, std::int32_t sampleRate) {
  return {graph[0].Frequency, graph[std::max(0, EndMarker(graph, sampleRate) - 1)].Frequency};
}

std::variant<GridPoints, Refusal> FitToGrid(const std::vector<CalibrationPoint>& points,
                                            GridRange grid, const NumberSeparators& separators) {
  const auto number = [&separators](double value) { return FormatGeneral(value, separators); };
  const std::size_t n = points.size();
  std::size_t first = 0;  // the first point on the grid
  while (first < n && points[first].Frequency < grid.Lowest)
    ++first;
  std::size_t end = first;  // after the last one
  while (end < n && points[end].Frequency <= grid.Highest)
    ++end;
  for (std::size_t i = first; i < end; ++i) {
    const CalibrationPoint& point = points[i];
    if (!LevelInRange(point.Level)) {
      return Refusal{
          LinePrefix(point.Line) + "the level " + number(point.Level) + " dB is out of range",
          point.Line};
    }
    if (!PhaseInRangeDegrees(point.Phase)) {
      return Refusal{
          LinePrefix(point.Line) + "the phase " + number(point.Phase) + " degrees is out of range",
          point.Line};
    }
  }
  if (n == 0 || (first == end && (first == 0 || end == n))) {
    return Refusal{"No calibration point lies on the grid at this sample rate, " +
                       Hz(grid.Lowest, separators) + " to " + Hz(grid.Highest, separators) +
                       ": the file runs from " +
                       Hz(n == 0 ? 0 : points.front().Frequency, separators) + " to " +
                       Hz(n == 0 ? 0 : points.back().Frequency, separators) + ".",
                   std::nullopt};
  }

  // Each end beyond the grid: kept as it is, or cut at the grid's end.
  const auto edge = [&](bool below) -> std::variant<std::vector<CalibrationPoint>, Refusal> {
    const auto begin = below ? points.begin() : points.begin() + static_cast<std::ptrdiff_t>(end);
    const auto stop = below ? points.begin() + static_cast<std::ptrdiff_t>(first) : points.end();
    if (std::all_of(begin, stop, InBounds))
      return std::vector<CalibrationPoint>(begin, stop);
    const CalibrationPoint& outer = below ? points[first - 1] : points[end];
    const CalibrationPoint& inner = below ? points[first] : points[end - 1];
    const CalibrationPoint cut = OnTheWay(inner, outer, below ? grid.Lowest : grid.Highest);
    if (!InBounds(cut)) {
      return Refusal{"At " + Hz(cut.Frequency, separators) +
                         ", the grid's end at this sample rate, the curve toward line " +
                         std::to_string(outer.Line) + " reaches the level " + number(cut.Level) +
                         " dB and the phase " + number(cut.Phase) + " degrees, out of range.",
                     outer.Line};
    }
    return std::vector<CalibrationPoint>{cut};
  };
  auto below = edge(true);
  if (auto* refusal = std::get_if<Refusal>(&below))
    return *refusal;
  auto above = edge(false);
  if (auto* refusal = std::get_if<Refusal>(&above))
    return *refusal;

  GridPoints fitted;
  fitted.Below = static_cast<int>(first);
  fitted.Above = static_cast<int>(n - end);
  const auto add = [&fitted](const CalibrationPoint& point) {
    fitted.Points.push_back({point.Frequency, point.Level, point.Phase});
  };
  for (const CalibrationPoint& point : std::get<0>(below))
    add(point);
  for (std::size_t i = first; i < end; ++i)
    add(points[i]);
  for (const CalibrationPoint& point : std::get<0>(above))
    add(point);
  return fitted;
}

std::string BeyondGridText(const GridPoints& fitted, GridRange grid,
                           const NumberSeparators& separators) {
  const auto count = [](int points) {
    return std::to_string(points) + (points == 1 ? " point" : " points");
  };
  std::string text;
  if (fitted.Below > 0)
    text = count(fitted.Below) + " below " + Hz(grid.Lowest, separators);
  if (fitted.Above > 0)
    text += (text.empty() ? "" : " and ") + count(fitted.Above) + " above " +
            Hz(grid.Highest, separators);
  if (text.empty())
    return "";
  const bool one = fitted.Below + fitted.Above == 1;
  return text + (one ? " lies" : " lie") + " beyond the grid at this sample rate and " +
         (one ? "is" : "are") + " no part of the curve.";
}

}  // namespace trimscribe
