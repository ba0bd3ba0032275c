// The batch tool run as a process: each subcommand's file against what the
// editor's own commands produce, exit codes, refusals that leave no output,
// and the number separators.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>

#include "tests/cli/cli_fixture.h"

namespace trimscribe {
namespace {

namespace fs = std::filesystem;
using testing::Cli;
using testing::EditorFixture;
using testing::kCalibrationCurve;
using testing::Result;
using testing::Slurp;

// Builds a shell command for the tool from paths in the fixture's scratch folder, runs it, and
// compares the bytes written with those of an in-process editor taken through the same steps. The
// editor has no user, so the steps lambda passed to Library queues file names, answers and choices
// on the fake host just before the command that takes them. Files written by one run often feed
// the next, so runs that later lines depend on use ASSERT. Exit 0 means done, 1 means the input or
// the save was refused, and 2 means the command line itself was wrong.
const char* const kImportText =
    "44100\r\nFQ Low\r\n20\r\nFQ High\r\n20000\r\nMM FQ\r\n100\r\nDBMax\r\n10\r\n"
    "DBMIN\r\n-10\r\nMM DB\r\n50\r\nValues: Frequency Amplitude Phase\r\n1000 6 90\r\n"
    "5000 -3.5 -45\r\n";

TEST_F(Cli, NewAtEachRateMatchesTheEditor) {
  EXPECT_EQ(Run("new -o '" + Path("a.MCM") + "'").exit, 0);
  // No steps at all: a fresh editor saved as it starts. That equals `new` without --rate, so the
  // tool's default rate, 48000 as the dump test shows, has to stay the editor's own.
  EXPECT_EQ(ReadWholeFile(Path("a.MCM"), kBinaryFileLimit), Library([](EditorFixture&) {}));
  EXPECT_EQ(ReadWholeFile(Path("a.MCM"), kBinaryFileLimit).size(), 7584u);
  for (int rate : {24000, 44100}) {
    EXPECT_EQ(Run("new --rate " + std::to_string(rate) + " -o '" + Path("b.MCM") + "'").exit, 0);
    // The lambda copies `rate`, and Library calls it before it returns, so both files of a pass
    // belong to the same rate. b.MCM is overwritten by the second pass.
    EXPECT_EQ(ReadWholeFile(Path("b.MCM"), kBinaryFileLimit),
              Library([rate](EditorFixture& f) { f.editor.SampleRateCommand(rate); }));
  }
}

TEST_F(Cli, ImportTextMatchesTheEditor) {
  // The text names its own rate, 44100, on its first line. That is why neither side sets one here:
  // the import has to bring the rate along with the points.
  WriteText("in.KCD", kImportText);
  const Result result = Run("import-text '" + Path("in.KCD") + "' -o '" + Path("out.MCM") + "'");
  ASSERT_EQ(result.exit, 0) << result.err;
  EXPECT_EQ(ReadWholeFile(Path("out.MCM"), kBinaryFileLimit), Library([&](EditorFixture& f) {
              f.host.files.push_back(Path("in.KCD"));
              f.editor.ImportText();
            }));
}

TEST_F(Cli, ImportIntoABaseMatchesTheEditor) {
  ASSERT_EQ(Run("new --rate 44100 -o '" + Path("base.MCM") + "'").exit, 0);
  // Input and output are the same file, so the tool must have finished reading before it replaces
  // the file. The point added here makes the base differ from a fresh file, so an import that
  // ignored --into would not match the editor's result.
  ASSERT_EQ(Run("add '" + Path("base.MCM") + "' --frequency 200 --level 2 --phase 10 -o '" +
                Path("base.MCM") + "'")
                .exit,
            0);
  WriteText("in.KCD", kImportText);
  ASSERT_EQ(Run("import-text '" + Path("in.KCD") + "' --into '" + Path("base.MCM") + "' -o '" +
                Path("out.MCM") + "'")
                .exit,
            0);
  // The order matters: the base is loaded before the text is imported over it, as --into does.
  // LoadInto queues its path and loads at once, so the path queued after it is left for
  // ImportText.
  EXPECT_EQ(ReadWholeFile(Path("out.MCM"), kBinaryFileLimit), Library([&](EditorFixture& f) {
              LoadInto(f, Path("base.MCM"));
              f.host.files.push_back(Path("in.KCD"));
              f.editor.ImportText();
            }));
}

TEST_F(Cli, ExportAddAndRemoveMatchTheEditor) {
  WriteText("in.KCD", kImportText);
  ASSERT_EQ(Run("import-text '" + Path("in.KCD") + "' -o '" + Path("m.MCM") + "'").exit, 0);

  ASSERT_EQ(Run("export '" + Path("m.MCM") + "' -o '" + Path("m.KMC") + "'").exit, 0);
  // Library saves with Save as unless told otherwise; the second argument makes the editor write
  // its microphone correction instead, the counterpart of `export`.
  EXPECT_EQ(
      ReadWholeFile(Path("m.KMC"), kBinaryFileLimit),
      Library([&](EditorFixture& f) { LoadInto(f, Path("m.MCM")); }, &Editor::ExportMicCorrection));

  // Under LC_ALL=C the comma groups thousands, so "2,000" means 2000 Hz. The editor's edit fields
  // get the same texts, which compares the number parsing as well as the arithmetic.
  ASSERT_EQ(Run("add '" + Path("m.MCM") + "' --frequency 2,000 --level -1.5 --phase 30 -o '" +
                Path("added.MCM") + "'")
                .exit,
            0);
  EXPECT_EQ(ReadWholeFile(Path("added.MCM"), kBinaryFileLimit), Library([&](EditorFixture& f) {
              LoadInto(f, Path("m.MCM"));
              f.host[Field::Edit3] = "2,000";
              f.host[Field::Edit4] = "-1.5";
              f.host[Field::Edit5] = "30";
              f.editor.Add();
            }));

  // The same 2 goes to --index and to the editor's Connections.Current, so the two must count
  // alike; an offset of one on either side would remove another point and the files would differ.
  ASSERT_EQ(
      Run("remove '" + Path("added.MCM") + "' --index 2 -o '" + Path("removed.MCM") + "'").exit, 0);
  EXPECT_EQ(ReadWholeFile(Path("removed.MCM"), kBinaryFileLimit), Library([&](EditorFixture& f) {
              LoadInto(f, Path("added.MCM"));
              f.state().Connections.Current = 2;
              f.editor.Remove();
            }));
}

// The quoted heading carries the sensitivity, -.790 dB, which the tool reports as -0.79 dB. It is
// understood rather than passed over, so the import counts 3 points and 0 lines skipped. The 20000
// Hz point matters too: it lies beyond the grid at the lowest rate.
const char* const kCalibration =
    "\"Sens Factor =-.790dB, AGain =18dB, SERNO: 7033921\"\r\n20\t-1.5\t10\r\n1000\t0\t0\r\n"
    "20000\t2.5\t-45\r\n";

// The output's kind follows its name: one import-cal writes what import-cal
// and export wrote in two steps, and the text export as export-text does.
TEST_F(Cli, TheOutputFollowsItsExtension) {
  WriteText("cal.txt", kCalibration);
  // Ends inside an open quote: each use appends a path and the closing quote.
  const std::string import = "import-cal '" + Path("cal.txt") + "' -o '";
  ASSERT_EQ(Run(import + Path("mic.MCM") + "'").exit, 0);
  ASSERT_EQ(Run("export '" + Path("mic.MCM") + "' -o '" + Path("two-steps.KMC") + "'").exit, 0);
  ASSERT_EQ(Run("export-text '" + Path("mic.MCM") + "' -o '" + Path("two-steps.TXT") + "'").exit,
            0);
  const Result direct = Run(import + Path("mic.KMC") + "'");
  ASSERT_EQ(direct.exit, 0) << direct.err;
  EXPECT_NE(direct.out.find("Calibration file read: 3 points"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(Path("mic.KMC"), kBinaryFileLimit),
            ReadWholeFile(Path("two-steps.KMC"), kBinaryFileLimit));
  // Any letter case; the text export's data lines (its comments name the
  // date and the sensitivity, which no metafile keeps).
  const auto data = [](const std::string& text) {
    std::string lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      lines += line.starts_with("*") ? "" : line + "\n";
    return lines;
  };
  for (const char* name : {"mic.txt", "mic.CSV"}) {
    ASSERT_EQ(Run(import + Path(name) + "'").exit, 0) << name;
    const std::string written = data(Slurp(Path(name)));
    // The count keeps the comparison below from passing on two empty texts, which would happen if
    // every line were taken for a comment.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 309) << name;
    EXPECT_TRUE(written == data(Slurp(Path("two-steps.TXT")))) << name;
  }
  // The size tells the kinds apart. A metafile has 7584 bytes and dump prints 316 lines of three
  // values for it, so a line stands for 24 bytes; 7464 bytes are 311 such lines, five fewer. A
  // lower-case extension must therefore have chosen the correction file and not a metafile under
  // another name.
  EXPECT_EQ(Run("new -o '" + Path("fresh.kmc") + "'").exit, 0);
  EXPECT_EQ(ReadWholeFile(Path("fresh.kmc"), kBinaryFileLimit).size(), 7464u);
  // Any other name is refused before the input is read.
  for (const char* name : {"mic.png", "mic", "mic.MCM.bak"}) {
    // Exit 2, not 1: the name after -o is part of the command line, so a wrong one is a usage
    // error. The last extension counts, which is why mic.MCM.bak fails. Empty standard output
    // shows that no import summary was printed.
    const Result refused = Run(import + Path(name) + "'");
    EXPECT_EQ(refused.exit, 2) << name;
    EXPECT_NE(refused.err.find("-o " + Path(name)), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "") << name;
    EXPECT_FALSE(fs::exists(Path(name))) << name;
  }
}

TEST_F(Cli, ImportCalMatchesTheEditorAtEachRateWithAndWithoutInvert) {
  WriteText("cal.txt", kCalibration);
  // The empty string stands for no --rate at all, which checks the default beside the three rates
  // given by name.
  for (const char* rate : {"", "24000", "44100", "48000"}) {
    for (const bool invert : {false, true}) {
      const std::string where = std::string(rate) + (invert ? " inverted" : "");
      const Result result = Run("import-cal '" + Path("cal.txt") + "'" +
                                (*rate != '\0' ? std::string(" --rate ") + rate : "") +
                                (invert ? " --invert" : "") + " -o '" + Path("out.MCM") + "'");
      ASSERT_EQ(result.exit, 0) << where << ": " << result.err;
      // The whole output is compared, so a new or reworded summary line has to be entered here. At
      // 24000 the grid ends at half the 23625 Hz that dump shows for 48000, 11812.5 Hz; of the
      // points at 20, 1000 and 20000 Hz only the last lies above it, hence "1 point".
      EXPECT_EQ(
          result.out,
          Path("cal.txt") + ": Calibration file read: 3 points, 0 lines skipped.\n" +
              std::string("Frequency range: 20 Hz to 20000 Hz.\n") +
              // At 24000 the grid ends at 11812.5 Hz.
              (std::string(rate) == "24000"
                   ? "1 point above 11812.5 Hz lies beyond the grid at this sample rate and is "
                     "no part of the curve.\n"
                   : "") +
              "Sensitivity: -0.79 dB.\n" + (invert ? "Level and phase inverted.\n" : ""))
          << where;
      // The rate is set before the import because the points are laid on the grid of the rate in
      // force. The single queued answer is for the question whether to invert, the counterpart of
      // --invert.
      EXPECT_EQ(ReadWholeFile(Path("out.MCM"), kBinaryFileLimit), Library([&](EditorFixture& f) {
                  if (*rate != '\0')
                    f.editor.SampleRateCommand(std::stoi(rate));
                  f.host.files.push_back(Path("cal.txt"));
                  f.host.answers = {invert};
                  f.editor.ImportCalibration();
                }))
          << where;
    }
  }
}

TEST_F(Cli, ExportTextMatchesTheEditorAndReadsBack) {
  WriteText("in.KCD", kImportText);
  ASSERT_EQ(Run("import-text '" + Path("in.KCD") + "' -o '" + Path("m.MCM") + "'").exit, 0);
  const Result result = Run("export-text '" + Path("m.MCM") + "' -o '" + Path("m.TXT") + "'");
  ASSERT_EQ(result.exit, 0) << result.err;
  EXPECT_EQ(result.out, "");
  // Everything but the date line, which tells when each was written.
  const auto withoutDate = [](const Bytes& bytes) {
    std::string text(bytes.begin(), bytes.end());
    const std::size_t date = text.find("* Date: ");
    // Erases up to the line feed but not the line feed itself, so the line stays as an empty one
    // on both sides and a missing date line would still show as a difference. A text without a
    // date is returned whole.
    return date == std::string::npos ? text : text.erase(date, text.find('\n', date) - date);
  };
  EXPECT_EQ(withoutDate(ReadWholeFile(Path("m.TXT"), kBinaryFileLimit)),
            withoutDate(Library([&](EditorFixture& f) { LoadInto(f, Path("m.MCM")); },
                                &Editor::ExportText)));
  EXPECT_NE(Slurp(Path("m.TXT")).find("* Sample rate: 44100 Hz\r\n"), std::string::npos);

  // The rate has to be repeated, as a calibration import otherwise uses the default. At another
  // rate the same slot would stand for another frequency, and the comparison slot by slot below
  // would mean nothing.
  ASSERT_EQ(
      Run("import-cal '" + Path("m.TXT") + "' --rate 44100 -o '" + Path("back.MCM") + "'").exit, 0);
  EditorFixture original, back;
  LoadInto(original, Path("m.MCM"));
  LoadInto(back, Path("back.MCM"));
  for (int slot = 0; slot < kGridPoints; ++slot) {
    // Within a tolerance and not byte for byte, since the values have passed through decimal text
    // and were laid on the grid again. The phase is held in radians, so its limit of 0.01 degrees
    // is converted first.
    EXPECT_NEAR(DbFromMagnitude(back.graph()[slot].Magnitude),
                DbFromMagnitude(original.graph()[slot].Magnitude), 0.001)
        << slot;
    EXPECT_NEAR(back.graph()[slot].Phase, original.graph()[slot].Phase, RadiansFromDegrees(0.01))
        << slot;
  }
}

TEST_F(Cli, UsageNamesTheCalibrationCommands) {
  const std::string usage = Run("import-cal --help").out;
  // rfind with position 0 can match only at the very start, so a result of 0 means "starts with".
  // The text after the synopsis may change without touching this test, but the synopsis itself,
  // with its line break and indentation, may not.
  EXPECT_EQ(
      usage.rfind("Usage: trimscribe-cli import-cal IN [--rate R] [--invert] [--normalize HZ]\n"
                  "                                 [--minimum-phase] -o OUT.MCM\n",
                  0),
      0u)
      << usage;
  EXPECT_EQ(Run("minimum-phase --help")
                .out.rfind("Usage: trimscribe-cli minimum-phase IN.MCM -o OUT.MCM\n", 0),
            0u);
  EXPECT_EQ(Run("export-text --help")
                .out.rfind("Usage: trimscribe-cli export-text IN.MCM -o OUT.TXT\n", 0),
            0u);
}

TEST_F(Cli, ImportCalNormalisesAbsoluteLevelsOnlyWhenTold) {
  // dB SPL with a DC line first: 94 dB at 1 kHz.
  WriteText("spl.frd",
            "* Freq(Hz) SPL(dB) Phase(degrees)\n0 60 0\n100 88 5\n1000 94 0\n"
            "10000 104 -5\n");
  // The file has five lines: the heading, the 0 Hz line and three points. The 0 Hz line gets a
  // count of its own and has no part in the range, which therefore starts at 100 Hz. The columns
  // are recognised from the heading's words.
  const std::string head =
      Path("spl.frd") +
      ": Calibration file read: 3 points, 1 line skipped, 1 line at or below 0 Hz skipped.\n"
      "Frequency range: 100 Hz to 10000 Hz.\n"
      "Columns named in the file: level from column 2 (SPL(dB)), phase from column 3 "
      "(Phase(degrees)).\n";
  struct Case {
    std::string options, summary;
    bool normalised;  // in the editor: the question answered Yes
  };
  for (const Case& c :
       {Case{"", "The levels look absolute (94.0 dB at 1 kHz); they were left as read.\n", false},
        Case{"--normalize 1000", "Normalised to 0 dB at 1000 Hz (94.00 dB removed).\n", true}}) {
    const Result result =
        Run("import-cal '" + Path("spl.frd") + "' " + c.options + " -o '" + Path("out.MCM") + "'");
    ASSERT_EQ(result.exit, 0) << c.options << ": " << result.err;
    EXPECT_EQ(result.out, head + c.summary) << c.options;
    // Levels that look absolute raise one question more in the editor, so two answers are queued
    // here: one for normalising and one, No, for inverting. The tool asks nothing: without
    // --normalize it leaves the levels alone and says so.
    EXPECT_EQ(ReadWholeFile(Path("out.MCM"), kBinaryFileLimit), Library([&](EditorFixture& f) {
                f.host.files.push_back(Path("spl.frd"));
                f.host.answers = {c.normalised, false};
                f.editor.ImportCalibration();
              }))
        << c.options;
  }
  // Anywhere else, and for levels that do not look absolute, too.
  WriteText("flat.txt", "100 -1\n1000 0\n10000 3\n");
  const Result result =
      Run("import-cal '" + Path("flat.txt") + "' --normalize 10000 -o '" + Path("out.MCM") + "'");
  ASSERT_EQ(result.exit, 0) << result.err;
  EXPECT_NE(result.out.find("\nNormalised to 0 dB at 10000 Hz (3.00 dB removed).\n"),
            std::string::npos);
  EditorFixture back;
  LoadInto(back, Path("out.MCM"));
  // Traced: the level at 10000 Hz is 3 dB, so 3 dB is taken off everywhere. Slot 0 lies below the
  // file's first point at 100 Hz and takes that point's level, -1 dB, giving -1 - 3 = -4 dB.
  EXPECT_NEAR(DbFromMagnitude(back.graph()[0].Magnitude), -4, 1e-12);
}

TEST_F(Cli, RefusedCalibrationFilesExitOneAndLeaveNoOutput) {
  WriteText("empty.txt", "");
  WriteText("down.txt", "20 1\n10 2\n");
  // Only the first element spells out std::pair: it fixes the type of the list, and the bare
  // braces after it are converted to that type. Without it the loop would not compile.
  for (const auto& [file, message] :
       {std::pair{"empty.txt", "The file is empty: it holds no calibration points."},
        {"down.txt", "Line 2: the frequencies must ascend, but 10 Hz follows 20 Hz (line 1)"}}) {
    const Result result =
        Run("import-cal '" + Path(file) + "' --invert -o '" + Path("out.MCM") + "'");
    EXPECT_EQ(result.exit, 1) << file;
    EXPECT_EQ(result.err, Path(file) + ": " + message + "\n") << file;
    EXPECT_FALSE(fs::exists(Path("out.MCM"))) << file;
  }
}

TEST_F(Cli, RefusalsExitOneAndLeaveNoOutput) {
  ASSERT_EQ(Run("new -o '" + Path("m.MCM") + "'").exit, 0);
  WriteText("bad.KCD", "96000\r\n");
  WriteText("loud.KCD", "48000\r\n20\r\n20000\r\n100\r\n10\r\n-10\r\n50\r\n1000 250 0\r\n");
  struct Case {
    std::string arguments, message;
  };
  // The values sit at the edge of what is allowed. At the default 48000 the limit is 24000 Hz and
  // the comparison is strict, so exactly 24000 is refused; 31 dB is just above the 30 dB limit.
  // The messages are fragments and must match the tool's wording letter for letter.
  for (const Case& c : {
           Case{"remove '" + Path("m.MCM") + "' --index 1",
                "Point 1 is an end point or not in the list"},
           Case{"remove '" + Path("m.MCM") + "' --index 3",
                "Point 3 is an end point or not in the list"},
           Case{"add '" + Path("m.MCM") + "' --frequency 24000 --level 0 --phase 0",
                "Frequency to high, must be < Samplerate / 2"},
           Case{"add '" + Path("m.MCM") + "' --frequency 1000 --level 31 --phase 0",
                "Valid range for Amplitude is -30dB to 30dB"},
           Case{"import-text '" + Path("bad.KCD") + "'", "96000is not a vaild Samplerate"},
           Case{"export '" + Path("missing.MCM") + "'", "No such file or directory"},
       }) {
    const Result result = Run(c.arguments + " -o '" + Path("out.MCM") + "'");
    EXPECT_EQ(result.exit, 1) << c.arguments;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.arguments << ": " << result.err;
    EXPECT_FALSE(fs::exists(Path("out.MCM"))) << c.arguments;
  }
  // The import's range refusal names the file once.
  const Result loud = Run("import-text '" + Path("loud.KCD") + "' -o '" + Path("out.MCM") + "'");
  EXPECT_EQ(loud.exit, 1);
  EXPECT_EQ(loud.err, Path("loud.KCD") +
                          ": Line 8: the level 250 dB is outside -200 to 200 dB; nothing was "
                          "imported.\n");
  EXPECT_FALSE(fs::exists(Path("out.MCM")));
}

// Inputs no reader may wait on or take in whole: each refused at once, before
// a byte is read, naming the file, with no output written.
TEST_F(Cli, InputsThatAreNotRegularFilesOrTooLargeAreRefusedAtOnce) {
  fs::create_directory(Path("folder"));
  // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody does
  // here. The tool must therefore find out what kind of file it has before it opens it in the
  // ordinary way.
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  WriteText("big.MCM", "");
  // One byte over the limit, the smallest size refused. resize_file only sets the length, so where
  // the file system supports holes no data is written to disk.
  fs::resize_file(Path("big.MCM"), kBinaryFileLimit + 1);
  WriteText("big.TXT", "");
  fs::resize_file(Path("big.TXT"), kTextFileLimit + 1);
  const std::string notRegular = "not a regular file (a device, pipe or socket); nothing was read";
  struct Case {
    std::string input, reason;
  };
  for (const char* command : {"export", "import-text", "import-cal", "export-text"}) {
    // The two imports read text and have the 16 MiB limit; the two exports read metafiles and have
    // the 1 MiB limit. The choice of big file and of the expected message both hang on this.
    const bool text = std::string(command) == "import-text" || std::string(command) == "import-cal";
    for (const Case& c : {
             Case{Path("folder"), "Is a directory"},
             Case{Path("fifo"), notRegular},
             Case{"/dev/zero", notRegular},
             Case{text ? Path("big.TXT") : Path("big.MCM"),
                  std::string("larger than ") + (text ? "16" : "1") +
                      " MiB, more than any file of its kind holds; nothing was read"},
         }) {
      // `timeout` only guards against a hang; a refusal takes no time.
      const std::string out = Path(std::string(command) == "export" ? "out.KMC" : "out.MCM");
      // The second argument lands right after `env`, so env sets LC_ALL and starts timeout, which
      // starts the tool. A run cut off by timeout ends with status 124, which fails the check for
      // 1 below instead of hanging the tests.
      const Result result =
          Run(std::string(command) + " '" + c.input + "' -o '" + out + "'", "LC_ALL=C timeout 20");
      EXPECT_EQ(result.exit, 1) << command << " " << c.input;
      EXPECT_EQ(result.err, c.input + ": " + c.reason + "\n") << command;
      EXPECT_FALSE(fs::exists(out)) << command << " " << c.input;
    }
  }
}

// Outputs that are not regular files are left as they are: a FIFO, a folder,
// and a copy of /dev/null's node reached through a link.
TEST_F(Cli, SpecialOutputsAreRefusedAndLeftAlone) {
  ASSERT_EQ(::mkfifo(Path("fifo.MCM").c_str(), 0600), 0);
  fs::create_directory(Path("folder.MCM"));
  // Making a device node needs a privilege that test runs often lack. A failure is remembered and
  // not asserted, and the loop leaves out just the link case. Major 1, minor 3 is the null device
  // on Linux.
  const bool device = ::mknod(Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  // The target is relative and so is looked up in the link's own folder. The link also gives the
  // device a name ending in .MCM, which the tool's check of the output's extension accepts.
  fs::create_symlink("null", Path("link.MCM"));
  for (const auto& [output, type] : {std::pair{Path("fifo.MCM"), fs::file_type::fifo},
                                     {Path("folder.MCM"), fs::file_type::directory},
                                     {Path("link.MCM"), fs::file_type::character}}) {
    if (type == fs::file_type::character && !device)
      continue;  // this process may not make device nodes
    const Result result = Run("new -o '" + output + "'", "LC_ALL=C timeout 20");
    EXPECT_EQ(result.exit, 1) << output;
    EXPECT_NE(result.err.find(output + ": "), std::string::npos) << result.err;
    // status follows links, so for link.MCM this looks at the device behind it. A save that put a
    // finished file in the output's place would turn the type into a regular file.
    EXPECT_EQ(fs::status(output).type(), type) << output;
  }
  // is_symlink looks at the link itself, which status above cannot do: a link replaced by another
  // entry would show only here. It also holds where the device could not be made, as a dangling
  // link is still a link.
  EXPECT_TRUE(fs::is_symlink(Path("link.MCM")));
}

// The tool ignores SIGXFSZ itself: past a file-size limit the save fails like
// any other, with the previous file kept and no temporary file left.
TEST_F(Cli, FileSizeLimitFailsTheSaveInsteadOfEndingTheTool) {
  WriteText("out.MCM", "previous");
  // Run has no place for a limit, so the command is built by hand. The shell counts ulimit -f in
  // blocks of 512 or 1024 bytes; 4 of them are 2048 or 4096 bytes, in either case less than the
  // 7584 of a new metafile, so the write must fail midway. The short error message still fits.
  const std::string command = "ulimit -f 4 && exec '" TRIMSCRIBE_CLI "' new -o '" +
                              Path("out.MCM") + "' 2>'" + Path("stderr") + "'";
  const int status = std::system(("sh -c \"" + command + "\"").c_str());
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(Slurp(Path("stderr")), Path("out.MCM") + ": File too large\n");
  EXPECT_EQ(Slurp(Path("out.MCM")), "previous");
  // A directory is listed in no particular order, hence the sort. The command redirects only
  // standard error, so the two names expected are the complete content; a leftover temporary file
  // would be a third.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"out.MCM", "stderr"}));
}

TEST_F(Cli, RefusedLoadLeavesAnExistingOutputAlone) {
  WriteText("out.MCM", "previous");
  // 30 bytes are far short of a metafile's 7584. The refusal has to come while reading, before the
  // existing output is touched.
  WriteText("short.MCM", std::string(30, '\0'));
  EXPECT_EQ(Run("export '" + Path("short.MCM") + "' -o '" + Path("out.MCM") + "'").exit, 1);
  EXPECT_EQ(Slurp(Path("out.MCM")), "previous");
}

TEST_F(Cli, UsageErrorsExitTwo) {
  // The names are never created, so a tool that opened its files first would answer with 1 for
  // lines such as "new --rate 96000" in other commands' place. Exit 2 in each case shows that the
  // command line is judged before the files are.
  for (const char* arguments :
       {"", "frobnicate", "new", "new --rate 96000 -o x", "export", "add a.MCM -o b.MCM",
        "dump a b", "new -o x --bogus 1", "new -o x --decimal ab", "import-cal a",
        "import-cal a --rate 96000 -o x", "new --invert -o x", "export-text a.MCM",
        "export-text a.MCM --invert -o x", "import-cal a --normalize -o x",
        "import-cal a --normalize 0 -o x", "import-cal a --normalize 1k -o x",
        "import-cal a --normalize nan -o x", "new --normalize 1000 -o x"}) {
    const Result result = Run(arguments);
    EXPECT_EQ(result.exit, 2) << arguments;
    EXPECT_NE(result.err.find("\nTry 'trimscribe-cli "), std::string::npos) << arguments;
  }
  EXPECT_EQ(Run("--help").exit, 0);
  const Result version = Run("--version");
  EXPECT_EQ(version.exit, 0);
  EXPECT_EQ(version.out.rfind("trimscribe-cli ", 0), 0u);
}

TEST_F(Cli, LongOptionsTakeTheirValueAfterAnEqualsSign) {
  ASSERT_EQ(Run("new --rate=44100 -o '" + Path("m.MCM") + "'").exit, 0);
  const std::string add = "add '" + Path("m.MCM") + "' ";
  // The -3 and -45 begin with a dash, yet are values: an option that takes a value takes the next
  // word whatever it looks like. The joined form below must lead to the same bytes.
  const Result spaced =
      Run(add + "--frequency 1000 --level -3 --phase -45 -o '" + Path("spaced.MCM") + "'");
  ASSERT_EQ(spaced.exit, 0) << spaced.err;
  const Result joined =
      Run(add + "--frequency=1000 --level=-3 --phase=-45 -o '" + Path("joined.MCM") + "'");
  ASSERT_EQ(joined.exit, 0) << joined.err;
  EXPECT_EQ(ReadWholeFile(Path("joined.MCM"), kBinaryFileLimit),
            ReadWholeFile(Path("spaced.MCM"), kBinaryFileLimit));
  // Only the first "=" splits; a value may hold more, and a value that
  // follows its option is never split.
  ASSERT_EQ(Run("new -o '" + Path("a=b.MCM") + "'").exit, 0);
  EXPECT_EQ(Run("export --decimal=. '" + Path("a=b.MCM") + "' -o '" + Path("--x=y.KMC") + "'").exit,
            0);
  EXPECT_TRUE(fs::exists(Path("--x=y.KMC")));
}

TEST_F(Cli, DoubleDashEndsTheOptions) {
  const fs::path before = fs::current_path();
  // Path gives absolute names, which never begin with a dash. Moving into the scratch folder
  // allows bare names such as -x.MCM, and the tool inherits the folder through the shell.
  fs::current_path(dir);
  // The working folder belongs to the whole test process. The destructor puts it back even when an
  // ASSERT leaves the test early, and it runs before the fixture's members are destroyed, so the
  // process is not left standing in the scratch folder.
  struct Back {
    fs::path to;
    ~Back() { fs::current_path(to); }
  } back{before};
  ASSERT_EQ(Run("new -o -x.MCM").exit, 0);  // an option's value may look like one
  const Result refused = Run("export -x.MCM -o out.KMC");
  EXPECT_EQ(refused.exit, 2);
  EXPECT_NE(refused.err.find("unknown option -x.MCM"), std::string::npos) << refused.err;
  const Result result = Run("export -o out.KMC -- -x.MCM");
  EXPECT_EQ(result.exit, 0) << result.err;
  EXPECT_EQ(ReadWholeFile(Path("out.KMC"), kBinaryFileLimit).size(), 7464u);
  // After "--" even "--" and "--rate=1" are file names.
  EXPECT_EQ(Run("dump -- --rate=1").exit, 1);
  EXPECT_EQ(Run("dump -- -x.MCM --").exit, 2);
}

// Every option that takes a value, given last without one, for each
// subcommand that takes it; the rest of each line is what the subcommand
// needs, so that the missing value is the only fault.
TEST_F(Cli, EveryValuedOptionWithoutItsValueIsAUsageErrorNamingIt) {
  const std::string add = "add a.MCM --frequency 1 --level 0 --phase 0 -o b.MCM";
  const std::string digitize = "digitize c.png --auto-axes -o b.MCM";
  const std::string derive =
      "derive --reference-measurement r --test-measurement t --reference-calibration c -o b.MCM";
  // The files named need not exist, as usage errors come before any reading. For a required option
  // such as --frequency the line leaves it out, because an option given twice is an error by
  // itself and would hide the one looked for.
  const std::pair<std::string, std::vector<std::string>> lines[] = {
      {"new", {"-o"}},
      {"new -o b.MCM", {"--rate", "--decimal", "--thousands"}},
      {"import-text a.txt -o b.MCM", {"--into"}},
      {"export a.MCM -o b.KMC", {"--decimal"}},
      {"import-cal a.txt -o b.MCM", {"--rate", "--normalize"}},
      {"export-text a.MCM -o b.TXT", {"--thousands"}},
      {"add a.MCM --level 0 --phase 0 -o b.MCM", {"--frequency"}},
      {"add a.MCM --frequency 1 --phase 0 -o b.MCM", {"--level"}},
      {"add a.MCM --frequency 1 --level 0 -o b.MCM", {"--phase"}},
      {add, {"-o"}},
      {"remove a.MCM -o b.MCM", {"--index"}},
      {digitize, {"--point", "--color", "--start", "--tolerance", "--rate"}},
      {derive, {"--smooth", "--normalize", "--rate"}},
      {"derive --test-measurement t --reference-calibration c -o b.MCM",
       {"--reference-measurement"}},
      {"derive --reference-measurement r --reference-calibration c -o b.MCM",
       {"--test-measurement"}},
      {"derive --reference-measurement r --test-measurement t -o b.MCM",
       {"--reference-calibration"}},
      {"smooth a.MCM -o b.MCM", {"--octave"}},
      {"normalize a.MCM -o b.MCM", {"--at"}},
      {"render a.MCM -o b.png", {"--overlay", "--size", "--range", "--style", "--title"}},
  };
  for (const auto& [line, options] : lines) {
    for (const std::string& option : options) {
      // The option goes last so that no word follows it; with one behind it, that word would be
      // taken as its value.
      const std::string arguments = line + " " + option;
      const Result result = Run(arguments);
      EXPECT_EQ(result.exit, 2) << arguments << ": " << result.err;
      EXPECT_NE(result.err.find(option), std::string::npos) << arguments << ": " << result.err;
      EXPECT_EQ(result.out, "") << arguments;
    }
  }
  EXPECT_FALSE(fs::exists(Path("b.MCM")));
}

TEST_F(Cli, MisusedOptionsAreUsageErrorsThatSayWhy) {
  // Some near misses are told apart here. "--rate=" does have a value, an empty one, so the
  // complaint is about the value and not about a missing one. "--=1" has an empty name and is an
  // unknown option, not the end of the options. Repeating --rate is refused even when both values
  // agree.
  for (const auto& [arguments, message] :
       {std::pair{"new -o x.MCM --bogus 1", "unknown option --bogus"},
        {"new -o x.MCM -q", "unknown option -q"},
        {"new --invert=yes -o x.MCM", "--invert takes no value"},
        {"new --bogus=1 -o x.MCM", "unknown option --bogus"},
        {"new --rate=48000 --rate=48000 -o x.MCM", "--rate given twice"},
        {"new --=1 -o x.MCM", "unknown option --"},
        {"new --rate= -o x.MCM", "--rate must be"},
        {"render a.MCM --range 3 -o x.png", "--range must be 2, 5, 10, 20 or 40"},
        {"render a.MCM --style fancy -o x.png", "--style must be screen or print"}}) {
    const Result result = Run(arguments);
    EXPECT_EQ(result.exit, 2) << arguments;
    EXPECT_NE(result.err.find(message), std::string::npos) << arguments << ": " << result.err;
  }
}

TEST_F(Cli, DumpPrintsShortestRoundTripValues) {
  ASSERT_EQ(Run("new -o '" + Path("m.MCM") + "'").exit, 0);
  const Result result = Run("dump '" + Path("m.MCM") + "'");
  ASSERT_EQ(result.exit, 0);
  std::istringstream lines(result.out);
  std::string line;
  std::vector<std::string> all;
  while (std::getline(lines, line))
    all.push_back(line);
  // 7584 bytes in lines of three 8-byte values, 24 bytes each, make 316 lines. The lines checked
  // below are picked from the start and the end, so a record lost or moved in between shifts the
  // later ones.
  ASSERT_EQ(all.size(), 316u);
  EXPECT_EQ(all[0], "16.11328125 48000 2");
  EXPECT_EQ(all[1], "-10 1 0");
  EXPECT_EQ(all[311], "48000 0 0");
  EXPECT_EQ(all[315], "23625 1 0");
  WriteText("odd.bin", std::string(25, '\0'));
  EXPECT_EQ(Run("dump '" + Path("odd.bin") + "'").exit, 1);
}

TEST_F(Cli, SeparatorsFromOptionsAndLocale) {
  ASSERT_EQ(Run("new -o '" + Path("m.MCM") + "'").exit, 0);
  // Read the German way this is 1000.5 Hz and -1.5 dB. With the C locale's separators it is no
  // valid number, so the first run must refuse it with 1 and not quietly read something else.
  const std::string add = "add '" + Path("m.MCM") + "' --frequency 1.000,5 --level -1,5 --phase 0";
  EXPECT_EQ(Run(add + " -o '" + Path("english.MCM") + "'").exit, 1);
  ASSERT_EQ(Run(add + " --decimal , --thousands . -o '" + Path("german.MCM") + "'").exit, 0);
  EXPECT_EQ(ReadWholeFile(Path("german.MCM"), kBinaryFileLimit), Library([&](EditorFixture& f) {
              LoadInto(f, Path("m.MCM"));
              // The editor gets the same numbers in English spelling. Equal files therefore show
              // that only the reading of the text depends on the separators, not what is stored.
              f.host[Field::Edit3] = "1000.5";
              f.host[Field::Edit4] = "-1.5";
              f.host[Field::Edit5] = "0";
              f.editor.Add();
            }));
  // --decimal alone: the thousands separator gives way to it.
  const std::string commaDecimal =
      "add '" + Path("m.MCM") + "' --frequency 1000,5 --level -1,5 --phase 0 --decimal ,";
  ASSERT_EQ(Run(commaDecimal + " -o '" + Path("decimal.MCM") + "'").exit, 0);
  EXPECT_EQ(ReadWholeFile(Path("decimal.MCM"), kBinaryFileLimit),
            ReadWholeFile(Path("german.MCM"), kBinaryFileLimit));
  EXPECT_EQ(Run(commaDecimal + " --thousands , -o '" + Path("x.MCM") + "'").exit, 2);
  // grep finds the locale's name in the list or the pipeline ends with a status other than 0. The
  // skip stands last, so everything that needs no German locale has been checked by then.
  if (std::system("locale -a 2>/dev/null | grep -qi '^de_DE.utf8$'") != 0) {
    GTEST_SKIP() << "no German locale installed";
  }
  // The second argument replaces the default LC_ALL=C. No separator option is given, so both
  // separators have to come from the locale.
  ASSERT_EQ(Run(add + " -o '" + Path("locale.MCM") + "'", "LC_ALL=de_DE.UTF-8").exit, 0);
  EXPECT_EQ(ReadWholeFile(Path("locale.MCM"), kBinaryFileLimit),
            ReadWholeFile(Path("german.MCM"), kBinaryFileLimit));
}

TEST_F(Cli, CurveToolsMatchTheEditor) {
  // DeriveTheComparison writes ref.txt, test.txt and cal.txt while it builds the command, so they
  // also exist for the editor's run below, which reads the same three.
  const Result derived = Run(
      DeriveTheComparison("--smooth 6 --normalize 1000 --rate 44100 -o '" + Path("d.MCM") + "'"));
  ASSERT_EQ(derived.exit, 0) << derived.err;
  EXPECT_NE(derived.out.find("Smoothing: 1/6 octave."), std::string::npos) << derived.out;
  EXPECT_EQ(ReadWholeFile(Path("d.MCM"), kBinaryFileLimit), Library([&](EditorFixture& f) {
              f.editor.SampleRateCommand(44100);
              // One queued choice stands for the whole dialog: the three files, the smoothing in
              // parts of an octave, and the normalising frequency as the text a user would type.
              f.host.deriveChoices.push_back(
                  {Path("ref.txt"), Path("test.txt"), Path("cal.txt"), 6, "1000"});
              f.editor.Derive();
            }));

  ASSERT_EQ(Run("smooth '" + Path("d.MCM") + "' --octave 1 -o '" + Path("s.MCM") + "'").exit, 0);
  EXPECT_EQ(ReadWholeFile(Path("s.MCM"), kBinaryFileLimit), Library([&](EditorFixture& f) {
              LoadInto(f, Path("d.MCM"));
              f.host.smoothings.push_back(1);
              f.editor.Smooth();
            }));
  ASSERT_EQ(Run("normalize '" + Path("d.MCM") + "' --at 100 -o '" + Path("n.MCM") + "'").exit, 0);
  EXPECT_EQ(ReadWholeFile(Path("n.MCM"), kBinaryFileLimit), Library([&](EditorFixture& f) {
              LoadInto(f, Path("d.MCM"));
              f.host.normaliseTexts.push_back("100");
              f.editor.Normalise();
            }));
}

TEST_F(Cli, MinimumPhaseOptionsAndSubcommandMatchTheEditor) {
  // Levels without a phase column: flat up to 1000 Hz, then 6 dB lower from 5000 Hz on. The fall
  // matters, since a flat level has a minimum phase of zero and the two imports could not be told
  // apart.
  WriteText("levels.txt", "20 0\n1000 0\n5000 -6\n20000 -6\n");
  const std::string read =
      Path("levels.txt") +
      ": Calibration file read: 4 points, 0 lines skipped.\nFrequency range: 20 Hz to 20000 Hz.\n";
  for (const bool minimum : {false, true}) {
    const std::string out = minimum ? "minimum.MCM" : "plain.MCM";
    const Result result = Run("import-cal '" + Path("levels.txt") + "'" +
                              (minimum ? " --minimum-phase" : "") + " -o '" + Path(out) + "'");
    ASSERT_EQ(result.exit, 0) << result.err;
    EXPECT_EQ(result.out, read + (minimum ? "Phase: the minimum phase of the levels.\n" : ""));
    EXPECT_EQ(ReadWholeFile(Path(out), kBinaryFileLimit), Library([&](EditorFixture& f) {
                f.host.files.push_back(Path("levels.txt"));
                f.host.answers = {minimum, false};  // do not invert; the phase
                f.editor.ImportCalibration();
              }))
        << out;
  }
  EditorFixture plain;
  LoadInto(plain, Path("plain.MCM"));
  // Without the option the missing phase stays exactly 0 at this slot. The same slot lies below
  // -10 degrees further down, so the two checks together show that the phase was really computed.
  EXPECT_EQ(plain.graph()[181].Phase, 0.0);

  // The subcommand on the plain import gives what the option gave.
  const Result set = Run("minimum-phase '" + Path("plain.MCM") + "' -o '" + Path("set.MCM") + "'");
  ASSERT_EQ(set.exit, 0) << set.err;
  EXPECT_EQ(set.out, "");
  EXPECT_EQ(ReadWholeFile(Path("set.MCM"), kBinaryFileLimit),
            ReadWholeFile(Path("minimum.MCM"), kBinaryFileLimit));
  EditorFixture minimum;
  LoadInto(minimum, Path("set.MCM"));
  EXPECT_LT(DegreesFromRadians(minimum.graph()[181].Phase), -10.0);

  const Result derived =
      Run(DeriveTheComparison("--smooth 3 --minimum-phase -o '" + Path("d.MCM") + "'"));
  ASSERT_EQ(derived.exit, 0) << derived.err;
  EXPECT_NE(derived.out.find("Not normalised.\nPhase: the minimum phase of the result's level.\n"),
            std::string::npos)
      << derived.out;
  EXPECT_EQ(
      ReadWholeFile(Path("d.MCM"), kBinaryFileLimit), Library([&](EditorFixture& f) {
        // An empty optional means no normalising, which the tool reports as "Not normalised." in
        // the output checked above. The minimum phase is switched on separately.
        DeriveChoice choice{Path("ref.txt"), Path("test.txt"), Path("cal.txt"), 3, std::nullopt};
        choice.MinimumPhase = true;
        f.host.deriveChoices.push_back(choice);
        f.editor.Derive();
      }));

  // An input the editor refuses writes nothing.
  EXPECT_EQ(Run("minimum-phase '" + Path("levels.txt") + "' -o '" + Path("x.MCM") + "'").exit, 1);
  EXPECT_FALSE(fs::exists(Path("x.MCM")));
}

TEST_F(Cli, RenderWritesPngAndSvgAtTheSize) {
  ASSERT_EQ(Run("new -o '" + Path("a.MCM") + "'").exit, 0);
  WriteText("cal.txt", kCalibrationCurve);
  const Result png = Run("render '" + Path("a.MCM") + "' --overlay '" + Path("cal.txt") +
                         "' --size 640x360 -o '" + Path("a.png") + "'");
  ASSERT_EQ(png.exit, 0) << png.err;
  EXPECT_EQ(png.err, "");
  // A PNG starts with an 8-byte signature whose first byte is not a letter, hence the text from
  // index 1. The header chunk's length and type take bytes 8 to 15, the width 16 to 19 and the
  // height 20 to 23, so at least 24 bytes are needed.
  const std::string bytes = Slurp(Path("a.png"));
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  // Width and height, big-endian, in the header chunk.
  const auto word = [&](std::size_t at) {
    // char may be signed, so each byte is made unsigned before it is shifted. The width 640 is the
    // bytes 0, 0, 2, 128: 2 * 256 + 128. Without the cast the 128 could turn negative and spoil
    // the sum.
    return (static_cast<unsigned char>(bytes[at]) << 24) |
           (static_cast<unsigned char>(bytes[at + 1]) << 16) |
           (static_cast<unsigned char>(bytes[at + 2]) << 8) |
           static_cast<unsigned char>(bytes[at + 3]);
  };
  EXPECT_EQ(word(16), 640u);
  EXPECT_EQ(word(20), 360u);

  // The SVG's texts show the style, the level range and the title asked for.
  struct Row {
    std::string options;
    std::vector<std::string> present, absent;
  } rows[] = {
      {"", {"viewBox=\"0 0 1600 900\"", "> 0 </text>", "> -4 </text>"}, {"Frequency (Hz)"}},
      {"--range 2 --size 800x450", {"viewBox=\"0 0 800 450\"", "> -1 </text>"}, {"> -2 </text>"}},
      {"--style print --title 'Mic & <test>'",
       {"fill=\"#ffffff\"", ">Frequency (Hz)</text>", ">Level (dB)</text>",
        ">Phase (\u00b0)</text>", ">Mic &amp; &lt;test&gt;</text>", ">-5</text>"},
       {"> 0 </text>"}},
      {"--style print --range 40", {">-40</text>", ">40</text>", ">Level (dB)</text>"}, {"Mic"}},
      {"--style screen --range 40", {"> -32 </text>"}, {"Frequency (Hz)"}},
      // The title is drawn in the window's look too.
      {"--title 'My mic'", {"My mic</text>", "> 0 </text>"}, {"Frequency (Hz)"}},
  };
  for (const Row& row : rows) {
    const Result svg =
        Run("render '" + Path("a.MCM") + "' " + row.options + " -o '" + Path("a.svg") + "'");
    ASSERT_EQ(svg.exit, 0) << row.options << ": " << svg.err;
    const std::string text = Slurp(Path("a.svg"));
    for (const std::string& part : row.present)
      EXPECT_NE(text.find(part), std::string::npos) << row.options << ": " << part;
    for (const std::string& part : row.absent)
      EXPECT_EQ(text.find(part), std::string::npos) << row.options << ": " << part;
  }
}

TEST_F(Cli, CurveToolRefusalsExitOneAndLeaveNoOutput) {
  ASSERT_EQ(Run("new -o '" + Path("a.MCM") + "'").exit, 0);
  // At 44100 the grid is lower than at 48000 in proportion: its first point is 16.11328125 * 44100
  // / 48000 = 14.80 Hz, the 14.8 Hz that the range message below names.
  ASSERT_EQ(Run("new --rate 44100 -o '" + Path("b.MCM") + "'").exit, 0);
  WriteText("words.txt", "no numbers\n");
  struct Row {
    std::string arguments, message;
  } rows[] = {
      {"derive --reference-measurement '" + Path("words.txt") + "' --test-measurement '" +
           Path("words.txt") + "' --reference-calibration '" + Path("words.txt") + "' -o '" +
           Path("out.MCM") + "'",
       Path("words.txt") + ": "},
      {"smooth '" + Path("a.MCM") + "' --octave 5 -o '" + Path("out.MCM") + "'",
       "Smoothing must be"},
      {"normalize '" + Path("a.MCM") + "' --at 0 -o '" + Path("out.MCM") + "'",
       "0 is not a frequency above 0 Hz"},
      {"normalize '" + Path("b.MCM") + "' --at 100000 -o '" + Path("out.MCM") + "'",
       "100000 Hz is outside the curve's range at this sample rate, 14.8 Hz to 21,705.0 Hz"},
      {"render '" + Path("a.MCM") + "' --size 100x100 -o '" + Path("out.png") + "'",
       "The image size must be"},
      {"render '" + Path("a.MCM") + "' --overlay '" + Path("words.txt") + "' -o '" +
           Path("out.png") + "'",
       Path("words.txt") + ": "},
  };
  for (const Row& row : rows) {
    const Result result = Run(row.arguments);
    EXPECT_EQ(result.exit, 1) << row.arguments;
    EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(Path("out.MCM")) || fs::exists(Path("out.png"))) << row.arguments;
  }
  // Compare these with the rows above: "--octave 5" and "--size 100x100" can be read but are not
  // accepted, which gives 1, while "x" and "100" do not have the form of the value at all, which
  // gives 2.
  EXPECT_EQ(Run("smooth '" + Path("a.MCM") + "' --octave x -o '" + Path("out.MCM") + "'").exit, 2);
  EXPECT_EQ(Run("render '" + Path("a.MCM") + "' --size 100 -o '" + Path("out.MCM") + "'").exit, 2);
  // --overlay is a valid option of render, but smooth does not take it. Options are checked for
  // each subcommand, so this is a usage error too.
  EXPECT_EQ(
      Run("smooth '" + Path("a.MCM") + "' --octave 3 --overlay x -o '" + Path("out.MCM") + "'")
          .exit,
      2);
}

}  // namespace
}  // namespace trimscribe
