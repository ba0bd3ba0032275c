// The batch tool's help as GNU tools give theirs: -h and -V, one command's
// usage after its name, lines that fit a terminal, and a usage error as one
// line with the way to the help.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace trimscribe::testing {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The words that start the rows of a section of the help, up to the next
// blank line: the commands of the tool's help, the options of a command's.
std::vector<std::string> RowsOf(const std::string& help, const std::string& heading) {
  std::vector<std::string> rows;
  bool in = false;
  for (const std::string& line : Lines(help)) {
    if (line == heading) {
      in = true;
    } else if (in && line.empty()) {
      break;
    } else if (in && line.rfind("  ", 0) == 0 && line[2] != ' ') {
      rows.push_back(line.substr(2, line.find("  ", 2) - 2));
    }
  }
  return rows;
}

std::size_t Columns(const std::string& line) {
  std::size_t count = 0;
  for (const char c : line)
    count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

class CliHelp : public Cli {
 protected:
  std::vector<std::string> Commands() const { return RowsOf(Run("--help").out, "Commands:"); }
};

TEST_F(CliHelp, HelpAndVersionInBothForms) {
  for (const char* help : {"--help", "-h"}) {
    const Result result = Run(help);
    EXPECT_EQ(result.exit, 0) << help;
    EXPECT_EQ(result.err, "") << help;
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_GE(lines.size(), 3u) << help;
    EXPECT_EQ(lines[0], "Usage: trimscribe-cli COMMAND [FILE]... [OPTION]...");
    EXPECT_EQ(lines[1], "Make, convert, edit and draw measurement-microphone correction curves.");
    EXPECT_EQ(lines.back().rfind("Report bugs to: <https://", 0), 0u) << lines.back();
  }
  for (const char* version : {"--version", "-V"}) {
    const Result result = Run(version);
    EXPECT_EQ(result.exit, 0) << version;
    EXPECT_EQ(result.out, "trimscribe-cli " TRIMSCRIBE_VERSION "\n") << version;
  }
  EXPECT_EQ(Run("-h").out, Run("--help").out);
}

TEST_F(CliHelp, EachCommandPrintsItsOwnUsageOnly) {
  const std::vector<std::string> commands = Commands();
  ASSERT_GE(commands.size(), 14u);
  for (const std::string& command : commands) {
    const Result result = Run(command + " --help");
    EXPECT_EQ(result.exit, 0) << command;
    EXPECT_EQ(result.out.rfind("Usage: trimscribe-cli " + command + " ", 0), 0u) << result.out;
    EXPECT_EQ(result.out.find("Commands:"), std::string::npos) << command;
    for (const std::string& other : commands) {
      if (other != command) {
        EXPECT_EQ(result.out.find("trimscribe-cli " + other + " "), std::string::npos) << command;
      }
    }
    EXPECT_EQ(Run(command + " -h").out, result.out) << command;
    // The help wins over whatever else is wrong with the line.
    EXPECT_EQ(Run(command + " a b c d --help").out, result.out) << command;
  }
}

TEST_F(CliHelp, EveryLineFitsEightyColumns) {
  std::vector<std::string> helps = {"--help"};
  for (const std::string& command : Commands())
    helps.push_back(command + " --help");
  for (const std::string& help : helps) {
    for (const std::string& line : Lines(Run(help).out))
      EXPECT_LE(Columns(line), 80u) << help << ": " << line;
  }
}

TEST_F(CliHelp, EveryValuedOptionWithoutItsValueIsAUsageError) {
  int valued = 0;
  for (const std::string& command : Commands()) {
    for (const std::string& row : RowsOf(Run(command + " --help").out, "Options:")) {
      const std::size_t blank = row.find(' ');
      if (blank == std::string::npos)
        continue;  // a flag
      const std::string option = row.substr(0, blank);
      ++valued;
      const std::string expected = "trimscribe-cli: " + option +
                                   " needs a value\nTry 'trimscribe-cli " + command + " --help'.\n";
      // Last on the line, and followed by another option.
      for (const std::string& line : {command + " " + option, command + " " + option + " -o x",
                                      command + " " + option + " --decimal ."}) {
        const Result result = Run(line);
        EXPECT_EQ(result.exit, 2) << line;
        EXPECT_EQ(result.err, expected) << line;
        EXPECT_EQ(result.out, "") << line;
      }
    }
  }
  // Every command's options, -o included, were found.
  EXPECT_GE(valued, 30);
  // A value that only looks like an option is still a value.
  ASSERT_EQ(Run("new -o '" + Path("-x.MCM") + "'").exit, 0);
}

TEST_F(CliHelp, UsageErrorsAreOneLineAndTheWayToTheHelp) {
  for (const auto& [arguments, message, help] : {
           std::tuple{"", "no command given", "--help"},
           {"frobnicate", "unknown command frobnicate", "--help"},
           {"-q", "unknown option -q", "--help"},
           {"new --rate 96000 -o x.MCM", "--rate must be 24000, 44100 or 48000", "new --help"},
           {"render a.MCM --range 3 -o x.png", "--range must be 2, 5, 10, 20 or 40",
            "render --help"},
           {"export a b -o x", "export takes 1 file name", "export --help"},
       }) {
    const Result result = Run(arguments);
    EXPECT_EQ(result.exit, 2) << arguments;
    EXPECT_EQ(result.err,
              std::string("trimscribe-cli: ") + message + "\nTry 'trimscribe-cli " + help + "'.\n")
        << arguments;
    EXPECT_EQ(result.out, "") << arguments;
  }
}

}  // namespace
}  // namespace trimscribe::testing
