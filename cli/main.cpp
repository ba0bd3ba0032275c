// trimscribe-cli: the editor's file commands for scripts and machines without
// a screen. Each subcommand runs the same editor commands the window runs,
// with every question answered Yes, except that the calibration import's
// invert question is answered by --invert and its levels are normalised only
// with --normalize. The digitizer reads a chart image with the reference points
// and colour given as options.
#include <QGuiApplication>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/batch_host.h"
#include "digitize/axis_calibration.h"
#include "digitize/digitize_error.h"
#include "digitize/tracer.h"
#include "editor/outcome.h"
#include "files/command_error.h"
#include "files/file_io.h"
#include "model/connections.h"
#include "platform/locale_separators.h"
#include "render/chart_image.h"
#include "render/image_loader.h"

namespace trimscribe {
namespace {

constexpr const char* kUsage =
    "usage: trimscribe-cli COMMAND [OPTIONS]\n"
    "\n"
    "commands:\n"
    "  new [--rate R] -o OUT.MCM                 metafile of a fresh curve (rate 48000)\n"
    "  import-text IN [--into BASE.MCM] -o OUT.MCM\n"
    "                                            connection points from a text file\n"
    "  export IN -o OUT.KMC                      analyzer correction from a metafile or\n"
    "                                            smooth response\n"
    "  import-cal IN [--rate R] [--invert] [--normalize HZ] -o OUT.MCM\n"
    "                                            curve from a microphone calibration file\n"
    "                                            (--invert: the file holds the correction;\n"
    "                                            --normalize: 0 dB at HZ)\n"
    "  export-text IN.MCM -o OUT.TXT             the curve as text for other tools\n"
    "  add IN.MCM --frequency F --level A --phase P -o OUT.MCM\n"
    "                                            add or update a connection point\n"
    "  remove IN.MCM --index N -o OUT.MCM        remove connection point N\n"
    "  digitize IMAGE --point X,Y=HZ,DB --point X,Y=HZ,DB --point X,Y=HZ,DB [--point ...]\n"
    "           [--color RRGGBB] [--tolerance T] [--rate R] -o OUT.MCM\n"
    "                                            curve read off a chart image: X,Y in\n"
    "                                            pixels ((0,0) is the top-left pixel's\n"
    "                                            centre, y down), the colour found when\n"
    "                                            not given, tolerance 0 to 441 (100)\n"
    "  derive --reference-measurement REF --test-measurement TEST\n"
    "         --reference-calibration CAL [--smooth N] [--normalize HZ] [--rate R] -o OUT.MCM\n"
    "                                            calibrate by comparison: the curve is\n"
    "                                            TEST - REF + CAL (any curve files)\n"
    "  smooth IN.MCM --octave N -o OUT.MCM       average over 1/N octave (N = 1, 2, 3,\n"
    "                                            6, 12, 24 or 48)\n"
    "  normalize IN.MCM --at HZ -o OUT.MCM       shift the curve to 0 dB at HZ\n"
    "  render IN.MCM [--overlay FILE]... [--size WxH] -o OUT.png|OUT.svg\n"
    "                                            the chart as a picture (1600x900)\n"
    "  dump FILE                                 print every record's three values\n"
    "\n"
    "options:\n"
    "  --decimal C, --thousands C   number separators (default: from the locale)\n"
    "  --help, --version\n"
    "  --NAME=VALUE is the same as --NAME VALUE; after -- every word is a file name.\n";

constexpr int kRefused = 1;
constexpr int kUsageError = 2;

struct UsageError {
  std::string text;
};

struct Arguments {
  std::string command;
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
  // Every --point and every --overlay, in order: the options that may be
  // given more than once.
  std::vector<std::string> points;
  std::vector<std::string> overlays;
};

// Options that take a value; every other option is a flag.
constexpr const char* kValued[] = {"-o",
                                   "--rate",
                                   "--into",
                                   "--frequency",
                                   "--level",
                                   "--phase",
                                   "--index",
                                   "--decimal",
                                   "--thousands",
                                   "--normalize",
                                   "--point",
                                   "--color",
                                   "--tolerance",
                                   "--reference-measurement",
                                   "--test-measurement",
                                   "--reference-calibration",
                                   "--smooth",
                                   "--octave",
                                   "--at",
                                   "--size",
                                   "--overlay"};
constexpr const char* kFlags[] = {"--help", "--version", "--invert"};

bool IsOneOf(std::string_view word, std::span<const char* const> names) {
  return std::find(names.begin(), names.end(), word) != names.end();
}

// The GNU long form "--name=value" written as "--name" "value", so that the
// parser sees one form only. The value after an option that takes one is
// passed on whole, and so is every word after "--".
std::vector<std::string> SplitLongOptions(int argc, char* argv[]) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--") {
      words.insert(words.end(), argv + i, argv + argc);
      break;
    }
    const std::size_t equals = word.find('=');
    if (word.rfind("--", 0) != 0 || equals == std::string::npos) {
      words.push_back(word);
      if (IsOneOf(word, kValued) && i + 1 < argc)
        words.push_back(argv[++i]);
      continue;
    }
    const std::string name = word.substr(0, equals);
    if (IsOneOf(name, kFlags))
      throw UsageError{name + " takes no value"};
    if (!IsOneOf(name, kValued))
      throw UsageError{"unknown option " + name};
    words.push_back(name);
    words.push_back(word.substr(equals + 1));
  }
  return words;
}

Arguments Parse(const std::vector<std::string>& words) {
  Arguments arguments;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    const bool option = !optionsEnded && word.size() > 1 && word[0] == '-';
    if (option && word == "--") {
      optionsEnded = true;
    } else if (option && IsOneOf(word, kValued)) {
      if (i + 1 >= words.size())
        throw UsageError{word + " needs a value"};
      if (word == "--point")
        arguments.points.push_back(words[i + 1]);
      else if (word == "--overlay")
        arguments.overlays.push_back(words[i + 1]);
      else if (arguments.options.count(word) != 0)
        throw UsageError{word + " given twice"};
      arguments.options[word] = words[++i];
    } else if (option && IsOneOf(word, kFlags)) {
      arguments.options[word] = "";
    } else if (option && word.find_first_not_of("0123456789.", 1) == 1) {
      // A word such as "-3" may still be a file name; "-x" and "--x" are not.
      throw UsageError{"unknown option " + word};
    } else if (arguments.command.empty()) {
      arguments.command = word;
    } else {
      arguments.positional.push_back(word);
    }
  }
  return arguments;
}

// The subcommand's options must be exactly these; returns the value of each.
void Expect(const Arguments& arguments, std::size_t positional,
            const std::vector<const char*>& required,
            const std::vector<const char*>& optional = {}) {
  if (arguments.positional.size() != positional) {
    throw UsageError{arguments.command + " takes " + std::to_string(positional) + " file name" +
                     (positional == 1 ? "" : "s")};
  }
  for (const char* name : required) {
    if (arguments.options.count(name) == 0)
      throw UsageError{arguments.command + " needs " + name};
  }
  bool overlayAllowed = false;
  for (const char* allowed : optional)
    overlayAllowed = overlayAllowed || std::string_view(allowed) == "--overlay";
  if (!arguments.overlays.empty() && !overlayAllowed)
    throw UsageError{arguments.command + " does not take --overlay"};
  for (const auto& [name, value] : arguments.options) {
    if (name == "--decimal" || name == "--thousands")
      continue;
    bool known = false;
    for (const char* allowed : required)
      known = known || name == allowed;
    for (const char* allowed : optional)
      known = known || name == allowed;
    if (!known)
      throw UsageError{arguments.command + " does not take " + name};
  }
}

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

// A whole number option, for N of 1/N octave and the image size.
int WholeNumber(const std::string& name, const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size())
    throw UsageError{name + " takes a whole number"};
  return value;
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

int Dump(const std::string& path) {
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
      // Commands whose messages name their file already are printed as they
      // are.
      const bool named = message.starts_with(AboutFile(reading, ""));
      std::cerr << (reading.empty() || named ? message : AboutFile(reading, message)) << '\n';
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
};

int New(Session& s) {
  if (auto failed = s.CreateWithRate(Rate(s.arguments)))
    return *failed;
  return s.WriteTo(&Editor::SaveAs);
}

// The --normalize option: a frequency above 0 Hz, "." as the decimal point.
std::optional<double> NormalizeFrequency(const Arguments& arguments) {
  const auto it = arguments.options.find("--normalize");
  if (it == arguments.options.end())
    return std::nullopt;
  const std::string& text = it->second;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
      !(value > 0))
    throw UsageError{"--normalize takes a frequency above 0 Hz"};
  return value;
}

int ImportCalibration(Session& s) {
  const CalibrationImport levels{.NormalizeAt = NormalizeFrequency(s.arguments),
                                 .AskToNormalize = false};
  if (auto failed = s.CreateWithRate(Rate(s.arguments)))
    return *failed;
  s.host.SetAnswer(InvertQuestion(s.InputFile()), s.arguments.options.count("--invert") != 0);
  const Outcome imported =
      s.Read(s.InputFile(), [&] { return s.editor.ImportCalibration(levels); });
  if (auto failed = s.Failed(imported))
    return *failed;
  // The import's summary is its result.
  std::cout << imported.Message << '\n';
  return s.WriteTo(&Editor::SaveAs);
}

int ExportText(Session& s) {
  if (auto failed = s.CreateAndLoad())
    return *failed;
  return s.WriteTo(&Editor::ExportText);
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
  return s.WriteTo(&Editor::SaveAs);
}

int Export(Session& s) {
  if (auto failed = s.CreateAndLoad())
    return *failed;
  return s.WriteTo(&Editor::ExportMicCorrection);
}

int Add(Session& s) {
  if (auto failed = s.CreateAndLoad())
    return *failed;
  s.host.SetText(Field::Edit3, s.Option("--frequency"));
  s.host.SetText(Field::Edit4, s.Option("--level"));
  s.host.SetText(Field::Edit5, s.Option("--phase"));
  if (auto failed = s.Failed(s.editor.Add()))
    return *failed;
  return s.WriteTo(&Editor::SaveAs);
}

int Remove(Session& s) {
  const std::string& text = s.Option("--index");
  int index = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
  if (error != std::errc() || end != text.data() + text.size())
    throw UsageError{"--index takes a whole number"};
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
  return s.WriteTo(&Editor::SaveAs);
}

// A number as scripts write it: "." for the decimal point, whatever the
// locale, since "," separates the coordinates.
std::optional<double> PlainNumber(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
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
    const auto first = PlainNumber(part.substr(0, comma));
    const auto second = PlainNumber(part.substr(comma + 1));
    if (!first || !second)
      throw bad;
    return std::pair{*first, *second};
  };
  const std::string_view whole = text;
  const auto [x, y] = pair(whole.substr(0, equals));
  const auto [frequency, level] = pair(whole.substr(equals + 1));
  return {x, y, frequency, level};
}

int Digitize(Session& s) {
  const Arguments& arguments = s.arguments;
  if (arguments.points.size() < 3)
    throw UsageError{"digitize needs three --point options at least"};
  std::vector<ReferencePoint> references;
  for (const std::string& point : arguments.points)
    references.push_back(ReferenceOption(point));
  std::optional<Rgb> colour;
  if (arguments.options.count("--color") != 0) {
    colour = ParseHexColor(s.Option("--color"));
    if (!colour)
      throw UsageError{"--color takes RRGGBB, six hexadecimal digits"};
  }
  double tolerance = kDefaultTolerance;
  if (arguments.options.count("--tolerance") != 0) {
    const auto given = PlainNumber(s.Option("--tolerance"));
    if (!given || !(*given > 0) || *given > 441)
      throw UsageError{"--tolerance takes a number above 0 and up to 441"};
    tolerance = *given;
  }
  if (auto failed = s.CreateWithRate(Rate(arguments)))
    return *failed;

  // Every refusal from here on is a DigitizeError with the user's message.
  const RgbaImage image = ToRgbaImage(LoadChartImage(s.InputFile()));
  const AxisCalibration calibration(references);
  if (!colour) {
    colour = FindCurveColor(image);
    if (!colour)
      throw DigitizeError("No curve colour found in the image: give it with --color RRGGBB.");
    std::cout << "Curve colour: " << HexColor(*colour) << '\n';
  }
  const auto trace = TraceCurve(image, calibration, {*colour, tolerance, std::nullopt});
  const Outcome applied = s.editor.ApplyTrace(trace);
  if (auto failed = s.Failed(applied))
    return *failed;
  std::cout << applied.Message << '\n';
  return s.WriteTo(&Editor::SaveAs);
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
  if (auto failed = s.CreateWithRate(Rate(s.arguments)))
    return *failed;
  s.host.SetDerive(choice);
  const Outcome derived = s.editor.Derive();
  if (auto failed = s.Failed(derived))
    return *failed;
  // The summary is its result.
  std::cout << derived.Message << '\n';
  return s.WriteTo(&Editor::SaveAs);
}

int Smooth(Session& s) {
  s.host.SetSmoothing(WholeNumber("--octave", s.Option("--octave")));
  if (auto failed = s.CreateAndLoad())
    return *failed;
  if (auto failed = s.Failed(s.editor.Smooth()))
    return *failed;
  return s.WriteTo(&Editor::SaveAs);
}

int Normalize(Session& s) {
  s.host.SetNormaliseFrequency(s.Option("--at"));
  if (auto failed = s.CreateAndLoad())
    return *failed;
  if (auto failed = s.Failed(s.editor.Normalise()))
    return *failed;
  return s.WriteTo(&Editor::SaveAs);
}

int Render(Session& s) {
  s.host.SetChartImage({SizeOption(s.arguments), ChartStyle::Screen, ""});
  const auto toolkit = StartImageToolkit();
  if (auto failed = s.CreateAndLoad())
    return *failed;
  for (const std::string& overlay : s.arguments.overlays) {
    s.host.QueueFile(overlay);
    if (auto failed = s.Failed(s.editor.AddOverlay()))
      return *failed;
  }
  return s.WriteTo(&Editor::ExportChartImage);
}

struct Subcommand {
  std::string_view name;
  std::size_t files;
  std::vector<const char*> required;
  std::vector<const char*> optional;
  int (*run)(Session&);
};

const std::vector<Subcommand>& Subcommands() {
  static const std::vector<Subcommand> table = {
      {"new", 0, {"-o"}, {"--rate"}, &New},
      {"import-cal", 1, {"-o"}, {"--rate", "--invert", "--normalize"}, &ImportCalibration},
      {"export-text", 1, {"-o"}, {}, &ExportText},
      {"import-text", 1, {"-o"}, {"--into"}, &ImportText},
      {"export", 1, {"-o"}, {}, &Export},
      {"add", 1, {"-o", "--frequency", "--level", "--phase"}, {}, &Add},
      {"remove", 1, {"-o", "--index"}, {}, &Remove},
      {"digitize", 1, {"-o", "--point"}, {"--color", "--tolerance", "--rate"}, &Digitize},
      {"derive",
       0,
       {"-o", "--reference-measurement", "--test-measurement", "--reference-calibration"},
       {"--smooth", "--normalize", "--rate"},
       &Derive},
      {"smooth", 1, {"-o", "--octave"}, {}, &Smooth},
      {"normalize", 1, {"-o", "--at"}, {}, &Normalize},
      {"render", 1, {"-o"}, {"--overlay", "--size"}, &Render},
  };
  return table;
}

int Run(const Arguments& arguments) {
  if (arguments.options.count("--help") != 0) {
    std::cout << kUsage;
    return 0;
  }
  if (arguments.options.count("--version") != 0) {
    std::cout << "trimscribe-cli " TRIMSCRIBE_VERSION "\n";
    return 0;
  }
  const std::string& command = arguments.command;
  if (command == "dump") {
    Expect(arguments, 1, {});
    return Dump(arguments.positional[0]);
  }
  // The separators are checked first, whatever the command.
  Session session(arguments);
  for (const Subcommand& subcommand : Subcommands()) {
    if (subcommand.name == command) {
      Expect(arguments, subcommand.files, subcommand.required, subcommand.optional);
      return subcommand.run(session);
    }
  }
  if (command.empty())
    throw UsageError{"no command given"};
  throw UsageError{"unknown command " + command};
}

}  // namespace
}  // namespace trimscribe

int main(int argc, char* argv[]) {
  using namespace trimscribe;
  IgnoreFileSizeSignal();
  RemoveTemporaryFileOnTermination();
  try {
    return Run(Parse(SplitLongOptions(argc, argv)));
  } catch (const UsageError& usage) {
    std::cerr << "trimscribe-cli: " << usage.text << "\n\n" << kUsage;
    return kUsageError;
  } catch (const std::exception& failure) {
    std::cerr << failure.what() << '\n';
    return kRefused;
  }
}
