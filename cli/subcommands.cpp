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

  // What the window would have shown in message boxes, each naming the file
  // being read.
  std::string Messages() const {
    std::string text;
    for (const std::string& message : host.messages()) {
      const bool named = reading.empty() || message.starts_with(AboutFile(reading, ""));
      text += (text.empty() ? "" : "\n") + (named ? message : AboutFile(reading, message));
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
    const auto given = ReadScriptNumber<double>(s.Option("--tolerance"));
    if (!given || !(*given >= 0) || *given > kMaxTolerance) {
      throw UsageError{"--tolerance takes a number from 0 to " + std::to_string(kMaxTolerance)};
    }
    tolerance = *given;
  }
  std::optional<PixelPoint> start;
  if (arguments.options.count("--start") != 0) {
    const std::string text = s.Option("--start");
    const auto comma = text.find(',');
    const auto x = ReadScriptNumber<double>(std::string_view(text).substr(0, comma));
    const auto y = comma == std::string::npos
                       ? std::nullopt
                       : ReadScriptNumber<double>(std::string_view(text).substr(comma + 1));
    if (!x || !y)
      throw UsageError{"--start takes X,Y, a pixel on the curve, for example 412,230; not " + text};
    start = PixelPoint{*x, *y};
  }
  s.CreateWithRate(Rate(arguments));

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
  const Outcome applied = s.Require(s.editor.ApplyTrace(trace));
  s.reading.clear();
  std::cout << applied.Message << '\n';
  return s.WriteCurve();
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
                "usually holds; without --normalize its levels are kept as they are.",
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
     .files = {"IMAGE"},
     .options = {Repeated("--point", "X,Y=HZ,DB",
                          "a reference point: the pixel X,Y is HZ and DB; three at least, or "
                          "--auto-axes"),
                 Flag("--auto-axes",
                      "read the axes' labels and print the points used (given "
                      "points win)"),
                 Optional("--color", "RRGGBB", "the curve of this colour"),
                 Optional("--start", "X,Y", "else the curve through this pixel"),
                 Optional("--tolerance", "T",
                          "how far a colour may stray, 0 to " + std::to_string(kMaxTolerance) +
                              " (default 100)"),
                 Flag("--partial", "accept a trace over less than half the plot's frequencies"),
                 Optional("--rate", "R", kRateAbout),
                 Flag("--minimum-phase", "the minimum phase of the traced levels")},
     .output = "OUT.MCM",
     .outputAbout = kMetafileOut,
     .summary = "the curve read off a chart image",
     .details = "Pixels are counted from the centre of the top-left pixel, (0,0), with y "
                "down. Without --color or --start the colour that draws most like a curve "
                "is traced.",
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
