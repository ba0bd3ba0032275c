// Runs the batch tool as a process in a scratch folder, and makes what the
// editor's own commands write for comparison.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "files/file_io.h"
#include "tests/support/fake_host.h"
#include "tests/support/temp_folder.h"

namespace trimscribe::testing {

namespace fs = std::filesystem;

struct Result {
  int exit = -1;
  std::string out, err;
};

inline std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The three curves of a comparison: reference and test measurements and the
// reference microphone's calibration.
inline constexpr const char* kReferenceCurve = "50 2 170\n500 3 180\n5000 4 -170\n";
inline constexpr const char* kTestCurve = "100 -1\n10000 5\n";
inline constexpr const char* kCalibrationCurve = "20 -1 10\n20000 2 -20\n";

class Cli : public ::testing::Test {
 protected:
  // Writes the comparison's three curves and gives the derive command over
  // them, followed by `options`.
  std::string DeriveTheComparison(const std::string& options) const {
    WriteText("ref.txt", kReferenceCurve);
    WriteText("test.txt", kTestCurve);
    WriteText("cal.txt", kCalibrationCurve);
    return "derive --reference-measurement '" + Path("ref.txt") + "' --test-measurement '" +
           Path("test.txt") + "' --reference-calibration '" + Path("cal.txt") + "' " + options;
  }

  std::string Path(const std::string& name) const { return (dir / name).string(); }

  // Runs the tool with `arguments` (already quoted for the shell).
  Result Run(const std::string& arguments, const std::string& environment = "LC_ALL=C") const {
    const std::string out = Path("stdout"), err = Path("stderr");
    const std::string command = "env " + environment + " '" TRIMSCRIBE_CLI "' " + arguments +
                                " >'" + out + "' 2>'" + err + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
  }

  void WriteText(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }

  // What the editor itself writes with Save as (or `command`) after `steps`.
  Bytes Library(const std::function<void(EditorFixture&)>& steps,
                Outcome (Editor::*command)() = &Editor::SaveAs) const {
    EditorFixture f;
    steps(f);
    const std::string out = Path("library.out");
    f.host.files.push_back(out);
    (f.editor.*command)();
    Bytes bytes = ReadWholeFile(out, kBinaryFileLimit);
    fs::remove(out);
    return bytes;
  }

  static void LoadInto(EditorFixture& f, const std::string& path) {
    f.host.files.push_back(path);
    f.editor.Load();
  }

  TempFolder temp;
  fs::path dir = temp.path();
};

}  // namespace trimscribe::testing
