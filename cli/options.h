// The batch tool's command line: each subcommand declares its options once,
// in a table row, and the list of options that take a value, the checks of a
// command line and the usage text are all made from those rows.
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

// A command line the tool cannot run: printed with the usage text.
struct UsageError {
  std::string text;
};

// One option as a subcommand takes it. `value` names the option's value in
// the usage text; an option without one is a flag.
struct OptionUse {
  std::string_view name;
  std::string_view value;
  // How often it must be given: 0 for an optional one.
  int least = 1;
  // Whether it may be given more than once.
  bool many = false;
  // Whether the usage text starts a new line with it.
  bool newLine = false;
};

constexpr OptionUse Required(std::string_view name, std::string_view value) {
  return {name, value};
}
constexpr OptionUse Optional(std::string_view name, std::string_view value = {}) {
  return {name, value, 0};
}
constexpr OptionUse Repeated(std::string_view name, std::string_view value, int least = 0) {
  return {name, value, least, true};
}
constexpr OptionUse OnNewLine(OptionUse option) {
  option.newLine = true;
  return option;
}

struct Arguments;
struct Session;

// A subcommand's row: its name, its file names, its options in the order the
// usage text shows them, its output, what the usage text says of it, and what
// runs it.
struct CommandLine {
  std::string_view name;
  // The file names it takes, as the usage text names them.
  std::vector<std::string_view> files = {};
  std::vector<OptionUse> options = {};
  // The -o option's value as the usage text names it; empty for a command
  // that writes no file. It ends the usage line and is the first option
  // asked for.
  std::string_view output = {};
  // The description's lines in the usage text.
  std::vector<std::string> about = {};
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

  bool Has(std::string_view name) const { return options.count(std::string(name)) != 0; }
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

// The usage text for these subcommands.
std::string UsageText(std::span<const CommandLine> commands);

// A description's words in lines of at most `width` characters (a longer
// word stands on a line of its own), for a row whose text is built.
std::vector<std::string> WrapWords(std::string_view text, std::size_t width);

// The whole of `text` as a number, as scripts write it: "." for the decimal
// point whatever the locale; nothing for anything else, and nothing for an
// infinite or NaN value.
template <typename Number>
std::optional<Number> ReadNumber(std::string_view text) {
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
