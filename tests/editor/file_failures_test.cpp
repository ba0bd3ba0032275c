// Failure injection for every file command: each write and read path meets a
// refused or failing file operation through the editor. Each must end with the
// system's text, keep the previous file byte for byte (writes) or the editing
// state as it was (reads), and leave the work marked unsaved.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/command_error.h"
#include "files/file_io.h"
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
enum class WriteFailure {
  RefusedPartWay,
  ReadOnlyFolder,
  MissingFolder,
  FolderGivenAsFile,
  FifoGivenAsFile,
  DeviceThroughLink
};

struct WriteCase {
  WriteCommand command;
  WriteFailure failure;
};

std::string WriteCaseName(const ::testing::TestParamInfo<WriteCase>& info) {
  static const char* const kCommands[] = {"SaveAs", "Export"};
  static const char* const kFailures[] = {"RefusedPartWay",  "ReadOnlyFolder",
                                          "MissingFolder",   "FolderGivenAsFile",
                                          "FifoGivenAsFile", "DeviceThroughLink"};
  return std::string(kCommands[static_cast<int>(info.param.command)]) +
         kFailures[static_cast<int>(info.param.failure)];
}

// The failure text without the file name it must begin with.
std::string AboutPath(const std::string& error, const std::string& path) {
  const std::string prefix = path + ": ";
  if (!error.starts_with(prefix))
    return "(does not name " + path + ") " + error;
  return error.substr(prefix.size());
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
    const std::string error = AboutPath(ErrorOf([&] { Run(e); }), path);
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
        // What each program does at start; without it the signal would end
        // the child.
        IgnoreFileSizeSignal();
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
    case WriteFailure::FifoGivenAsFile:
    case WriteFailure::DeviceThroughLink: {
      const bool fifo = c.failure == WriteFailure::FifoGivenAsFile;
      const std::string special = folder / "special";
      // A copy of /dev/null's node in the test's own folder, never the real
      // one.
      if (::mknod(special.c_str(), (fifo ? S_IFIFO : S_IFCHR) | 0666, fifo ? 0 : makedev(1, 3)) !=
          0)
        GTEST_SKIP() << "this process may not make the node";
      path = fifo ? special : folder / "curve.MCM";
      if (!fifo)
        fs::create_symlink("special", path);
      outcome = Outcome(e, path);
      EXPECT_EQ(outcome,
                "not a regular file (a device, pipe or socket); it was left as it is, dirty");
      EXPECT_EQ(fs::status(special).type(), fifo ? fs::file_type::fifo : fs::file_type::character);
      EXPECT_TRUE(fifo || fs::is_symlink(path));
      return;
    }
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
                      WriteCase{WriteCommand::SaveAs, WriteFailure::FifoGivenAsFile},
                      WriteCase{WriteCommand::SaveAs, WriteFailure::DeviceThroughLink},
                      WriteCase{WriteCommand::Export, WriteFailure::RefusedPartWay},
                      WriteCase{WriteCommand::Export, WriteFailure::ReadOnlyFolder},
                      WriteCase{WriteCommand::Export, WriteFailure::MissingFolder},
                      WriteCase{WriteCommand::Export, WriteFailure::FolderGivenAsFile},
                      WriteCase{WriteCommand::Export, WriteFailure::FifoGivenAsFile},
                      WriteCase{WriteCommand::Export, WriteFailure::DeviceThroughLink}),
    WriteCaseName);

// ---- Reads: Load, the text import and the calibration import ----

enum class ReadCommand { Load, Import, Calibration };
enum class ReadFailure {
  Missing,
  FolderGivenAsFile,
  VanishesAfterTheDialog,
  Unreadable,
  FifoWithoutWriter,
  EndlessDevice,
  OverTheLimit
};

struct ReadCase {
  ReadCommand command;
  ReadFailure failure;
  const char* error;
};

std::string ReadCaseName(const ::testing::TestParamInfo<ReadCase>& info) {
  static const char* const kCommands[] = {"Load", "Import", "Calibration"};
  static const char* const kFailures[] = {
      "Missing",     "FolderGivenAsFile", "VanishesAfterTheDialog",
      "Unreadable",  "FifoWithoutWriter", "EndlessDevice",
      "OverTheLimit"};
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
  if (command == ReadCommand::Calibration) {
    const std::string text = "100 1\n1000 2.5\n10000 -1\n";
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
  std::string path = folder / (c.command == ReadCommand::Load ? "curve.MCM" : "points.TXT");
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
    case ReadFailure::FifoWithoutWriter:
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      break;
    case ReadFailure::EndlessDevice:
      path = "/dev/zero";
      break;
    case ReadFailure::OverTheLimit:
      // A valid file padded to one byte past what its kind may hold: sparse,
      // so nothing is written.
      WriteBytes(path, file);
      fs::resize_file(path,
                      (c.command == ReadCommand::Load ? kBinaryFileLimit : kTextFileLimit) + 1);
      break;
  }
  const Snapshot before(e);

  e.host.files.push_back(path);
  const std::string error = ErrorOf([&] {
    switch (c.command) {
      case ReadCommand::Load:
        e.editor.Load();
        break;
      case ReadCommand::Import:
        e.editor.ImportText();
        break;
      case ReadCommand::Calibration:
        e.editor.ImportCalibration();
        break;
    }
  });

  EXPECT_EQ(AboutPath(error, path), c.error);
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

constexpr const char* kNotRead = "not a regular file (a device, pipe or socket); nothing was read";

std::vector<ReadCase> ReadCases() {
  std::vector<ReadCase> cases;
  for (const ReadCommand command :
       {ReadCommand::Load, ReadCommand::Import, ReadCommand::Calibration}) {
    const char* tooLarge = command == ReadCommand::Load
                               ? "larger than 1 MiB, more than any file of its kind holds; "
                                 "nothing was read"
                               : "larger than 16 MiB, more than any file of its kind holds; "
                                 "nothing was read";
    for (const ReadCase c : {
             ReadCase{command, ReadFailure::Missing, "No such file or directory"},
             ReadCase{command, ReadFailure::FolderGivenAsFile, "Is a directory"},
             ReadCase{command, ReadFailure::VanishesAfterTheDialog, "No such file or directory"},
             ReadCase{command, ReadFailure::Unreadable, "Permission denied"},
             ReadCase{command, ReadFailure::FifoWithoutWriter, kNotRead},
             ReadCase{command, ReadFailure::EndlessDevice, kNotRead},
             ReadCase{command, ReadFailure::OverTheLimit, tooLarge},
         })
      cases.push_back(c);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadFailures, ::testing::ValuesIn(ReadCases()), ReadCaseName);

}  // namespace
}  // namespace trimscribe
