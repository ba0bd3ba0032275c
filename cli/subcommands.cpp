// The batch tool's subcommands: each runs the same editor commands the
// window runs, with every question answered Yes, except that the calibration
// import's invert question is answered by --invert and its levels are
// normalised only with --normalize. The digitizer reads a chart image with the
// reference points and colour given as options.
#include "cli/subcommands.h"

#include <QGuiApplication>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/batch_host.h"
#include "digitize/axes_finder.h"
#include "digitize/axis_calibration.h"
#include "digitize/digitize_error.h"
#include "digitize/messages.h"
#include "digitize/pipeline.h"
#include "digitize/tesseract_reader.h"
#include "editor/outcome.h"
#include "files/command_error.h"
#include "files/file_io.h"
#include "model/connections.h"
#include "model/curve_tools.h"
#include "platform/locale_separators.h"
#include "render/chart_document.h"
#include "render/chart_image.h"
#include "render/document_curves.h"
#include "render/image_loader.h"

namespace trimscribe {
namespace {

NumberSeparators Separators(const Arguments& arguments) {
  NumberSeparators separators = LocaleSeparators();
  const auto take = [&](const char* name, std::string& into) {
    const auto given = arguments.Value(name);
    if (!given)
      return;
    if (SingleCharacter(*given, "") != *given || given->empty())
      throw UsageError{std::string(name) + " takes one character"};
    into = *given;
  };
  take("--decimal", separators.Decimal);
  take("--thousands", separators.Thousands);
  // --decimal alone names the decimal mark; the locale's thousands
  // separator gives way to it rather than refusing it.
  if (arguments.Has("--decimal") && !arguments.Has("--thousands") &&
      separators.Decimal == separators.Thousands)
    separators.Thousands = separators.Decimal == "," ? "." : ",";
  if (separators.Decimal == separators.Thousands) {
    throw UsageError{"the decimal and thousands separators must differ"};
  }
  return separators;
}

// The values of a list as the help and the refusals name them: "2, 5 or 10",
// or "2|5|10".
template <std::size_t N>
std::string ListText(const std::array<std::int32_t, N>& values, bool alternatives) {
  std::string text;
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0)
      text += alternatives ? "|" : (i + 1 == N ? " or " : ", ");
    text += std::to_string(values[i]);
  }
  return text;
}

// An option whose value is one of a list, nothing when it is not given.
template <std::size_t N>
std::optional<std::int32_t> OneOf(const Arguments& arguments, const char* name,
                                  const std::array<std::int32_t, N>& values) {
  const auto given = arguments.Value(name);
  if (!given)
    return std::nullopt;
  for (const std::int32_t value : values) {
    if (*given == std::to_string(value))
      return value;
  }
  throw UsageError{std::string(name) + " must be " + ListText(values, false)};
}

// The --rate option, the window's starting rate when it is not given.
std::int32_t Rate(const Arguments& arguments) {
  return OneOf(arguments, "--rate", kSampleRates).value_or(kStartSampleRate);
}

// --size WxH, 1600x900 when it is not given.
ImageSize SizeOption(const Arguments& arguments) {
  const auto given = arguments.Value("--size");
  if (!given)
    return {};
  const std::string& text = *given;
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos)
    throw UsageError{"--size takes WIDTHxHEIGHT, for example 1600x900"};
  return {WholeNumber("--size", text.substr(0, x)), WholeNumber("--size", text.substr(x + 1))};
}

// Text on a chart image needs the toolkit's fonts, but no screen; the
// toolkit's own chatter (no runtime folder and the like) is no result.
std::unique_ptr<QGuiApplication> StartImageToolkit() {
  // A platform the user has already chosen is kept. The variable has to be set before the
  // application object is built, because Qt picks its platform plugin in that constructor.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr)
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Installed ahead of the application so that messages from its start-up are filtered as well.
  // Debug, info and warning messages are dropped, and only critical and fatal ones reach standard
  // error.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
      std::cerr << message.toStdString() << '\n';
  });
  // QGuiApplication takes argc by reference and keeps using argc and argv for as long as it lives.
  // They are static because the application is returned and outlives this call.
  static int argc = 1;
  static char name[] = "trimscribe-cli";
  static char* argv[] = {name, nullptr};
  auto application = std::make_unique<QGuiApplication>(argc, argv);
  SubstituteChartFonts();
  return application;
}

// Without a format or precision, std::to_chars writes the fewest digits that read back as the same
// double, with "." as the decimal point in any locale: 0.5 gives "0.5". The result is not
// null-terminated, so the string is built from the two ends.
std::string ShortestText(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

// Needs no editor, so it takes the arguments alone and works on the raw records of the file,
// printing frequency, magnitude and phase on one line each.
int Dump(const Arguments& arguments) {
  const std::string& path = arguments.positional[0];
  const Bytes bytes = ReadWholeFile(path, kBinaryFileLimit);
  // Tested before the loop, so a file with a broken tail prints no records at all, and
  // DecodeRecord is only called where a whole record remains. Zero bytes pass the test and print
  // nothing.
  if (bytes.size() % kRecordSize != 0) {
    throw CommandError(AboutFile(
        path, std::to_string(bytes.size() % kRecordSize) + " bytes after the last whole record"));
  }
  for (std::size_t at = 0; at < bytes.size(); at += kRecordSize) {
    const GraphPoint record = DecodeRecord(bytes, at);
    std::cout << ShortestText(record.Frequency) << ' ' << ShortestText(record.Magnitude) << ' '
              << ShortestText(record.Phase) << '\n';
  }
  return 0;
}

// The command that writes a curve to `path`, by its extension in any letter
// case: the metafile, the analyzer's correction file or the text export.
Outcome (Editor::*CurveWriter(const std::string& path))() {
  const std::string extension = UpperExtension(path);
  if (extension == "MCM")
    return &Editor::SaveAs;
  if (extension == "KMC")
    return &Editor::ExportMicCorrection;
  if (extension == "TXT" || extension == "CSV")
    return &Editor::ExportText;
  throw UsageError{"-o " + path +
                   ": the name must end in .MCM (metafile), .KMC (analyzer correction) or .TXT "
                   "or .CSV (text)"};
}

// Whether a subcommand's -o is a curve file, written by CurveWriter.
bool WritesCurve(const CommandLine& command) {
  return command.output == "OUT.MCM" || command.output == "OUT.KMC" || command.output == "OUT.TXT";
}

}  // namespace

// One run of a subcommand: the editor on the batch tool's host.
struct Session {
  // Held by reference, so the arguments must outlive the session.
  const Arguments& arguments;
  // Declared before the editor because members are built in this order and the editor's
  // constructor is given the host. Swapping the two would hand it a host that does not exist yet.
  BatchHost host;
  Editor editor;
  // The input file a step is reading: its refusals name it, as a subcommand
  // may read two.
  std::string reading;

  // Separators can throw a UsageError here, so building a session is also what checks --decimal
  // and --thousands.
  explicit Session(const Arguments& given) : arguments(given), editor(host, Separators(given)) {}

  // Throws std::out_of_range when the option is absent, so a subcommand tests for an optional one
  // before asking for it here.
  const std::string& Option(const char* name) const { return arguments.options.at(name); }
  // Not range-checked: only subcommands whose table row lists a file may call it.
  const std::string& InputFile() const { return arguments.positional[0]; }

  // What the window would have shown in message boxes, each naming the file
  // being read.
  std::string Messages() const {
    std::string text;
    for (const std::string& message : host.messages()) {
      text +=
          (text.empty() ? "" : "\n") + (reading.empty() ? message : AboutImage(reading, message));
    }
    return text;
  }

  // A refused or cancelled step ends the run with what it said; a done step
  // lets it go on.
  Outcome Require(Outcome outcome) const {
    if (!outcome.done())
      throw CommandRefused{Messages()};
    return outcome;
  }

  // Window creation; its only refusal is the graph block's.
  void Create() {
    if (!editor.Create(kDefaultColors))
      throw CommandRefused{Messages()};
  }
  void CreateWithRate(std::int32_t rate) {
    Create();
    if (rate != editor.state().SampleRate)
      Require(editor.SampleRateCommand(rate));
  }
  // Runs a command whose file dialog gets an input file.
  Outcome Read(const std::string& path, Outcome (Editor::*command)()) {
    return Read(path, [this, command] { return (editor.*command)(); });
  }
  template <typename Command>
  Outcome Read(const std::string& path, const Command& command) {
    host.QueueFile(path);
    reading = path;
    Outcome outcome = command();
    if (outcome.done())
      reading.clear();
    return outcome;
  }
  void Load(const std::string& path) { Require(Read(path, &Editor::Load)); }
  void CreateAndLoad() {
    Create();
    Load(InputFile());
  }
  // Runs a command whose file dialog gets the -o path.
  int WriteTo(Outcome (Editor::*command)()) {
    host.QueueFile(Option("-o"));
    Require((editor.*command)());
    return 0;
  }
  // Writes the curve in the kind of file -o names.
  int WriteCurve() { return WriteTo(CurveWriter(Option("-o"))); }
};

namespace {

int New(Session& s) {
  s.CreateWithRate(Rate(s.arguments));
  return s.WriteCurve();
}

// The --normalize option: a frequency above 0 Hz, "." as the decimal point.
std::optional<double> NormaliseFrequency(const Arguments& arguments) {
  const auto given = arguments.Value("--normalize");
  if (!given)
    return std::nullopt;
  const auto value = ReadScriptNumber<double>(*given);
  if (!value || !(*value > 0))
    throw UsageError{"--normalize takes a frequency above 0 Hz"};
  return value;
}

int ImportCalibration(Session& s) {
  const CalibrationImport levels{.NormaliseAt = NormaliseFrequency(s.arguments),
                                 .AskToNormalise = false};
  s.CreateWithRate(Rate(s.arguments));
  s.host.SetAnswer(InvertQuestion(s.InputFile()), s.arguments.Has("--invert"));
  s.host.SetAnswer(kMinimumPhaseQuestion, s.arguments.Has("--minimum-phase"));
  // A certificate's table of values is read from its drawing, which needs
  // the toolkit.
  std::unique_ptr<QGuiApplication> toolkit;
  if (IsPdfFile(s.InputFile()))
    toolkit = StartImageToolkit();
  s.editor.SetDocumentTableReader(&ReadDocumentTable);
  const Outcome imported =
      s.Require(s.Read(s.InputFile(), [&] { return s.editor.ImportCalibration(levels); }));
  // The import's summary is its result.
  std::cout << imported.Message << '\n';
  return s.WriteCurve();
}

int ExportText(Session& s) {
  s.CreateAndLoad();
  return s.WriteCurve();
}

int ImportText(Session& s) {
  s.Create();
  if (const auto base = s.arguments.Value("--into"))
    s.Load(*base);
  s.Require(s.Read(s.InputFile(), &Editor::ImportText));
  return s.WriteCurve();
}

int Export(Session& s) {
  s.CreateAndLoad();
  return s.WriteCurve();
}

int Add(Session& s) {
  s.CreateAndLoad();
  s.host.SetText(Field::Edit3, s.Option("--frequency"));
  s.host.SetText(Field::Edit4, s.Option("--level"));
  s.host.SetText(Field::Edit5, s.Option("--phase"));
  s.Require(s.editor.Add());
  return s.WriteCurve();
}

int Remove(Session& s) {
  const std::string& text = s.Option("--index");
  const int index = WholeNumber("--index", text);
  s.CreateAndLoad();
  ConnectionList& list = s.editor.state().Connections;
  if (index < 1 || index > list.Count || IsEndpoint(list, index))
    throw CommandRefused{"Point " + text + " is an end point or not in the list"};
  list.Current = index;
  s.Require(s.editor.Remove());
  return s.WriteCurve();
}

// "X,Y=HZ,DB"
ReferencePoint ReferenceOption(const std::string& text) {
  const UsageError bad{
      "--point takes X,Y=HZ,DB (pixels, then Hz and dB), for example "
      "118.5,64=20,15; not " +
      text};
  const auto equals = text.find('=');
  if (equals == std::string::npos)
    throw bad;
  const auto pair = [&](std::string_view part) {
    const auto comma = part.find(',');
    if (comma == std::string_view::npos)
      throw bad;
    const auto first = ReadScriptNumber<double>(part.substr(0, comma));
    const auto second = ReadScriptNumber<double>(part.substr(comma + 1));
    if (!first || !second)
      throw bad;
    return std::pair{*first, *second};
  };
  const std::string_view whole = text;
  const auto [x, y] = pair(whole.substr(0, equals));
  const auto [frequency, level] = pair(whole.substr(equals + 1));
  return {x, y, frequency, level};
}

// A reference point as the --point option that gives it.
std::string PointOption(const ReferencePoint& point) {
  char text[160];
  // Pixels keep three decimals, the values ten significant digits: x 118.5, y 64, 20 Hz and 15 dB
  // give "--point 118.500,64.000=20,15". ReferenceOption must be able to read what follows the
  // space, because Digitize feeds it back.
  std::snprintf(text, sizeof text, "--point %.3f,%.3f=%.10g,%.10g", point.X, point.Y,
                point.Frequency, point.Level);
  return text;
}

// What to give for a curve the checks refuse, by what was given already.
std::string RefusedCurveAdvice(const Arguments& arguments) {
  const bool color = arguments.Has("--color"), start = arguments.Has("--start");
  if (color && start)
    return "check the colour and the point given";
  if (color)
    return "give a point on the curve with --start";
  if (start)
    return "give the curve's colour with --color";
  return "give the curve's colour with --color or a point on it with --start";
}

// What to give for a partial trace, by what was given already.
std::string PartialTraceAdvice(const Arguments& arguments) {
  const bool color = arguments.Has("--color"), start = arguments.Has("--start");
  if (!color && !start)
    return RefusedCurveAdvice(arguments);
  return RefusedCurveAdvice(arguments) + ", or accept the trace with --partial";
}

// --page N, 1-based; nothing when it is not given.
std::optional<int> PageOption(const Arguments& arguments) {
  const auto given = arguments.Value("--page");
  if (!given)
    return std::nullopt;
  const auto page = ReadScriptNumber<int>(*given);
  if (!page || *page < 1)
    throw UsageError{"--page takes a page number from 1"};
  return *page - 1;
}

// What the digitize subcommand was asked to do.
struct DigitizeOptions {
  DigitizeRequest Request;
  bool AutoAxes = false;
  bool Partial = false;
  bool All = false;
  bool MinimumPhase = false;
  // What to give for a partial trace and for a refused curve, by what was
  // given already.
  std::string Advice;
  std::string RefusedAdvice;
  // The number of the curve that is the correction's phase, read on the
  // chart's phase axis.
  std::optional<int> PhaseCurve;
};

// A PDF, or an SVG given without reference points, is read from its
// drawing; an SVG with points is the picture they are pixels of.
bool ReadAsDocument(const Arguments& arguments, const std::string& input) {
  const bool points = !arguments.All("--point").empty() || arguments.Has("--auto-axes");
  return IsPdfFile(input) || (IsSvgFile(input) && !points);
}

DigitizeOptions ReadDigitizeOptions(const Session& s) {
  const Arguments& arguments = s.arguments;
  DigitizeOptions options;
  DigitizeRequest& request = options.Request;
  for (const std::string& point : arguments.All("--point"))
    request.References.push_back(ReferenceOption(point));
  options.AutoAxes = arguments.Has("--auto-axes");
  options.Partial = arguments.Has("--partial");
  options.All = arguments.Has("--all");
  options.MinimumPhase = arguments.Has("--minimum-phase");
  options.Advice = PartialTraceAdvice(arguments);
  options.RefusedAdvice = RefusedCurveAdvice(arguments);
  // A document's chart needs none; a scanned page is asked for them once it
  // is known to be one.
  if (!options.AutoAxes && request.References.size() < 3 &&
      !ReadAsDocument(arguments, s.InputFile()))
    throw UsageError{"digitize needs three --point options at least, or --auto-axes"};
  if (arguments.Has("--color")) {
    request.Color = ParseHexColor(s.Option("--color"));
    if (!request.Color)
      throw UsageError{"--color takes RRGGBB, six hexadecimal digits"};
  }
  if (arguments.Has("--tolerance")) {
    const auto given = ReadScriptNumber<double>(s.Option("--tolerance"));
    if (!given || !(*given >= 0) || *given > kMaxTolerance) {
      throw UsageError{"--tolerance takes a number from 0 to " + std::to_string(kMaxTolerance)};
    }
    request.Tolerance = *given;
  }
  if (arguments.Has("--start")) {
    const std::string text = s.Option("--start");
    const auto comma = text.find(',');
    const auto x = ReadScriptNumber<double>(std::string_view(text).substr(0, comma));
    const auto y = comma == std::string::npos
                       ? std::nullopt
                       : ReadScriptNumber<double>(std::string_view(text).substr(comma + 1));
    if (!x || !y)
      throw UsageError{"--start takes X,Y, a pixel on the curve, for example 412,230; not " + text};
    request.Start = PixelPoint{*x, *y};
  }
  if (arguments.Has("--curve")) {
    const auto n = ReadScriptNumber<int>(s.Option("--curve"));
    if (!n || *n < 1)
      throw UsageError{"--curve takes the number of a curve in the list, 1 or more"};
    request.Curve = *n;
  }
  const int choices = (request.Color ? 1 : 0) + (request.Start ? 1 : 0) + (request.Curve ? 1 : 0) +
                      (options.All ? 1 : 0);
  if (choices > 1)
    throw UsageError{"digitize takes one of --color, --start, --curve and --all"};
  if (arguments.Has("--phase-curve")) {
    const auto n = ReadScriptNumber<int>(s.Option("--phase-curve"));
    if (!n || *n < 1)
      throw UsageError{"--phase-curve takes the number of a curve in the list, 1 or more"};
    if (!options.AutoAxes && !ReadAsDocument(arguments, s.InputFile()))
      throw UsageError{"--phase-curve needs --auto-axes: the phase axis is read from its labels"};
    if (options.All)
      throw UsageError{"--phase-curve gives the phase of one curve, not of --all"};
    options.PhaseCurve = *n;
  }
  return options;
}

// The axes found, with their evidence: the reference points in --point
// syntax with each one's residual, and per axis the witnesses' agreement.
void PrintFoundAxes(const FoundAxes& found, bool given) {
  std::cout << (given ? "Reference points found (the given ones are used):\n"
                      : "Reference points found:\n");
  for (const ReferencePoint& point : found.Points)
    std::cout << "  " << PointOption(point) << '\n';
  // The lines they come from, each with its residual, in the same syntax.
  if (!found.LinePoints.empty())
    std::cout << "Where the lines meet the frame (residual, then the point):\n";
  for (std::size_t i = 0; i < found.LinePoints.size(); ++i) {
    char residual[32] = "";
    if (i < found.LineResiduals.size())
      std::snprintf(residual, sizeof residual, "%5.2f px  ", found.LineResiduals[i]);
    std::string option = PointOption(found.LinePoints[i]);
    option.replace(0, std::string("--point").size(), "point");
    std::cout << "  " << residual << option << '\n';
  }
  for (const std::string& line : AxesEvidence(found))
    std::cout << line << '\n';
  if (!found.PhaseRefusal.empty())
    std::cout << "The phase axis is not used: " << found.PhaseRefusal << '\n';
}

// Adds the reference points the axes finder reads (unless points were given:
// then it only prints them beside), and gives the axes found.
std::optional<FoundAxes> FindReferencePoints(const RgbaImage& image,
                                             std::vector<ReferencePoint>& references) {
  const bool given = !references.empty();
  try {
    TesseractReader reader;
    FoundAxes found = FindAxes(image, reader);
    PrintFoundAxes(found, given);
    // The points are used as printed, so a rerun with them gives the
    // same file.
    if (!given)
      for (const ReferencePoint& point : found.Points) {
        const std::string option = PointOption(point);
        references.push_back(ReferenceOption(option.substr(option.find(' ') + 1)));
      }
    return found;
  } catch (const DigitizeError& error) {
    // With points given, the search is only for comparison.
    if (!given)
      throw;
    std::cout << error.what() << '\n';
    return std::nullopt;
  }
}

// The level trace with the phase of curve `number` of the list, read on the
// chart's phase axis.
std::vector<LevelPoint> PhaseFromCurve(const std::vector<LevelPoint>& levels,
                                       const DigitizeResult& result, const FoundCurve& level,
                                       int number, const std::optional<FoundAxes>& found) {
  if (!found || !found->Phase) {
    const std::string why = found && !found->PhaseRefusal.empty()
                                ? found->PhaseRefusal
                                : "no phase axis in degrees was found beside the frame.";
    throw DigitizeError("The phase curve cannot be read: " + why);
  }
  if (static_cast<std::size_t>(number) > result.Curves.size())
    throw DigitizeError("There is no curve " + std::to_string(number) + ": " +
                        std::to_string(result.Curves.size()) + " curves were found.");
  const FoundCurve& phase = result.Curves[static_cast<std::size_t>(number) - 1];
  if (&phase == &level)
    throw DigitizeError("Curve " + std::to_string(number) +
                        " is the curve read as the level: give the phase curve's number.");
  if (phase.Verdict != CurveVerdict::Done)
    throw DigitizeError("The phase curve (" + std::to_string(number) +
                        ") cannot be stood behind: " + phase.Message);
  return WithPhaseOf(levels, phase.Trace, *found->Phase);
}

// Why a curve cannot be written as it is, with what the user can do; empty
// when it can.
std::string CurveRefusal(const FoundCurve& curve, const DigitizeResult& result, bool partial,
                         const std::string& advice, const std::string& refusedAdvice) {
  switch (curve.Verdict) {
    case CurveVerdict::Done:
      return "";
    case CurveVerdict::Refused:
      return curve.Message + ": " + refusedAdvice;
    case CurveVerdict::Partial:
      if (partial)
        return "";
      if (curve.LowEnd == CurveEnd::Lost || curve.HighEnd == CurveEnd::Lost) {
        return curve.Message + ": give a point beyond it with --start, or --partial to keep " +
               RangeText(curve.Low, curve.High);
      }
      return curve.Message + ": " + advice;
  }
  (void)result;
  return "";
}

// The curves the run writes, each checked: the chosen one, or every one.
std::vector<const FoundCurve*> CurvesToWrite(const DigitizeResult& result,
                                             const DigitizeOptions& options) {
  std::vector<const FoundCurve*> curves;
  if (options.All) {
    for (const FoundCurve& curve : result.Curves)
      curves.push_back(&curve);
  } else if (const FoundCurve* chosen = result.ChosenCurve()) {
    curves.push_back(chosen);
  } else {
    throw DigitizeError(result.ChoiceText +
                        "\nchoose one with --curve N, --color RRGGBB or --start X,Y, or write "
                        "them all with --all");
  }
  for (const FoundCurve* curve : curves) {
    const std::string refusal =
        CurveRefusal(*curve, result, options.Partial, options.Advice, options.RefusedAdvice);
    if (refusal.empty())
      continue;
    if (!options.All)
      throw DigitizeError(refusal);
    const std::size_t number = static_cast<std::size_t>(curve - result.Curves.data()) + 1;
    throw DigitizeError("curve " + std::to_string(number) + ": " + refusal +
                        "; nothing was written");
  }
  return curves;
}

void ReportCurves(const DigitizeResult& result, const std::vector<const FoundCurve*>& curves) {
  if (result.Curves.size() > 1) {
    std::cout << "Curves found:\n";
    for (std::size_t i = 0; i < result.Curves.size(); ++i)
      std::cout << "  " << i + 1 << ": " << CurveSummary(result.Curves[i]) << '\n';
  }
  if (curves.size() != 1)
    return;
  const FoundCurve& curve = *curves.front();
  std::string others;
  for (const FoundCurve& other : result.Curves) {
    if (&other != &curve)
      others += (others.empty() ? " (also found: " : ", ") + HexColor(other.Color);
  }
  if (!others.empty())
    others += ")";
  std::cout << "Curve colour: " << HexColor(curve.Color) << others << '\n';
  std::cout << "Traced " << CoverageText(curve, result) << '\n';
  if (const std::string ends = EndsText(curve); !ends.empty())
    std::cout << ends << '\n';
}

// DIR/1F77B4-solid.MCM, a number added where two curves share a name.
std::vector<std::string> CurvePaths(const std::string& folder,
                                    const std::vector<const FoundCurve*>& curves) {
  std::vector<std::string> paths;
  for (const FoundCurve* curve : curves) {
    const std::string stem = folder + (folder.ends_with('/') ? "" : "/") + CurveFileStem(*curve);
    std::string path = stem + ".MCM";
    for (int n = 2; std::find(paths.begin(), paths.end(), path) != paths.end(); ++n)
      path = stem + "-" + std::to_string(n) + ".MCM";
    paths.push_back(path);
  }
  return paths;
}

// A document's page: its chart's curves read from their paths, or its table
// of values, as the curve list the checks have spoken on; nothing for a
// scanned page, whose pixels go to the image pipeline (`image`).
std::optional<DigitizeResult> ReadDocument(Session& s, DigitizeOptions& options, RgbaImage& image,
                                           std::optional<FoundAxes>& axes) {
  DocumentReading reading = ReadDocumentCurves(s.InputFile(), PageOption(s.arguments));
  if (reading.PageCount > 1)
    std::cout << "Page " << reading.Page + 1 << " of " << reading.PageCount << '\n';
  if (reading.Source == CurveSource::Pixels) {
    if (!options.AutoAxes && options.Request.References.size() < 3) {
      throw UsageError{reading.PageName +
                       " is a scanned page: give three --point options (pixels of its scan) "
                       "or --auto-axes"};
    }
    std::cout << "Read from pixels: " << reading.PageName << " at " << reading.Pixels.width()
              << " x " << reading.Pixels.height() << '\n';
    image = ToRgbaImage(reading.Pixels);
    return std::nullopt;
  }
  std::cout << "Read from " << CurveSourceText(reading.Source) << '\n';
  for (std::size_t i = 0; i < reading.Names.size(); ++i) {
    if (!reading.Names[i].empty())
      std::cout << "  curve " << i + 1 << " is \"" << reading.Names[i] << "\" in the legend\n";
  }
  if (!reading.Disagreement.empty())
    std::cout << reading.Disagreement << '\n';
  DigitizeRequest& request = options.Request;
  if (request.Start)
    throw UsageError{"--start is a pixel of an image: choose a document's curve with --curve N"};
  // The colour picks the first curve drawn in it.
  if (request.Color) {
    const auto& curves = reading.Result.Curves;
    const auto it = std::find_if(curves.begin(), curves.end(), [&](const FoundCurve& curve) {
      return curve.Color == *request.Color;
    });
    if (it == curves.end())
      throw DigitizeError("No curve of colour " + HexColor(*request.Color) + " on the chart.");
    request.Curve = static_cast<int>(it - curves.begin()) + 1;
    request.Color.reset();
  }
  // A right-hand axis in degrees reads a phase curve exactly too.
  if (reading.Phase) {
    axes.emplace();
    axes->Phase =
        PhaseScale{{1, 0, 0, 0, 1, 0, 0, 0, 1}, reading.Phase->Slope, reading.Phase->Offset};
  }
  ChooseCurve(reading.Result, request);
  return std::move(reading.Result);
}

int Digitize(Session& s) {
  DigitizeOptions options = ReadDigitizeOptions(s);
  // Before anything is read: a folder that is not there would stop the
  // writing after the first curve.
  if (options.All && !std::filesystem::is_directory(s.Option("-o")))
    throw CommandRefused{s.Option("-o") + ": no such folder; --all writes every curve into it"};
  s.CreateWithRate(Rate(s.arguments));

  // Every refusal from here on names the image. SVG charts need the
  // toolkit's fonts to draw their text.
  const auto toolkit = StartImageToolkit();
  const std::string& input = s.InputFile();
  std::vector<std::vector<LevelPoint>> traces;
  std::vector<std::string> paths;
  try {
    std::optional<DigitizeResult> read;
    RgbaImage image;
    std::optional<FoundAxes> found;
    if (ReadAsDocument(s.arguments, input)) {
      read = ReadDocument(s, options, image, found);
    } else {
      image = LoadChartPixels(input);
    }
    if (!read) {
      if (options.AutoAxes)
        found = FindReferencePoints(image, options.Request.References);
      read = DigitizeChart(std::move(image), options.Request);
    }
    const DigitizeResult& result = *read;
    const std::vector<const FoundCurve*> curves = CurvesToWrite(result, options);
    ReportCurves(result, curves);
    for (const FoundCurve* curve : curves)
      traces.push_back(LevelPoints(curve->Trace));
    if (options.PhaseCurve) {
      traces.front() =
          PhaseFromCurve(traces.front(), result, *curves.front(), *options.PhaseCurve, found);
      std::cout << "Phase: curve " << *options.PhaseCurve << " read on the phase axis\n";
    }
    if (options.All)
      paths = CurvePaths(s.Option("-o"), curves);
  } catch (const DigitizeError& refusal) {
    throw DigitizeError(AboutImage(input, refusal.what()));
  } catch (const std::bad_alloc&) {
    throw DigitizeError(AboutImage(input, kOutOfMemory));
  }
  s.host.SetAnswer(kMinimumPhaseQuestion, options.MinimumPhase);
  for (std::size_t i = 0; i < traces.size(); ++i) {
    s.reading = input;
    const Outcome applied =
        s.Require(s.editor.ApplyTrace(traces[i], options.PhaseCurve.has_value()));
    s.reading.clear();
    std::cout << applied.Message << '\n';
    if (!options.All)
      return s.WriteCurve();
    s.host.QueueFile(paths[i]);
    s.Require(s.editor.SaveAs());
    std::cout << "Written " << paths[i] << '\n';
  }
  return 0;
}

int Derive(Session& s) {
  DeriveChoice choice;
  choice.ReferenceMeasurement = s.Option("--reference-measurement");
  choice.TestMeasurement = s.Option("--test-measurement");
  choice.ReferenceCalibration = s.Option("--reference-calibration");
  if (const auto smooth = s.arguments.Value("--smooth"))
    choice.SmoothOctaveFraction = WholeNumber("--smooth", *smooth);
  choice.NormaliseAt = s.arguments.Value("--normalize");
  choice.MinimumPhase = s.arguments.Has("--minimum-phase");
  s.CreateWithRate(Rate(s.arguments));
  s.host.SetDerive(choice);
  const Outcome derived = s.Require(s.editor.Derive());
  // The summary is its result.
  std::cout << derived.Message << '\n';
  return s.WriteCurve();
}

int Smooth(Session& s) {
  s.host.SetSmoothing(WholeNumber("--octave", s.Option("--octave")));
  s.CreateAndLoad();
  s.Require(s.editor.Smooth());
  return s.WriteCurve();
}

int Normalise(Session& s) {
  s.host.SetNormaliseFrequency(s.Option("--at"));
  s.CreateAndLoad();
  s.Require(s.editor.Normalise());
  return s.WriteCurve();
}

int MinimumPhase(Session& s) {
  s.CreateAndLoad();
  s.Require(s.editor.MinimumPhase());
  return s.WriteCurve();
}

// --style screen|print, the window's look unless told.
ChartStyle StyleOption(const Arguments& arguments) {
  const auto given = arguments.Value("--style");
  if (!given || *given == "screen")
    return ChartStyle::Screen;
  if (*given == "print")
    return ChartStyle::Print;
  throw UsageError{"--style must be screen or print"};
}

int Render(Session& s) {
  s.host.SetChartImage({SizeOption(s.arguments), StyleOption(s.arguments),
                        s.arguments.Value("--title").value_or("")});
  const auto range = OneOf(s.arguments, "--range", kVerticalRanges);
  const auto toolkit = StartImageToolkit();
  s.CreateAndLoad();
  if (range)
    s.editor.VerticalScalingCommand(*range);
  for (const std::string& overlay : s.arguments.All("--overlay")) {
    s.host.QueueFile(overlay);
    s.Require(s.editor.AddOverlay());
  }
  return s.WriteTo(&Editor::ExportChartImage);
}

const std::string kRateAbout = "the sample rate: " + ListText(kSampleRates, false) + " (default " +
                               std::to_string(kStartSampleRate) + ")";
constexpr const char* kMetafileOut =
    "the file to write, by its extension: .MCM metafile, .KMC analyzer correction, .TXT or .CSV "
    "text";
const std::string kRangeValue = ListText(kVerticalRanges, true);

const std::vector<CommandLine> kSubcommands = {
    {.name = "new",
     .options = {Optional("--rate", "R", kRateAbout)},
     .output = "OUT.MCM",
     .outputAbout = kMetafileOut,
     .summary = "a metafile of a fresh, flat curve",
     .run = &New},
    {.name = "import-text",
     .files = {"IN"},
     .options = {Optional("--into", "BASE.MCM",
                          "add the points to this metafile's (default: a fresh curve)")},
     .output = "OUT.MCM",
     .outputAbout = kMetafileOut,
     .summary = "connection points from a text file (.KCD, .TXT)",
     .run = &ImportText},
    {.name = "export",
     .files = {"IN"},
     .output = "OUT.KMC",
     .outputAbout = kMetafileOut,
     .summary = "the analyzer's correction file from a metafile or smooth response",
     .run = &Export},
    {.name = "import-cal",
     .files = {"IN"},
     .options = {Optional("--rate", "R", kRateAbout),
                 Flag("--invert",
                      "invert the levels and phases: for a file that says it holds the "
                      "correction, not the microphone's response"),
                 Optional("--normalize", "HZ", "shift the levels to 0 dB at HZ"),
                 Flag("--minimum-phase",
                      "the minimum phase of the levels, when the file gives "
                      "no phase")},
     .output = "OUT.MCM",
     .outputAbout = kMetafileOut,
     .summary = "the curve from a microphone's calibration file",
     .details = "The file's summary goes to standard output. Without --invert the file is "
                "read as the microphone's response, which is what a vendor's file "
                "usually holds; without --normalize its levels are kept as they are. A PDF "
                "certificate is read by its table of values, compared with its chart.",
     .run = &ImportCalibration},
    {.name = "export-text",
     .files = {"IN.MCM"},
     .output = "OUT.TXT",
     .outputAbout = kMetafileOut,
     .summary = "the curve as text for other tools",
     .run = &ExportText},
    {.name = "add",
     .files = {"IN.MCM"},
     .options = {Required("--frequency", "F", "the point's frequency in Hz"),
                 Required("--level", "A", "its level in dB"),
                 Required("--phase", "P", "its phase in degrees")},
     .output = "OUT.MCM",
     .outputAbout = kMetafileOut,
     .summary = "add or update a connection point",
     .run = &Add},
    {.name = "remove",
     .files = {"IN.MCM"},
     .options = {Required("--index", "N", "the point's number, from 1 (not an end point)")},
     .output = "OUT.MCM",
     .outputAbout = kMetafileOut,
     .summary = "remove a connection point",
     .run = &Remove},
    {.name = "digitize",
     .files = {"IMAGE|DOCUMENT"},
     .options = {Repeated("--point", "X,Y=HZ,DB",
                          "a reference point: the pixel X,Y is HZ and DB; three at least, or "
                          "--auto-axes (none for a PDF or SVG chart read from its drawing)"),
                 Flag("--auto-axes",
                      "read the axes' labels and print the points used (given "
                      "points win)"),
                 Optional("--color", "RRGGBB", "the curve of this colour"),
                 Optional("--start", "X,Y", "else the curve through this pixel"),
                 Optional("--curve", "N", "else curve N of the list of curves found"),
                 Flag("--all", "write every curve into the folder -o names, by colour and style"),
                 Optional("--tolerance", "T",
                          "how far a colour may stray, 0 to " + std::to_string(kMaxTolerance) +
                              " (default 100)"),
                 Flag("--partial",
                      "accept a trace that stops early or covers less than half "
                      "the plot"),
                 Optional("--rate", "R", kRateAbout),
                 Flag("--minimum-phase", "the minimum phase of the traced levels"),
                 Optional("--phase-curve", "N",
                          "curve N of the list is the phase, read on the axis in degrees"),
                 Optional("--page", "N",
                          "the page of a PDF document (default: the first "
                          "with a chart or a table)")},
     .output = "OUT.MCM",
     .outputAbout = kMetafileOut,
     .summary = "the curve read off a chart image or document",
     .details = "Pixels are counted from the centre of the top-left pixel, (0,0), with y "
                "down. Without --color, --start or --curve the one clear response curve is "
                "taken. A PDF or SVG chart is read exactly from its drawing: its paths and "
                "its text, no points needed; a certificate's table of values, a scanned page "
                "through its pixels.",
     .run = &Digitize},
    {.name = "derive",
     .options = {Required("--reference-measurement", "REF",
                          "the measurement with the reference microphone"),
                 Required("--test-measurement", "TEST",
                          "the measurement with the microphone being calibrated"),
                 Required("--reference-calibration", "CAL",
                          "the reference microphone's calibration"),
                 Optional("--smooth", "N", "smooth the result over 1/N octave"),
                 Optional("--normalize", "HZ", "shift the result to 0 dB at HZ"),
                 Optional("--rate", "R", kRateAbout),
                 Flag("--minimum-phase", "the minimum phase of the result's level")},
     .output = "OUT.MCM",
     .outputAbout = kMetafileOut,
     .summary = "calibrate by comparison: TEST - REF + CAL",
     .details = "REF, TEST and CAL are any curve files. The summary goes to standard output.",
     .run = &Derive},
    {.name = "smooth",
     .files = {"IN.MCM"},
     .options = {Required("--octave", "N",
                          "average over 1/N octave, N = " + SmoothingFractionList(""))},
     .output = "OUT.MCM",
     .outputAbout = kMetafileOut,
     .summary = "average the curve over a fraction of an octave",
     .run = &Smooth},
    {.name = "normalize",
     .files = {"IN.MCM"},
     .options = {Required("--at", "HZ", "the frequency that is to be 0 dB")},
     .output = "OUT.MCM",
     .outputAbout = kMetafileOut,
     .summary = "shift the curve to 0 dB at a frequency",
     .run = &Normalise},
    {.name = "minimum-phase",
     .files = {"IN.MCM"},
     .output = "OUT.MCM",
     .outputAbout = kMetafileOut,
     .summary = "replace the phase by the minimum phase of the level",
     .run = &MinimumPhase},
    {.name = "render",
     .files = {"IN.MCM"},
     .options = {Repeated("--overlay", "FILE", "draw this curve file over the chart"),
                 Optional("--size", "WxH", "the picture's size in pixels (default 1600x900)"),
                 Optional("--range", kRangeValue, "the level range in dB (default 5)"),
                 Optional("--style", "screen|print",
                          "the window's look, or light with axis titles and a legend"),
                 Optional("--title", "TEXT", "a title above the chart")},
     .output = "OUT.png|OUT.svg",
     .outputAbout = "the picture to write, PNG or SVG by its extension",
     .summary = "the chart as a PNG or SVG picture",
     .run = &Render},
    {.name = "dump",
     .files = {"FILE"},
     .summary = "print every record's three values",
     .runAlone = &Dump},
};

}  // namespace

std::span<const CommandLine> Subcommands() {
  // The span only views the table, which is constant and lasts as long as the program.
  return kSubcommands;
}

int RunCommand(const Arguments& arguments) {
  const std::string& name = arguments.command;
  const auto named = [&](const CommandLine& command) { return command.name == name; };
  const auto command = std::find_if(kSubcommands.begin(), kSubcommands.end(), named);
  if (arguments.Has("--help")) {
    std::cout << (command != kSubcommands.end() ? CommandUsageText(*command)
                                                : UsageText(kSubcommands));
    return 0;
  }
  if (arguments.Has("--version")) {
    std::cout << "trimscribe-cli " TRIMSCRIBE_VERSION "\n";
    return 0;
  }
  if (command != kSubcommands.end() && command->runAlone != nullptr) {
    CheckArguments(arguments, *command);
    return command->runAlone(arguments);
  }
  // The separators are checked first, whatever the command.
  Session session(arguments);
  if (command != kSubcommands.end()) {
    CheckArguments(arguments, *command);
    // A name no writer takes is refused before anything is read; with
    // --all, -o is the folder every curve is written into.
    if (WritesCurve(*command) && !arguments.Has("--all"))
      CurveWriter(arguments.options.at("-o"));
    return command->run(session);
  }
  if (name.empty())
    throw UsageError{"no command given"};
  throw UsageError{"unknown command " + name};
}

}  // namespace trimscribe
