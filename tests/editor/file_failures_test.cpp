// Failure injection for every file command: each write and read path meets a
// refused or failing file operation through the editor. Each must end with the
// system's text, keep the previous file byte for byte (writes) or the editing
// state as it was (reads), and leave the work marked unsaved.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "files/command_error.h"
#include "files/metafile.h"
#include "tests/support/fake_host.h"
#include "tests/support/model_fixture.h"
#include "tests/support/temp_folder.h"

namespace trimscribe {
namespace {

namespace fs = std::filesystem;
using testing::ErrorOf;
using testing::ReadBytes;
using testing::RunInChild;
using testing::TempFolder;
using testing::WriteBytes;
using testing::WriteText;

// A FakeHost whose file dialogs delete the chosen file as they return it:
// the file existed when the user picked it and is gone when it is opened.
class VanishingHost : public testing::FakeHost {
 public:
  bool vanish = false;

  std::optional<std::string> ChooseFile(const FileDialogSettings& settings) override {
    auto chosen = FakeHost::ChooseFile(settings);
    if (chosen && vanish)
      fs::remove(*chosen);
    return chosen;
  }
};

// An editor after start-up with unsaved work in it: a raised curve point, a
// third connection point and typed ruler values.
struct EditedEditor {
  EditedEditor() : editor(host, {}) {
    host.editor = &editor;
    editor.Create(kDefaultColors);
    (*editor.state().Graph)[40].Magnitude = 1.5;
    ConnectionList& list = editor.state().Connections;
    list[3] = list[2];
    list[2] = {1000, 2.0, 0.25};
    list.Count = 3;
    list.Current = 2;
    for (std::size_t i = 0; i < kRulerFieldOrder.size(); ++i)
      host[kRulerFieldOrder[i]] = std::to_string(10 * (i + 1));
    editor.state().Dirty = true;
  }

  VanishingHost host;
  Editor editor;
};

// What a failed read must leave as it was.
struct Snapshot {
  explicit Snapshot(EditedEditor& e)
      : rate(e.editor.state().SampleRate),
        graph(e.editor.state().Graph->Slots.begin(), e.editor.state().Graph->Slots.end()),
        count(e.editor.state().Connections.Count),
        current(e.editor.state().Connections.Current),
        points(e.editor.state().Connections.Points.begin(),
               e.editor.state().Connections.Points.end()),
        texts(e.host.texts.begin(), e.host.texts.end()) {}
  friend bool operator==(const Snapshot&, const Snapshot&) = default;

  std::int32_t rate;
  std::vector<GraphPoint> graph;
  int count, current;
  std::vector<GraphPoint> points;
  std::vector<std::string> texts;
};

// ---- Writes: Save as and the analyzer export ----

enum class WriteCommand { SaveAs, Export };
enum class WriteFailure { RefusedPartWay, ReadOnlyFolder, MissingFolder, FolderGivenAsFile };

struct WriteCase {
  WriteCommand command;
  WriteFailure failure;
};

std::string WriteCaseName(const ::testing::TestParamInfo<WriteCase>& info) {
  static const char* const kCommands[] = {"SaveAs", "Export"};
  static const char* const kFailures[] = {"RefusedPartWay", "ReadOnlyFolder", "MissingFolder",
                                          "FolderGivenAsFile"};
  return std::string(kCommands[static_cast<int>(info.param.command)]) +
         kFailures[static_cast<int>(info.param.failure)];
}

class WriteFailures : public ::testing::TestWithParam<WriteCase> {
 protected:
  void Run(EditedEditor& e) {
    if (GetParam().command == WriteCommand::SaveAs)
      e.editor.SaveAs();
    else
      e.editor.ExportMicCorrection();
  }

  // The command's outcome as "<error text>, dirty|clean".
  std::string Outcome(EditedEditor& e, const std::string& path) {
    e.host.files.push_back(path);
    const std::string error = ErrorOf([&] { Run(e); });
    return error + (e.editor.state().Dirty ? ", dirty" : ", clean");
  }

  TempFolder folder;
};

TEST_P(WriteFailures, ShowTheSystemTextAndKeepThePreviousFile) {
  const WriteCase& c = GetParam();
  EditedEditor e;
  // A file of another layout as the previous file, so a partial or mixed
  // write could not pass as it.
  const Bytes previous(5000, 0xA5);

  std::string path;
  std::string outcome;
  switch (c.failure) {
    case WriteFailure::RefusedPartWay: {
      path = folder / "curve.MCM";
      WriteBytes(path, previous);
      // Both files are over 7000 bytes; the limit applies to the whole
      // process, so only a child of the test runs under it.
      outcome = RunInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
          return std::string("(no limit)");
        return Outcome(e, path);
      });
      EXPECT_EQ(outcome, "File too large, dirty");
      break;
    }
    case WriteFailure::ReadOnlyFolder: {
      if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into every folder";
      fs::create_directory(folder.path() / "locked");
      path = folder / "locked/curve.MCM";
      WriteBytes(path, previous);
      fs::permissions(folder.path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
      outcome = Outcome(e, path);
      EXPECT_EQ(outcome, "Permission denied, dirty");
      EXPECT_EQ(TempFolder::NamesIn(folder.path() / "locked"),
                std::vector<std::string>{"curve.MCM"});
      fs::permissions(folder.path() / "locked", fs::perms::owner_all);
      break;
    }
    case WriteFailure::MissingFolder:
      path = folder / "gone/curve.MCM";
      outcome = Outcome(e, path);
      EXPECT_EQ(outcome, "No such file or directory, dirty");
      EXPECT_TRUE(folder.Names().empty());
      return;
    case WriteFailure::FolderGivenAsFile:
      fs::create_directory(folder.path() / "curve.MCM");
      WriteBytes(folder / "curve.MCM/inside", previous);
      path = folder / "curve.MCM";
      outcome = Outcome(e, path);
      EXPECT_EQ(outcome, "Is a directory, dirty");
      EXPECT_TRUE(fs::is_directory(path));
      EXPECT_EQ(ReadBytes(folder / "curve.MCM/inside"), previous);
      EXPECT_EQ(folder.Names(), std::vector<std::string>{"curve.MCM"});
      return;
  }
  EXPECT_EQ(ReadBytes(path), previous);
  EXPECT_EQ(TempFolder::NamesIn(fs::path(path).parent_path()),
            std::vector<std::string>{"curve.MCM"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteFailures,
    ::testing::Values(WriteCase{WriteCommand::SaveAs, WriteFailure::RefusedPartWay},
                      WriteCase{WriteCommand::SaveAs, WriteFailure::ReadOnlyFolder},
                      WriteCase{WriteCommand::SaveAs, WriteFailure::MissingFolder},
                      WriteCase{WriteCommand::SaveAs, WriteFailure::FolderGivenAsFile},
                      WriteCase{WriteCommand::Export, WriteFailure::RefusedPartWay},
                      WriteCase{WriteCommand::Export, WriteFailure::ReadOnlyFolder},
                      WriteCase{WriteCommand::Export, WriteFailure::MissingFolder},
                      WriteCase{WriteCommand::Export, WriteFailure::FolderGivenAsFile}),
    WriteCaseName);

// ---- Reads: Load and the text import ----

enum class ReadCommand { Load, Import };
enum class ReadFailure { Missing, FolderGivenAsFile, VanishesAfterTheDialog, Unreadable };

struct ReadCase {
  ReadCommand command;
  ReadFailure failure;
  const char* error;
};

std::string ReadCaseName(const ::testing::TestParamInfo<ReadCase>& info) {
  static const char* const kCommands[] = {"Load", "Import"};
  static const char* const kFailures[] = {"Missing", "FolderGivenAsFile", "VanishesAfterTheDialog",
                                          "Unreadable"};
  return std::string(kCommands[static_cast<int>(info.param.command)]) +
         kFailures[static_cast<int>(info.param.failure)];
}

// A file the command would read without complaint, at another rate than the
// editor's so a read that went through would show.
Bytes ReadableFile(ReadCommand command) {
  if (command == ReadCommand::Import) {
    const std::string text =
        "44100\r\nFQ Low\r\n20\r\nFQ High\r\n20000\r\nMM FQ\r\n100\r\nDBMax\r\n10\r\nDBMIN\r\n"
        "-10\r\nMM DB\r\n50\r\nValues: Frequency Amplitude Phase\r\n2000 3 45\r\n";
    return Bytes(text.begin(), text.end());
  }
  testing::ModelFixture m(44100);
  (*m.state.Graph)[5].Magnitude = 4.0;
  return BuildMetafile(m.state, {1, 2, 3, 4, 5, 6});
}

class ReadFailures : public ::testing::TestWithParam<ReadCase> {
 protected:
  TempFolder folder;
};

TEST_P(ReadFailures, ShowTheSystemTextAndChangeNothing) {
  const ReadCase& c = GetParam();
  EditedEditor e;
  const Bytes file = ReadableFile(c.command);
  const std::string path = folder / (c.command == ReadCommand::Load ? "curve.MCM" : "points.TXT");
  switch (c.failure) {
    case ReadFailure::Missing:
      break;
    case ReadFailure::FolderGivenAsFile:
      fs::create_directory(path);
      break;
    case ReadFailure::VanishesAfterTheDialog:
      WriteBytes(path, file);
      e.host.vanish = true;
      break;
    case ReadFailure::Unreadable:
      if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
      WriteBytes(path, file);
      fs::permissions(path, fs::perms::none);
      break;
  }
  const Snapshot before(e);

  e.host.files.push_back(path);
  const std::string error = ErrorOf([&] {
    if (c.command == ReadCommand::Load)
      e.editor.Load();
    else
      e.editor.ImportText();
  });

  EXPECT_EQ(error, c.error);
  ASSERT_EQ(e.host.dialogs.size(), 1u);    // the dialog was shown, the read failed after it
  EXPECT_EQ(e.host.questions.size(), 1u);  // only the unsaved-work question before it
  EXPECT_TRUE(e.host.messages.empty());
  EXPECT_TRUE(Snapshot(e) == before);
  EXPECT_TRUE(e.editor.state().Dirty);
  if (c.failure == ReadFailure::Unreadable) {
    fs::permissions(path, fs::perms::owner_read);
    EXPECT_EQ(ReadBytes(path), file);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadFailures,
    ::testing::Values(
        ReadCase{ReadCommand::Load, ReadFailure::Missing, "No such file or directory"},
        ReadCase{ReadCommand::Load, ReadFailure::FolderGivenAsFile, "Is a directory"},
        ReadCase{ReadCommand::Load, ReadFailure::VanishesAfterTheDialog,
                 "No such file or directory"},
        ReadCase{ReadCommand::Load, ReadFailure::Unreadable, "Permission denied"},
        ReadCase{ReadCommand::Import, ReadFailure::Missing, "No such file or directory"},
        ReadCase{ReadCommand::Import, ReadFailure::FolderGivenAsFile, "Is a directory"},
        ReadCase{ReadCommand::Import, ReadFailure::VanishesAfterTheDialog,
                 "No such file or directory"},
        ReadCase{ReadCommand::Import, ReadFailure::Unreadable, "Permission denied"}),
    ReadCaseName);

}  // namespace
}  // namespace trimscribe
