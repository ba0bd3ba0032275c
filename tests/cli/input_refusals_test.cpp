// Every kind of input the batch tool takes, held to one bar: a file it cannot
// stand behind is refused with a message that names it, exit code 1 and no
// output written. One table per kind of input.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QXmlStreamReader>
#include <cstdint>
#include <string>
#include <vector>

#include "model/grid.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/temp_folder.h"

namespace trimscribe {
namespace {

namespace fs = std::filesystem;
using testing::Cli;
using testing::EditorFixture;
using testing::Result;

// One refusal to provoke. The name is held as a bare pointer and labels failures through
// SCOPED_TRACE, so it has to outlive the run, as the string literals used here do.
struct Case {
  const char* name;
  std::string arguments;  // without -o
  std::string message;    // part of standard error
};

// Each test writes its spoilt inputs into the fixture's folder and hands its cases to Expect, so a
// new kind of refusal needs only a file and a row in a table.
class InputRefusals : public Cli {
 protected:
  // Runs each case with -o OUT (a metafile, or a picture for render) and
  // checks exit 1, the message and no OUT.
  void Expect(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // The output's extension follows the command, since render draws a picture and the other
      // commands here write a metafile.
      const std::string out = Path(c.arguments.starts_with("render") ? "out.png" : "out.MCM");
      const Result result = Run(c.arguments + " -o '" + out + "'");
      EXPECT_EQ(result.exit, 1) << result.err;
      EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
      EXPECT_FALSE(fs::exists(out));
      // The checks above don't stop the loop, and the cases share two output names. Without the
      // removal, a file left by one failing case would make the later ones fail too. Removing a
      // file that isn't there does no harm.
      fs::remove(out);
    }
  }

  // The start-up metafile with one graph record replaced, as another program
  // might write it.
  std::string SpoiltMetafile(const std::string& name, int slot, GraphPoint point) const {
    Bytes bytes = Library([](EditorFixture&) {});
    // Graph point 0 sits in record 2, hence the offset: slot 7 is record 9 and slot 10 is record
    // 12, the pairs the expected messages quote.
    testing::SetRecord(bytes, static_cast<std::size_t>(slot) + 2, point);
    testing::WriteBytes(Path(name), bytes);
    return Path(name);
  }

  // The single quotes keep a path with blanks or special characters one argument. A name that
  // itself holds a single quote would end the quoting early.
  std::string Quoted(const std::string& name) const { return "'" + Path(name) + "'"; }
};

TEST_F(InputRefusals, CurveText) {
  // Every level in these two files is within 200 dB; only the derivation leaves the range: high -
  // low + high is 150 - (-150) + 150 = 450 dB.
  WriteText("low.txt", "20 -150 0\n1000 -150 0\n20000 -150 0\n");
  WriteText("high.txt", "20 150 0\n1000 150 0\n20000 150 0\n");
  // Within bounds as read, out of them once normalised. The level rises 100 dB per decade, so at
  // 2,015.6 Hz it is about 50.3 dB, and the 150 dB added to bring 20 Hz to 0 makes that 200.3.
  // Inverted and normalised at 20000 Hz, the low end reaches 300 dB instead.
  WriteText("span.txt", "20 -150 0\n20000 150 0\n");
  WriteText("loud.txt", "20 0 0\n1000 6000 0\n");
  // Little-endian UTF-16 by hand: the byte order mark, then each ASCII character followed by a
  // zero byte. The braces below build a two-character string, so the zero is kept and not taken as
  // an end.
  std::string utf16 = "\xFF\xFE";
  for (const char c : std::string("20 0 0\n1000 1 0\n"))
    utf16 += std::string{c, '\0'};
  WriteText("wide.txt", utf16);
  Expect({
      {"derived beyond the bound",
       "derive --reference-measurement " + Quoted("low.txt") + " --test-measurement " +
           Quoted("high.txt") + " --reference-calibration " + Quoted("high.txt"),
       "The derived curve (high.txt - low.txt + high.txt) is out of range at 16.1 Hz: the "
       "level 450.0 dB is outside -200 to 200 dB; nothing was changed."},
      {"normalised beyond the bound", "import-cal " + Quoted("span.txt") + " --normalize 20",
       Path("span.txt") +
           ": The calibration file gives a curve out of range at 2,015.6 Hz: the level 200.3 dB is "
           "outside -200 to 200 dB once normalised to 0 dB at 20 Hz; nothing "
           "was changed."},
      {"inverted and normalised beyond the bound",
       "import-cal " + Quoted("span.txt") + " --invert --normalize 20000", "out of range"},
      {"level beyond the bound", "import-cal " + Quoted("loud.txt"),
       Path("loud.txt") + ": Line 2: the level 6000 dB is out of range"},
      {"UTF-16", "import-cal " + Quoted("wide.txt"),
       Path("wide.txt") + ": The file is UTF-16 text; save it as UTF-8 or ASCII."},
      {"UTF-16 as a derive input",
       "derive --reference-measurement " + Quoted("wide.txt") + " --test-measurement " +
           Quoted("high.txt") + " --reference-calibration " + Quoted("high.txt"),
       Path("wide.txt") + ": The file is UTF-16 text"},
  });
}

TEST_F(InputRefusals, Metafile) {
  // The proper frequency of slot 10. Points that keep it are spoilt in level or phase alone, so
  // the frequency checks can't be what refuses them.
  const double f10 = GridFrequency(10, 48000);
  // A point is given as frequency, magnitude and phase. The magnitude in a metafile is a linear
  // factor, so 1 is 0 dB, and the 1e305 of loud.MCM is reported as 20 * log10(1e305) = 6100 dB.
  const std::string zero = SpoiltMetafile("zero.MCM", 7, {0, 1, 0});
  const std::string below = SpoiltMetafile("below.MCM", 0, {-20, 1, 0});
  // Slot 10 gets the frequency of slot 8, which is positive and valid by itself but lies below
  // that of slot 9 before it.
  const std::string order = SpoiltMetafile("order.MCM", 10, {GridFrequency(8, 48000), 1, 0});
  const std::string phase = SpoiltMetafile("phase.MCM", 10, {f10, 1, 1e300});
  const std::string loud = SpoiltMetafile("loud.MCM", 10, {f10, 1e305, 0});
  const std::string zeroText =
      "Invalid File (record 9, graph point 7: the frequency 0 Hz is not "
      "above 0 Hz)";
  // The same few files go through several commands, which must all refuse them with the same text.
  // In the overlay row both files are bad with different faults: record 2 in the message shows
  // that the chart's own file is reported, not the overlay, whose fault is in record 9.
  Expect({
      {"smooth at 0 Hz", "smooth '" + zero + "' --octave 3", zero + ": " + zeroText},
      {"export at 0 Hz", "export '" + zero + "'", zero + ": " + zeroText},
      {"export-text at 0 Hz", "export-text '" + zero + "'", zero + ": " + zeroText},
      {"normalize below 0 Hz", "normalize '" + below + "' --at 1000",
       "record 2, graph point 0: the frequency -20 Hz is not above 0 Hz"},
      {"out of order", "export '" + order + "'",
       "record 12, graph point 10: the frequency 27.83203125 Hz is not above the frequency of "
       "the point before"},
      {"phase beyond the bound", "export '" + phase + "'",
       "record 12, graph point 10: the phase 1E300 radians is outside"},
      {"level beyond the bound", "export-text '" + loud + "'",
       "record 12, graph point 10: the level 6100 dB is outside -200 to 200 dB"},
      {"as an overlay", "render '" + below + "' --overlay '" + zero + "'",
       "record 2, graph point 0"},
      {"as a derive input",
       "derive --reference-measurement '" + zero + "' --test-measurement '" + zero +
           "' --reference-calibration '" + zero + "'",
       zero + ": Invalid File (record 9"},
  });
  // A start-up file as an overlay of a refused one: the overlay is named.
  testing::WriteBytes(Path("fine.MCM"), Library([](EditorFixture&) {}));
  Expect({{"refused overlay", "render " + Quoted("fine.MCM") + " --overlay '" + zero + "'",
           zero + ": " + zeroText}});
}

TEST_F(InputRefusals, AnalyzerFile) {
  // The analyzer file of a start-up curve with one record spoilt.
  const Bytes good = Library([](EditorFixture&) {}, &Editor::ExportMicCorrection);
  // Each call starts from a fresh copy of the good bytes, so a file carries one fault and not
  // those of the calls before.
  const auto spoilt = [&](const std::string& name, GraphPoint point) {
    Bytes bytes = good;
    // The message counts this record as point 5. Unlike in a metafile, the level here is in dB, so
    // 250 is beyond the bound of 200 and 0 is an ordinary level.
    testing::SetRecord(bytes, 5, point);
    testing::WriteBytes(Path(name), bytes);
    return Path(name);
  };
  testing::WriteBytes(Path("fine.MCM"), Library([](EditorFixture&) {}));
  const std::string zero = spoilt("zero.KMC", {0, 0, 0});
  const std::string loud = spoilt("loud.KMC", {GridFrequency(4, 48000), 250, 0});
  const std::string phase = spoilt("phase.KMC", {GridFrequency(4, 48000), 0, 1e300});
  const std::string point5 = ": Point 5 is no point of a curve";
  // All the spoilt files fail at point 5, so the path in front of the message is what tells them
  // apart: the derive row has three bad inputs and must name the reference measurement. The last
  // row gives an analyzer file where a metafile is due, which is refused for its format before any
  // point matters.
  Expect({
      {"0 Hz as an overlay", "render " + Quoted("fine.MCM") + " --overlay '" + zero + "'",
       zero + point5},
      {"250 dB as a derive input",
       "derive --reference-measurement '" + loud + "' --test-measurement '" + zero +
           "' --reference-calibration '" + zero + "'",
       loud + point5},
      {"phase as an overlay", "render " + Quoted("fine.MCM") + " --overlay '" + phase + "'",
       phase + point5},
      {"an analyzer file is no metafile", "export '" + phase + "'", "Invalid File (old KVO File?)"},
  });
}

TEST_F(InputRefusals, ReferencePoints) {
  const QImage chart(800, 400, QImage::Format_RGB32);
  QImage white = chart;
  // A new QImage has uninitialised pixels. The fill makes sure that no curve colour can be found
  // by chance.
  white.fill(Qt::white);
  white.save(QString::fromStdString(Path("chart.png")));
  const std::string image = "digitize " + Quoted("chart.png");
  // Each point is X,Y=Hz,dB. In the first row the third point is 3 pixels off a line a million
  // pixels long. In the second the pixels form a good triangle but the values don't: 20, 200 and
  // 2000 Hz are evenly spaced on a log axis, and 20.5 dB is only 0.5 off the straight line through
  // 0 and 10. The colour rows use sound points, so that the refusal comes from the search for the
  // curve.
  Expect({
      {"nearly in a row", image + " --point 0,0=10,0 --point 1e6,0=10000,0 --point 5e5,3=10,10",
       Path("chart.png") +
           ": The reference points 1 (0,0=10,0), 2 (1000000,0=10000,0) and 3 (500000,3=10,10) "
           "are too nearly in a row"},
      {"values nearly in a row",
       image + " --point 100,300=20,0 --point 400,50=200,10 --point 700,300=2000,20.5",
       "are too nearly in a row"},
      {"nothing of the colour",
       image + " --point 100,300=20,0 --point 700,300=20000,0 --point 100,50=20,20 --color 1946C8",
       Path("chart.png") + ": No pixel of the curve's colour #1946C8"},
      {"no colour found",
       image + " --point 100,300=20,0 --point 700,300=20000,0 --point 100,50=20,20",
       Path("chart.png") + ": No curve colour found in the image"},
  });
}

TEST_F(InputRefusals, Images) {
  QFile gif(TRIMSCRIBE_TEST_DATA "/images/chart.gif");
  // Fatal on purpose: with the file unopened, the cut copy would be empty and the case would test
  // something else.
  ASSERT_TRUE(gif.open(QIODevice::ReadOnly));
  const QByteArray bytes = gif.readAll();
  // Cutting the tail leaves the header whole, so the file still announces its full size and only
  // the pixel data runs out.
  WriteText("cut.gif", bytes.left(bytes.size() * 3 / 4).toStdString());
  const QImage chart(400, 200, QImage::Format_RGB32);
  chart.save(QString::fromStdString(Path("chart.bmp")));
  QFile bmpFile(QString::fromStdString(Path("chart.bmp")));
  ASSERT_TRUE(bmpFile.open(QIODevice::ReadOnly));
  QByteArray bmp = bmpFile.readAll();
  // Has to be written before the header is changed below, so that this file keeps its true size
  // and lacks only data.
  WriteText("cut.bmp", bmp.left(bmp.size() / 2).toStdString());
  // 10000 x -10000 over 400 x 200 pixels of data.
  for (int i = 0; i < 4; ++i) {
    // A BMP header holds the width at byte 18 and the height at byte 22, both as 32-bit
    // little-endian numbers: 10000 is 10 27 00 00 in hex, and -10000 is F0 D8 FF FF. A negative
    // height means rows stored from the top down, so the sign itself is legal and the missing data
    // is the fault.
    bmp[18 + i] = static_cast<char>((10000u >> (8 * i)) & 0xFF);
    bmp[22 + i] = static_cast<char>((static_cast<std::uint32_t>(-10000) >> (8 * i)) & 0xFF);
  }
  WriteText("claim.bmp", bmp.toStdString());
  // Three well-spread points, so that the image is the only thing left to refuse.
  const std::string points =
      " --point 47.5,203.5=20,-10 --point 383.5,203.5=20000,-10 --point "
      "47.5,16.3=20,10";
  std::vector<Case> cases;
  for (const char* name : {"cut.gif", "cut.bmp", "claim.bmp"}) {
    cases.push_back({name, "digitize " + Quoted(name) + points,
                     "Cannot read " + Path(name) + ": the image is damaged or truncated."});
  }
  Expect(cases);
}

// A chart drawn by another program as SVG with its labels as text, and the
// same chart as GIF: both read, with no noise on the terminal.
TEST_F(InputRefusals, SvgAndGifChartsFromAnotherProgramRead) {
  const std::string points =
      " --point 47.5,203.5=20,-10 --point 383.5,203.5=20000,-10 --point "
      "47.5,16.3=20,10 --color 1946C8";
  for (const char* name : {"chart.svg", "chart.gif"}) {
    SCOPED_TRACE(name);
    const Result result = Run("digitize '" TRIMSCRIBE_TEST_DATA "/images/" + std::string(name) +
                              "'" + points + " -o '" + Path("out.MCM") + "'");
    EXPECT_EQ(result.exit, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("Trace applied: "), std::string::npos) << result.out;
    EXPECT_TRUE(fs::exists(Path("out.MCM")));
    // Without this, the second chart would pass the check for an output file on the first one's.
    fs::remove(Path("out.MCM"));
  }
}

// Everything after the first "=" of a long option is its value, "=" and all.
TEST_F(InputRefusals, AnOptionValueMayHoldAnEqualsSign) {
  testing::WriteBytes(Path("base.MCM"), Library([](EditorFixture&) {}));
  WriteText("a=b.txt", "20 1 0\n20000 -1 0\n");
  // Split at the last "=" instead, the option's name would swallow part of the path and the
  // overlay would not be found.
  const Result result = Run("render " + Quoted("base.MCM") + " '--overlay=" + Path("a=b.txt") +
                            "' --size=640x400 -o '" + Path("out.svg") + "'");
  ASSERT_EQ(result.exit, 0) << result.err;
  // The legend names the overlay by its whole name.
  EXPECT_NE(testing::Slurp(Path("out.svg")).find("a=b.txt"), std::string::npos);
  // This file is never written. Exit 1 with the whole path shows that the option was parsed and
  // the reading failed; a usage error would exit 2.
  const Result missing = Run("render " + Quoted("base.MCM") + " --overlay=" + Path("x=y.txt") +
                             " -o '" + Path("out.png") + "'");
  EXPECT_EQ(missing.exit, 1);
  EXPECT_NE(missing.err.find(Path("x=y.txt")), std::string::npos) << missing.err;
}

// Any file name, control characters included, leaves the chart's SVG
// well-formed XML.
TEST_F(InputRefusals, SvgLegendsStayXmlForAnyFileName) {
  testing::WriteBytes(Path("base.MCM"), Library([](EditorFixture&) {}));
  // XML 1.0 forbids the bytes 01 and 1B even as character references, so escaping alone can't save
  // them. The markup characters and the quote need escaping, while 7F and the two-byte U+0085 are
  // controls that XML allows.
  const std::string name = std::string("ov\x01l\x1b[31m<&>\"\x7f") + "\xc2\x85.txt";
  WriteText(name, "20 1 0\n20000 -1 0\n");
  const Result result = Run("render " + Quoted("base.MCM") + " --overlay " + Quoted(name) +
                            " -o '" + Path("out.svg") + "'");
  ASSERT_EQ(result.exit, 0) << result.err;
  QXmlStreamReader xml(QByteArray::fromStdString(testing::Slurp(Path("out.svg"))));
  // The reader also counts as at its end after an error, so malformed XML ends the loop and is
  // caught by the check that follows.
  while (!xml.atEnd())
    xml.readNext();
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  // Dropping the awkward characters would also give well-formed XML; this makes sure that the
  // markup characters are escaped and still shown.
  EXPECT_NE(testing::Slurp(Path("out.svg")).find("&lt;&amp;&gt;"), std::string::npos);
}

}  // namespace
}  // namespace trimscribe
