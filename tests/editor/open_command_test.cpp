// The command that opens a file named from outside: by its suffix, and for
// a .TXT by whether it starts like a connection text.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "editor/open_command.h"
#include "tests/support/temp_folder.h"

namespace trimscribe {
namespace {

// One file name with its content and the command expected for it. A null text and an empty one are
// different cases: null leaves the path missing, while "" makes a file of zero bytes.
struct OpenRow {
  const char* name;
  const char* file;
  const char* text;  // null: no such file
  OpenCommand command;
};

class CommandForFileTest : public ::testing::TestWithParam<OpenRow> {};

TEST_P(CommandForFileTest, PicksTheFileMenusCommand) {
  const OpenRow& row = GetParam();
  testing::TempFolder folder;
  const std::string path = folder / row.file;
  // The stream is a temporary, so it is flushed and closed at the end of its statement, before
  // CommandForFile looks at the path.
  if (row.text != nullptr)
    std::ofstream(path, std::ios::binary) << row.text;
  EXPECT_EQ(CommandForFile(path), row.command);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CommandForFileTest,
    ::testing::Values(
        OpenRow{"Metafile", "a.MCM", "", OpenCommand::Load},
        OpenRow{"MetafileLowerCase", "a.mcm", "", OpenCommand::Load},
        OpenRow{"SmoothResponse", "a.Kmr", "", OpenCommand::Load},
        OpenRow{"MissingMetafile", "gone.MCM", nullptr, OpenCommand::Load},
        OpenRow{"ConnectionData", "a.KCD", "20 1 2\n", OpenCommand::ImportText},
        OpenRow{"ConnectionText", "a.TXT", "48000\r\nFQ Low\r\n20\r\n", OpenCommand::ImportText},
        OpenRow{"ConnectionTextAfterANote", "a.txt", "; my mic\nFQ\n44100\n",
                OpenCommand::ImportText},
        OpenRow{"ConnectionTextWithByteOrderMark", "a.txt",
                "\xEF\xBB\xBF"
                "48000\nFQ Low\n20\n",
                OpenCommand::ImportText},
        OpenRow{"CalibrationText", "a.txt", "\"Sens Factor =-2.790dB\"\n20\t-1.5\n",
                OpenCommand::ImportCalibration},
        OpenRow{"CalibrationWithoutHeader", "a.TXT", "20 -1.5 10\n1000 0 0\n",
                OpenCommand::ImportCalibration},
        OpenRow{"CalibrationCommaSeparated", "a.TXT", "1000,0\n", OpenCommand::ImportCalibration},
        OpenRow{"EmptyText", "a.TXT", "", OpenCommand::ImportCalibration},
        OpenRow{"MissingText", "gone.TXT", nullptr, OpenCommand::ImportCalibration},
        OpenRow{"OtherSuffix", "a.frd", "48000\n", OpenCommand::ImportCalibration},
        OpenRow{"NoSuffix", "calibration", "20 1\n", OpenCommand::ImportCalibration},
        // The analyzer's correction file is read as a curve by the import.
        OpenRow{"AnalyzerCorrection", "mic.kmc", nullptr, OpenCommand::ImportCalibration}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandForFile, NeverReadsWhatIsNotARegularFile) {
  testing::TempFolder folder;
  const std::string fifo = folder / "pipe.TXT";
  // The mode and the .TXT suffix make the pipe look like a readable text, so only its file type
  // can keep it from being opened.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Reading a FIFO without a writer would wait for ever; it goes to the
  // command, which refuses it.
  EXPECT_EQ(CommandForFile(fifo), OpenCommand::ImportCalibration);
}

}  // namespace
}  // namespace trimscribe
