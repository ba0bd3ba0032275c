// The batch tool's command line: each subcommand declares its options once,
// in a table row, and the list of options that take a value, the checks of a
// command line and the help texts are all made from those rows.
#pragma once

#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace trimscribe {

// A command line the tool cannot run: one line on standard error, and the
// way to the help.
struct UsageError {
  std::string text;
};

// A command that cannot stand behind its result: `text` (which may be
// empty when the reason was printed already) goes to standard error, nothing
// is written and the tool ends with status 1.
struct CommandRefused {
  std::string text;
};

// One option as a subcommand takes it. `value` names the option's value in
// the usage text; an option without one is a flag. `about` is what the
// command's help says of it.
struct OptionUse {
  std::string_view name;
  std::string_view value;
  std::string about;
  // How often it must be given: 0 for an optional one.
  int least = 1;
  // Whether it may be given more than once.
  bool many = false;
};

inline OptionUse Required(std::string_view name, std::string_view value, std::string about) {
  return {name, value, std::move(about)};
}
inline OptionUse Optional(std::string_view name, std::string_view value, std::string about) {
  return {name, value, std::move(about), 0};
}
inline OptionUse Flag(std::string_view name, std::string about) {
  return {name, {}, std::move(about), 0};
}
inline OptionUse Repeated(std::string_view name, std::string_view value, std::string about,
                          int least = 0) {
  return {name, value, std::move(about), least, true};
}

struct Arguments;
struct Session;

// A subcommand's row: its name, its file names, its options in the order its
// help shows them, its output, what the help says of it, and what runs it.
struct CommandLine {
  std::string_view name;
  // The file names it takes, as the usage text names them.
  std::vector<std::string_view> files = {};
  std::vector<OptionUse> options = {};
  // The -o option's value as the usage text names it, and what it is; empty
  // for a command that writes no file.
  std::string_view output = {};
  std::string outputAbout = {};
  // One line for the list of commands.
  std::string summary = {};
  // More of what it does, for its own help; empty for nothing more.
  std::string details = {};
  // What runs it: on the editor, or without one (before the number
  // separators are read).
  int (*run)(Session&) = nullptr;
  int (*runAlone)(const Arguments&) = nullptr;
};

struct Arguments {
  std::string command;
  std::vector<std::string> positional;
  // The last value of each option given; "" for a flag.
  std::map<std::string, std::string> options;
  // Every value of the options that may be given more than once, in order.
  std::map<std::string, std::vector<std::string>> repeated;

  // Whether the option is given, and its value when it is.
  bool Has(std::string_view name) const { return options.count(std::string(name)) != 0; }
  std::optional<std::string> Value(std::string_view name) const;
  const std::vector<std::string>& All(const std::string& name) const;
};

// The options every subcommand takes, beside its own.
std::span<const OptionUse> CommonOptions();

// The command-line words after the program's name, read against `commands`.
// The GNU long form "--name=value" is read as "--name" "value"; after "--"
// every word is a file name.
Arguments ParseArguments(std::span<const CommandLine> commands,
                         const std::vector<std::string>& words);

// Throws unless the arguments are what `command` takes.
void CheckArguments(const Arguments& arguments, const CommandLine& command);

// The tool's help: the commands with a line each and the common options.
std::string UsageText(std::span<const CommandLine> commands);
// One command's help: its synopsis, what it does and its options.
std::string CommandUsageText(const CommandLine& command);
// The way to more help after a usage error, for a command or for none.
std::string TryHelpText(std::string_view command);

// A description's words in lines of at most `width` characters (a longer
// word stands on a line of its own), for a row whose text is built.
std::vector<std::string> WrapWords(std::string_view text, std::size_t width);

// The whole of an option's value as a number, as scripts write it: "." for
// the decimal point whatever the locale; nothing for anything else, and
// nothing for an infinite or NaN value. Numbers inside files are read by
// model/units and files/ with the user's separators.
template <typename Number>
std::optional<Number> ReadScriptNumber(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  if constexpr (std::is_floating_point_v<Number>) {
    if (!std::isfinite(value))
      return std::nullopt;
  }
  return value;
}

// A whole number option's value, or a usage error naming the option.
int WholeNumber(const std::string& name, std::string_view text);

}  // namespace trimscribe
