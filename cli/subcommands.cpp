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
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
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
#include "render/chart_image.h"
#include "render/image_loader.h"

namespace trimscribe {
namespace {

NumberSeparators Separators(const Arguments& arguments) {
  NumberSeparators separators = LocaleSeparators();
  const auto take = [&](const char* name, std::string& into) {
    const auto it = arguments.options.find(name);
    if (it == arguments.options.end())
      return;
    if (SingleCharacter(it->second, "") != it->second || it->second.empty()) {
      throw UsageError{std::string(name) + " takes one character"};
    }
    into = it->second;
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

// The --rate option, the window's starting rate when it is not given.
std::int32_t Rate(const Arguments& arguments) {
  const auto it = arguments.options.find("--rate");
  if (it == arguments.options.end())
    return kStartSampleRate;
  for (const std::int32_t rate : kSampleRates) {
    if (it->second == std::to_string(rate))
      return rate;
  }
  throw UsageError{"--rate must be 24000, 44100 or 48000"};
}

// --size WxH, 1600x900 when it is not given.
ImageSize SizeOption(const Arguments& arguments) {
  const auto it = arguments.options.find("--size");
  if (it == arguments.options.end())
    return {};
  const std::string& text = it->second;
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos)
    throw UsageError{"--size takes WIDTHxHEIGHT, for example 1600x900"};
  return {WholeNumber("--size", text.substr(0, x)), WholeNumber("--size", text.substr(x + 1))};
}

// Text on a chart image needs the toolkit's fonts, but no screen; the
// toolkit's own chatter (no runtime folder and the like) is no result.
std::unique_ptr<QGuiApplication> StartImageToolkit() {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr)
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
      std::cerr << message.toStdString() << '\n';
  });
  static int argc = 1;
  static char name[] = "trimscribe-cli";
  static char* argv[] = {name, nullptr};
  auto application = std::make_unique<QGuiApplication>(argc, argv);
  SubstituteChartFonts();
  return application;
}

std::string ShortestText(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

int Dump(const Arguments& arguments) {
  const std::string& path = arguments.positional[0];
  const Bytes bytes = ReadWholeFile(path, kBinaryFileLimit);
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
  const Arguments& arguments;
  BatchHost host;
  Editor editor;
  // The input file a step is reading: its refusals name it, as a subcommand
  // may read two.
  std::string reading;

  explicit Session(const Arguments& given) : arguments(given), editor(host, Separators(given)) {}

  const std::string& Option(const char* name) const { return arguments.options.at(name); }
  const std::string& InputFile() const { return arguments.positional[0]; }

  // What the window would have shown in message boxes goes to standard error.
  int Refused() const {
    for (const std::string& message : host.messages()) {
      const bool named = reading.empty() || message.starts_with(AboutFile(reading, ""));
      std::cerr << (named ? message : AboutFile(reading, message)) << '\n';
    }
    return kRefused;
  }

  // A refused or cancelled step ends the run; a done step lets it go on.
  std::optional<int> Failed(const Outcome& outcome) const {
    if (outcome.done())
      return std::nullopt;
    return Refused();
  }

  // Window creation; its only refusal is the graph block's.
  std::optional<int> Create() {
    if (editor.Create(kDefaultColors))
      return std::nullopt;
    return Refused();
  }
  std::optional<int> CreateWithRate(std::int32_t rate) {
    if (auto failed = Create())
      return failed;
    if (rate != editor.state().SampleRate)
      return Failed(editor.SampleRateCommand(rate));
    return std::nullopt;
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
  std::optional<int> Load(const std::string& path) { return Failed(Read(path, &Editor::Load)); }
  std::optional<int> CreateAndLoad() {
    if (auto failed = Create())
      return failed;
    return Load(InputFile());
  }
  // Runs a command whose file dialog gets the -o path.
  int WriteTo(Outcome (Editor::*command)()) {
    host.QueueFile(Option("-o"));
    return Failed((editor.*command)()).value_or(0);
  }
  // Writes the curve in the kind of file -o names.
  int WriteCurve() { return WriteTo(CurveWriter(Option("-o"))); }
};

namespace {

int New(Session& s) {
  if (auto failed = s.CreateWithRate(Rate(s.arguments)))
    return *failed;
  return s.WriteCurve();
}

// The --normalize option: a frequency above 0 Hz, "." as the decimal point.
std::optional<double> NormaliseFrequency(const Arguments& arguments) {
  const auto it = arguments.options.find("--normalize");
  if (it == arguments.options.end())
    return std::nullopt;
  const auto value = ReadNumber<double>(it->second);
  if (!value || !(*value > 0))
    throw UsageError{"--normalize takes a frequency above 0 Hz"};
  return value;
}

int ImportCalibration(Session& s) {
  const CalibrationImport levels{.NormaliseAt = NormaliseFrequency(s.arguments),
                                 .AskToNormalise = false};
  if (auto failed = s.CreateWithRate(Rate(s.arguments)))
    return *failed;
  s.host.SetAnswer(InvertQuestion(s.InputFile()), s.arguments.Has("--invert"));
  s.host.SetAnswer(kMinimumPhaseQuestion, s.arguments.Has("--minimum-phase"));
  const Outcome imported =
      s.Read(s.InputFile(), [&] { return s.editor.ImportCalibration(levels); });
  if (auto failed = s.Failed(imported))
    return *failed;
  // The import's summary is its result.
  std::cout << imported.Message << '\n';
  return s.WriteCurve();
}

int ExportText(Session& s) {
  if (auto failed = s.CreateAndLoad())
    return *failed;
  return s.WriteCurve();
}

int ImportText(Session& s) {
  if (auto failed = s.Create())
    return *failed;
  if (s.arguments.options.count("--into") != 0) {
    if (auto failed = s.Load(s.Option("--into")))
      return *failed;
  }
  if (auto failed = s.Failed(s.Read(s.InputFile(), &Editor::ImportText)))
    return *failed;
  return s.WriteCurve();
}

int Export(Session& s) {
  if (auto failed = s.CreateAndLoad())
    return *failed;
  return s.WriteCurve();
}

int Add(Session& s) {
  if (auto failed = s.CreateAndLoad())
    return *failed;
  s.host.SetText(Field::Edit3, s.Option("--frequency"));
  s.host.SetText(Field::Edit4, s.Option("--level"));
  s.host.SetText(Field::Edit5, s.Option("--phase"));
  if (auto failed = s.Failed(s.editor.Add()))
    return *failed;
  return s.WriteCurve();
}

int Remove(Session& s) {
  const std::string& text = s.Option("--index");
  const int index = WholeNumber("--index", text);
  if (auto failed = s.CreateAndLoad())
    return *failed;
  ConnectionList& list = s.editor.state().Connections;
  if (index < 1 || index > list.Count || IsEndpoint(list, index)) {
    std::cerr << "Point " << text << " is an end point or not in the list\n";
    return kRefused;
  }
  list.Current = index;
  if (auto failed = s.Failed(s.editor.Remove()))
    return *failed;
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
    const auto first = ReadNumber<double>(part.substr(0, comma));
    const auto second = ReadNumber<double>(part.substr(comma + 1));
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
  std::snprintf(text, sizeof text, "--point %.3f,%.3f=%.10g,%.10g", point.X, point.Y,
                point.Frequency, point.Level);
  return text;
}

// What to give for a partial trace, by what was given already.
std::string PartialTraceAdvice(const Arguments& arguments) {
  const bool color = arguments.Has("--color"), start = arguments.Has("--start");
  if (color && start)
    return "check the colour and the point given, or accept the trace with --partial";
  if (color)
    return "give a point on the curve with --start, or accept the trace with --partial";
  if (start)
    return "give the curve's colour with --color, or accept the trace with --partial";
  return "give the curve's colour with --color or a point on it with --start";
}

// What the digitize subcommand was asked to do.
struct DigitizeOptions {
  DigitizeRequest Request;
  bool AutoAxes = false;
  bool Partial = false;
  bool All = false;
  bool MinimumPhase = false;
  // The number of the curve that is the correction's phase, read on the
  // chart's phase axis.
  std::optional<int> PhaseCurve;
};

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
  if (!options.AutoAxes && request.References.size() < 3)
    throw UsageError{"digitize needs three --point options at least, or --auto-axes"};
  if (arguments.Has("--color")) {
    request.Color = ParseHexColor(s.Option("--color"));
    if (!request.Color)
      throw UsageError{"--color takes RRGGBB, six hexadecimal digits"};
  }
  if (arguments.Has("--tolerance")) {
    const auto given = ReadNumber<double>(s.Option("--tolerance"));
    if (!given || !(*given >= 0) || *given > kMaxTolerance) {
      throw UsageError{"--tolerance takes a number from 0 to " + std::to_string(kMaxTolerance)};
    }
    request.Tolerance = *given;
  }
  if (arguments.Has("--start")) {
    const std::string text = s.Option("--start");
    const auto comma = text.find(',');
    const auto x = ReadNumber<double>(std::string_view(text).substr(0, comma));
    const auto y = comma == std::string::npos
                       ? std::nullopt
                       : ReadNumber<double>(std::string_view(text).substr(comma + 1));
    if (!x || !y)
      throw UsageError{"--start takes X,Y, a pixel on the curve, for example 412,230; not " + text};
    request.Start = PixelPoint{*x, *y};
  }
  if (arguments.Has("--curve")) {
    const auto n = ReadNumber<int>(s.Option("--curve"));
    if (!n || *n < 1)
      throw UsageError{"--curve takes the number of a curve in the list, 1 or more"};
    request.Curve = *n;
  }
  const int choices = (request.Color ? 1 : 0) + (request.Start ? 1 : 0) + (request.Curve ? 1 : 0) +
                      (options.All ? 1 : 0);
  if (choices > 1)
    throw UsageError{"digitize takes one of --color, --start, --curve and --all"};
  if (arguments.Has("--phase-curve")) {
    const auto n = ReadNumber<int>(s.Option("--phase-curve"));
    if (!n || *n < 1)
      throw UsageError{"--phase-curve takes the number of a curve in the list, 1 or more"};
    if (!options.AutoAxes)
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
std::string CurveRefusal(const FoundCurve& curve, const Arguments& arguments, bool partial) {
  switch (curve.Verdict) {
    case CurveVerdict::Done:
      return "";
    case CurveVerdict::Refused:
      return curve.Message + ": give the curve's colour with --color or a point on it with --start";
    case CurveVerdict::Partial:
      if (partial)
        return "";
      if (curve.LowEnd == CurveEnd::Lost || curve.HighEnd == CurveEnd::Lost) {
        return curve.Message + ": give a point beyond it with --start, or --partial to keep " +
               RangeText(curve.Low, curve.High);
      }
      return curve.Message + ": " + PartialTraceAdvice(arguments);
  }
  return "";
}

// The curves the run writes, each checked: the chosen one, or every one.
std::vector<const FoundCurve*> CurvesToWrite(const DigitizeResult& result,
                                             const DigitizeOptions& options,
                                             const Arguments& arguments) {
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
    const std::string refusal = CurveRefusal(*curve, arguments, options.Partial);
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

int Digitize(Session& s) {
  DigitizeOptions options = ReadDigitizeOptions(s);
  if (auto failed = s.CreateWithRate(Rate(s.arguments)))
    return *failed;

  // Every refusal from here on names the image. SVG charts need the
  // toolkit's fonts to draw their text.
  const auto toolkit = StartImageToolkit();
  const std::string& input = s.InputFile();
  std::vector<std::vector<LevelPoint>> traces;
  std::vector<std::string> paths;
  try {
    const RgbaImage image = LoadChartPixels(input);
    std::optional<FoundAxes> found;
    if (options.AutoAxes)
      found = FindReferencePoints(image, options.Request.References);
    const DigitizeResult result = DigitizeChart(image, options.Request);
    const std::vector<const FoundCurve*> curves = CurvesToWrite(result, options, s.arguments);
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
    const Outcome applied = s.editor.ApplyTrace(traces[i], options.PhaseCurve.has_value());
    if (auto failed = s.Failed(applied))
      return *failed;
    s.reading.clear();
    std::cout << applied.Message << '\n';
    if (!options.All)
      return s.WriteCurve();
    s.host.QueueFile(paths[i]);
    if (auto failed = s.Failed(s.editor.SaveAs()))
      return *failed;
    std::cout << "Written " << paths[i] << '\n';
  }
  return 0;
}

int Derive(Session& s) {
  DeriveChoice choice;
  choice.ReferenceMeasurement = s.Option("--reference-measurement");
  choice.TestMeasurement = s.Option("--test-measurement");
  choice.ReferenceCalibration = s.Option("--reference-calibration");
  if (s.arguments.options.count("--smooth") != 0)
    choice.SmoothOctaveFraction = WholeNumber("--smooth", s.Option("--smooth"));
  choice.NormaliseAt.reset();
  if (s.arguments.options.count("--normalize") != 0)
    choice.NormaliseAt = s.Option("--normalize");
  choice.MinimumPhase = s.arguments.Has("--minimum-phase");
  if (auto failed = s.CreateWithRate(Rate(s.arguments)))
    return *failed;
  s.host.SetDerive(choice);
  const Outcome derived = s.editor.Derive();
  if (auto failed = s.Failed(derived))
    return *failed;
  // The summary is its result.
  std::cout << derived.Message << '\n';
  return s.WriteCurve();
}

int Smooth(Session& s) {
  s.host.SetSmoothing(WholeNumber("--octave", s.Option("--octave")));
  if (auto failed = s.CreateAndLoad())
    return *failed;
  if (auto failed = s.Failed(s.editor.Smooth()))
    return *failed;
  return s.WriteCurve();
}

int Normalise(Session& s) {
  s.host.SetNormaliseFrequency(s.Option("--at"));
  if (auto failed = s.CreateAndLoad())
    return *failed;
  if (auto failed = s.Failed(s.editor.Normalise()))
    return *failed;
  return s.WriteCurve();
}

int MinimumPhase(Session& s) {
  if (auto failed = s.CreateAndLoad())
    return *failed;
  if (auto failed = s.Failed(s.editor.MinimumPhase()))
    return *failed;
  return s.WriteCurve();
}

// --style screen|print, the window's look unless told.
ChartStyle StyleOption(const Arguments& arguments) {
  const auto it = arguments.options.find("--style");
  if (it == arguments.options.end() || it->second == "screen")
    return ChartStyle::Screen;
  if (it->second == "print")
    return ChartStyle::Print;
  throw UsageError{"--style must be screen or print"};
}

// --range 2|5|10|20|40: the window's vertical scaling, in dB.
std::optional<std::int32_t> RangeOption(const Arguments& arguments) {
  const auto it = arguments.options.find("--range");
  if (it == arguments.options.end())
    return std::nullopt;
  for (const std::int32_t range : {2, 5, 10, 20, 40}) {
    if (it->second == std::to_string(range))
      return range;
  }
  throw UsageError{"--range must be 2, 5, 10, 20 or 40"};
}

int Render(Session& s) {
  const auto title = s.arguments.options.find("--title");
  s.host.SetChartImage({SizeOption(s.arguments), StyleOption(s.arguments),
                        title == s.arguments.options.end() ? std::string() : title->second});
  const auto range = RangeOption(s.arguments);
  const auto toolkit = StartImageToolkit();
  if (auto failed = s.CreateAndLoad())
    return *failed;
  if (range)
    s.editor.VerticalScalingCommand(*range);
  for (const std::string& overlay : s.arguments.All("--overlay")) {
    s.host.QueueFile(overlay);
    if (auto failed = s.Failed(s.editor.AddOverlay()))
      return *failed;
  }
  return s.WriteTo(&Editor::ExportChartImage);
}

const std::vector<CommandLine> kSubcommands = {
    {.name = "new",
     .options = {Optional("--rate", "R")},
     .output = "OUT.MCM",
     .about = {"metafile of a fresh curve (rate 48000)"},
     .run = &New},
    {.name = "import-text",
     .files = {"IN"},
     .options = {Optional("--into", "BASE.MCM")},
     .output = "OUT.MCM",
     .about = {"connection points from a text file"},
     .run = &ImportText},
    {.name = "export",
     .files = {"IN"},
     .output = "OUT.KMC",
     .about = {"analyzer correction from a metafile or", "smooth response"},
     .run = &Export},
    {.name = "import-cal",
     .files = {"IN"},
     .options = {Optional("--rate", "R"), Optional("--invert"), Optional("--normalize", "HZ"),
                 OnNewLine(Optional("--minimum-phase"))},
     .output = "OUT.MCM",
     .about = {"curve from a microphone calibration file",
               "(--invert: the file holds the correction;", "--normalize: 0 dB at HZ;",
               "--minimum-phase: the phase of the levels", "when the file gives none)"},
     .run = &ImportCalibration},
    {.name = "export-text",
     .files = {"IN.MCM"},
     .output = "OUT.TXT",
     .about = {"the curve as text for other tools"},
     .run = &ExportText},
    {.name = "add",
     .files = {"IN.MCM"},
     .options = {Required("--frequency", "F"), Required("--level", "A"), Required("--phase", "P")},
     .output = "OUT.MCM",
     .about = {"add or update a connection point"},
     .run = &Add},
    {.name = "remove",
     .files = {"IN.MCM"},
     .options = {Required("--index", "N")},
     .output = "OUT.MCM",
     .about = {"remove connection point N"},
     .run = &Remove},
    {.name = "digitize",
     .files = {"IMAGE"},
     .options = {Repeated("--point", "X,Y=HZ,DB"), Optional("--auto-axes"),
                 OnNewLine(Optional("--color", "RRGGBB")), Optional("--start", "X,Y"),
                 Optional("--curve", "N"), Optional("--all"),
                 OnNewLine(Optional("--tolerance", "T")), Optional("--partial"),
                 Optional("--rate", "R"), Optional("--minimum-phase"),
                 OnNewLine(Optional("--phase-curve", "N"))},
     .output = "OUT.MCM",
     .about = {"curve read off a chart image: X,Y in", "pixels ((0,0) is the top-left pixel's",
               "centre, y down); three --point or", "--auto-axes, which reads the axes' labels",
               "and prints the points it used (given", "points win); the curve of --color, else",
               "the one through --start, else number N", "of the curves listed, else the one clear",
               "response curve; --all -o DIR writes every", "curve (named by colour and style);",
               "tolerance 0 to " + std::to_string(kMaxTolerance) + " (100); --partial:",
               "accept a trace that stops early or", "covers less than half the plot;",
               "--phase-curve N: curve N of the list is", "the phase, read on the axis in degrees",
               "(with --auto-axes)"},
     .run = &Digitize},
    {.name = "derive",
     .options = {Required("--reference-measurement", "REF"), Required("--test-measurement", "TEST"),
                 OnNewLine(Required("--reference-calibration", "CAL")), Optional("--smooth", "N"),
                 Optional("--normalize", "HZ"), Optional("--rate", "R"),
                 OnNewLine(Optional("--minimum-phase"))},
     .output = "OUT.MCM",
     .about = {"calibrate by comparison: the curve is", "TEST - REF + CAL (any curve files);",
               "--minimum-phase: the phase of the", "result's level"},
     .run = &Derive},
    {.name = "smooth",
     .files = {"IN.MCM"},
     .options = {Required("--octave", "N")},
     .output = "OUT.MCM",
     .about = WrapWords("average over 1/N octave (N = " + SmoothingFractionList("") + ")", 37),
     .run = &Smooth},
    {.name = "normalize",
     .files = {"IN.MCM"},
     .options = {Required("--at", "HZ")},
     .output = "OUT.MCM",
     .about = {"shift the curve to 0 dB at HZ"},
     .run = &Normalise},
    {.name = "minimum-phase",
     .files = {"IN.MCM"},
     .output = "OUT.MCM",
     .about = {"the phase replaced by the minimum phase", "of the level"},
     .run = &MinimumPhase},
    {.name = "render",
     .files = {"IN.MCM"},
     .options = {Repeated("--overlay", "FILE"), Optional("--size", "WxH"),
                 OnNewLine(Optional("--range", "2|5|10|20|40")),
                 Optional("--style", "screen|print"), OnNewLine(Optional("--title", "TEXT"))},
     .output = "OUT.png|OUT.svg",
     .about = {"the chart as a picture (1600x900);", "--range: the level range in dB;",
               "--style print: light, with axis titles"},
     .run = &Render},
    {.name = "dump",
     .files = {"FILE"},
     .about = {"print every record's three values"},
     .runAlone = &Dump},
};

}  // namespace

std::span<const CommandLine> Subcommands() {
  return kSubcommands;
}

int RunCommand(const Arguments& arguments) {
  if (arguments.Has("--help")) {
    std::cout << UsageText(kSubcommands);
    return 0;
  }
  if (arguments.Has("--version")) {
    std::cout << "trimscribe-cli " TRIMSCRIBE_VERSION "\n";
    return 0;
  }
  const std::string& name = arguments.command;
  const auto named = [&](const CommandLine& command) { return command.name == name; };
  const auto command = std::find_if(kSubcommands.begin(), kSubcommands.end(), named);
  if (command != kSubcommands.end() && command->runAlone != nullptr) {
    CheckArguments(arguments, *command);
    return command->runAlone(arguments);
  }
  // The separators are checked first, whatever the command.
  Session session(arguments);
  if (command != kSubcommands.end()) {
    CheckArguments(arguments, *command);
    // A name no writer takes is refused before anything is read; digitize
    // --all writes into the folder -o names.
    const bool folder = command->name == "digitize" && arguments.Has("--all");
    if (WritesCurve(*command) && !folder)
      CurveWriter(arguments.options.at("-o"));
    return command->run(session);
  }
  if (name.empty())
    throw UsageError{"no command given"};
  throw UsageError{"unknown command " + name};
}

}  // namespace trimscribe
