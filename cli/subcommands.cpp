// The batch tool's subcommands: each runs the same editor commands the
// window runs, with every question answered Yes, except that the calibration
// import's invert question is answered by --invert and its levels are
// normalised only with --normalize. The digitizer reads a chart image with the
// reference points and colour given as options.
#include "cli/subcommands.h"

#include <QGuiApplication>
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
#include "digitize/tracer.h"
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

int Digitize(Session& s) {
  const Arguments& arguments = s.arguments;
  std::vector<ReferencePoint> references;
  for (const std::string& point : arguments.All("--point"))
    references.push_back(ReferenceOption(point));
  const bool autoAxes = arguments.Has("--auto-axes");
  if (!autoAxes && references.size() < 3)
    throw UsageError{"digitize needs three --point options at least, or --auto-axes"};
  std::optional<Rgb> color;
  if (arguments.options.count("--color") != 0) {
    color = ParseHexColor(s.Option("--color"));
    if (!color)
      throw UsageError{"--color takes RRGGBB, six hexadecimal digits"};
  }
  double tolerance = kDefaultTolerance;
  if (arguments.options.count("--tolerance") != 0) {
    const auto given = ReadNumber<double>(s.Option("--tolerance"));
    if (!given || !(*given >= 0) || *given > kMaxTolerance) {
      throw UsageError{"--tolerance takes a number from 0 to " + std::to_string(kMaxTolerance)};
    }
    tolerance = *given;
  }
  std::optional<PixelPoint> start;
  if (arguments.options.count("--start") != 0) {
    const std::string text = s.Option("--start");
    const auto comma = text.find(',');
    const auto x = ReadNumber<double>(std::string_view(text).substr(0, comma));
    const auto y = comma == std::string::npos
                       ? std::nullopt
                       : ReadNumber<double>(std::string_view(text).substr(comma + 1));
    if (!x || !y)
      throw UsageError{"--start takes X,Y, a pixel on the curve, for example 412,230; not " + text};
    start = PixelPoint{*x, *y};
  }
  if (auto failed = s.CreateWithRate(Rate(arguments)))
    return *failed;

  // Every refusal from here on names the image. SVG charts need the
  // toolkit's fonts to draw their text.
  const auto toolkit = StartImageToolkit();
  const std::string& input = s.InputFile();
  std::vector<TracePoint> trace;
  try {
    const RgbaImage image = LoadChartPixels(input);
    if (autoAxes) {
      const bool given = !references.empty();
      try {
        TesseractReader reader;
        const FoundAxes found = FindAxes(image, reader);
        std::cout << (given ? "Reference points found (the given ones are used):\n"
                            : "Reference points found:\n");
        // The points are used as printed, so a rerun with them gives the
        // same file.
        for (const ReferencePoint& point : found.Points) {
          const std::string option = PointOption(point);
          std::cout << "  " << option << '\n';
          if (!given)
            references.push_back(ReferenceOption(option.substr(option.find(' ') + 1)));
        }
      } catch (const DigitizeError& error) {
        // With points given, the search is only for comparison.
        if (!given)
          throw;
        std::cout << error.what() << '\n';
      }
    }
    DigitizeResult result = DigitizeChart(image, {references, color, tolerance, start});
    // A trace over a small part of the plot is most likely the wrong line (a
    // frame, a label) or a curve lost half-way: never written unasked.
    if (result.Partial() && arguments.options.count("--partial") == 0) {
      throw DigitizeError(PartialTraceText(result) + ": " + PartialTraceAdvice(arguments));
    }
    std::string others;
    for (const CurveColorChoice& other : result.OtherColors)
      others += (others.empty() ? " (also found: " : ", ") + HexColor(other.Color);
    if (!others.empty())
      others += ")";
    std::cout << "Curve colour: " << HexColor(result.Color) << others << '\n';
    std::cout << "Traced " << CoverageText(result) << '\n';
    trace = std::move(result.Trace);
  } catch (const DigitizeError& refusal) {
    throw DigitizeError(AboutImage(input, refusal.what()));
  } catch (const std::bad_alloc&) {
    throw DigitizeError(AboutImage(input, kOutOfMemory));
  }
  s.reading = input;
  s.host.SetAnswer(kMinimumPhaseQuestion, arguments.Has("--minimum-phase"));
  const Outcome applied = s.editor.ApplyTrace(trace);
  if (auto failed = s.Failed(applied))
    return *failed;
  s.reading.clear();
  std::cout << applied.Message << '\n';
  return s.WriteCurve();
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
                 Optional("--tolerance", "T"), Optional("--partial"), Optional("--rate", "R"),
                 Optional("--minimum-phase")},
     .output = "OUT.MCM",
     .about = {"curve read off a chart image: X,Y in", "pixels ((0,0) is the top-left pixel's",
               "centre, y down); three --point or", "--auto-axes, which reads the axes' labels",
               "and prints the points it used (given", "points win); the curve of --color, else",
               "the one through --start, else the colour", "that draws most like a curve;",
               "tolerance 0 to " + std::to_string(kMaxTolerance) + " (100); --partial:",
               "accept a trace over less than half the", "plot's frequencies"},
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
    // A name no writer takes is refused before anything is read.
    if (WritesCurve(*command))
      CurveWriter(arguments.options.at("-o"));
    return command->run(session);
  }
  if (name.empty())
    throw UsageError{"no command given"};
  throw UsageError{"unknown command " + name};
}

}  // namespace trimscribe
