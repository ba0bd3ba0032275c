/*
 * Reads the command line and writes the usage text, both from the same table of subcommand rows.
 * ParseArguments pools the options of all the rows in KnownOptions, brings "--name=value" into the
 * two-word form and sorts the words into command, file names and options. At that stage an option
 * is accepted if any subcommand has it, so CheckArguments must follow with the row of the chosen
 * command to refuse what that one does not take. Problems in either step are thrown as UsageError.
 */
#include "cli/options.h"

#include <algorithm>
#include <array>

namespace trimscribe {
namespace {

constexpr std::array kCommon = {Optional("--decimal", "C"), Optional("--thousands", "C"),
                                Optional("--help"), Optional("--version")};

// The usage text's description column.
constexpr std::size_t kAboutColumn = 44;

// Arguments::All returns a reference, so its empty answer needs an object that outlives the call.
const std::vector<std::string> kNoValues;

struct KnownOptions {
  std::vector<std::string_view> valued;
  std::vector<std::string_view> flags;
  std::vector<std::string_view> many;

  explicit KnownOptions(std::span<const CommandLine> commands) {
    // Rows give -o through their output member and not as an OptionUse, so the loops below would
    // not find it.
    valued.push_back("-o");
    const auto add = [&](const OptionUse& option) {
      // The lists are shared by all subcommands, so a name should be a flag in every row or take a
      // value in every row. Likewise, one row that allows repeats makes the parser collect repeats
      // of that name for every command.
      auto& into = option.value.empty() ? flags : valued;
      if (std::find(into.begin(), into.end(), option.name) == into.end())
        into.push_back(option.name);
      if (option.many && std::find(many.begin(), many.end(), option.name) == many.end())
        many.push_back(option.name);
    };
    for (const OptionUse& option : kCommon)
      add(option);
    for (const CommandLine& command : commands) {
      for (const OptionUse& option : command.options)
        add(option);
    }
  }

  static bool In(const std::vector<std::string_view>& names, std::string_view word) {
    return std::find(names.begin(), names.end(), word) != names.end();
  }
  bool Valued(std::string_view word) const { return In(valued, word); }
  bool Flag(std::string_view word) const { return In(flags, word); }
  bool Many(std::string_view word) const { return In(many, word); }
};

// The GNU long form "--name=value" written as "--name" "value", so that the
// parser sees one form only. The value after an option that takes one is
// passed on whole, and so is every word after "--".
std::vector<std::string> SplitLongOptions(const KnownOptions& known,
                                          const std::vector<std::string>& given) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < given.size(); ++i) {
    const std::string& word = given[i];
    if (word == "--") {
      // The "--" is copied as well, because ParseArguments needs to see it to stop reading
      // options.
      words.insert(words.end(), given.begin() + static_cast<std::ptrdiff_t>(i), given.end());
      break;
    }
    const std::size_t equals = word.find('=');
    // Only words that begin with "--" are split. "-o=out" stays whole, and the parser then refuses
    // it as an unknown option.
    if (word.rfind("--", 0) != 0 || equals == std::string::npos) {
      words.push_back(word);
      if (known.Valued(word) && i + 1 < given.size())
        words.push_back(given[++i]);
      continue;
    }
    // The split is at the first equals sign: "--decimal=a=b" gives the value "a=b", and
    // "--decimal=" gives an empty value that still counts as given.
    const std::string name = word.substr(0, equals);
    if (known.Flag(name))
      throw UsageError{name + " takes no value"};
    if (!known.Valued(name))
      throw UsageError{"unknown option " + name};
    words.push_back(name);
    words.push_back(word.substr(equals + 1));
  }
  return words;
}

// A synopsis word for each time the option is shown.
std::vector<std::string> SynopsisWords(const OptionUse& option) {
  std::string word(option.name);
  if (!option.value.empty())
    word += " " + std::string(option.value);
  if (option.least == 0)
    return {"[" + word + "]" + (option.many ? "..." : "")};
  // An option --x with value V that must be given twice and may be repeated yields "--x V", "--x
  // V" and "[--x ...]".
  std::vector<std::string> words(static_cast<std::size_t>(option.least), word);
  if (option.many)
    words.push_back("[" + std::string(option.name) + " ...]");
  return words;
}

std::string CountWord(int count) {
  constexpr std::array<const char*, 10> kWords = {"no",   "one", "two",   "three", "four",
                                                  "five", "six", "seven", "eight", "nine"};
  return count >= 0 && count < static_cast<int>(kWords.size()) ? kWords[count]
                                                               : std::to_string(count);
}

}  // namespace

const std::vector<std::string>& Arguments::All(const std::string& name) const {
  const auto it = repeated.find(name);
  return it == repeated.end() ? kNoValues : it->second;
}

std::span<const OptionUse> CommonOptions() {
  return kCommon;
}

Arguments ParseArguments(std::span<const CommandLine> commands,
                         const std::vector<std::string>& given) {
  const KnownOptions known(commands);
  const std::vector<std::string> words = SplitLongOptions(known, given);
  Arguments arguments;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // A lone "-" is not an option; it is taken as an ordinary word.
    const bool option = !optionsEnded && word.size() > 1 && word[0] == '-';
    if (option && word == "--") {
      optionsEnded = true;
    } else if (option && known.Valued(word)) {
      // The next word is the value whatever it looks like, so "-o --" names a file "--" and does
      // not end the options. SplitLongOptions pairs the words the same way, and the two must
      // agree.
      if (i + 1 >= words.size())
        throw UsageError{word + " needs a value"};
      if (known.Many(word))
        arguments.repeated[word].push_back(words[i + 1]);
      else if (arguments.options.count(word) != 0)
        throw UsageError{word + " given twice"};
      // Repeatable options are stored here too, the last value winning, so that Has works for
      // every option. The increment steps over the value.
      arguments.options[word] = words[++i];
    } else if (option && known.Flag(word)) {
      arguments.options[word] = "";
    } else if (option && word.find_first_not_of("0123456789.", 1) == 1) {
      // A word such as "-3" may still be a file name; "-x" and "--x" are not.
      throw UsageError{"unknown option " + word};
    } else if (arguments.command.empty()) {
      // The first word that is not an option is the command, so options may stand before it. With
      // no such word the command stays empty, and no error is raised here.
      arguments.command = word;
    } else {
      arguments.positional.push_back(word);
    }
  }
  return arguments;
}

void CheckArguments(const Arguments& arguments, const CommandLine& command) {
  const std::string& name = arguments.command;
  const std::size_t files = command.files.size();
  if (arguments.positional.size() != files) {
    throw UsageError{name + " takes " + std::to_string(files) + " file name" +
                     (files == 1 ? "" : "s")};
  }
  if (!command.output.empty() && !arguments.Has("-o"))
    throw UsageError{name + " needs -o"};
  for (const OptionUse& option : command.options) {
    // This asks only that the option is there; a minimum above one is counted at the end, after
    // options the command does not take have been refused.
    if (option.least > 0 && !arguments.Has(option.name))
      throw UsageError{name + " needs " + std::string(option.name)};
  }
  const auto taken = [&](std::string_view given) {
    if (given == "-o")
      return !command.output.empty();
    const auto named = [&](const OptionUse& option) { return option.name == given; };
    return std::any_of(command.options.begin(), command.options.end(), named) ||
           std::any_of(kCommon.begin(), kCommon.end(), named);
  };
  // An option given more than once is named before the others.
  for (const auto& [option, values] : arguments.repeated) {
    if (!taken(option))
      throw UsageError{name + " does not take " + option};
  }
  for (const auto& [option, value] : arguments.options) {
    if (!taken(option))
      throw UsageError{name + " does not take " + option};
  }
  for (const OptionUse& option : command.options) {
    if (option.many && option.least > 1 &&
        arguments.All(std::string(option.name)).size() < static_cast<std::size_t>(option.least)) {
      throw UsageError{name + " needs " + CountWord(option.least) + " " + std::string(option.name) +
                       " options at least"};
    }
  }
}

std::string UsageText(std::span<const CommandLine> commands) {
  std::string text =
      "usage: trimscribe-cli COMMAND [OPTIONS]\n"
      "\n"
      "commands:\n";
  for (const CommandLine& command : commands) {
    // Two leading spaces, the name and one space: a four-letter command continues its options at
    // column 7, under the first word after the name.
    const std::string indent(command.name.size() + 3, ' ');
    // Appended in place: GCC 12's Release build misreads "literal" + string
    // as an overlapping copy.
    std::string line = "  ";
    line += command.name;
    for (const std::string_view file : command.files) {
      line += ' ';
      line += file;
    }
    for (const OptionUse& option : command.options) {
      bool first = true;
      for (const std::string& word : SynopsisWords(option)) {
        // Only the option's first word can break the line; its repeats follow on the same one.
        if (first && option.newLine) {
          text += line + "\n";
          line = indent + word;
        } else {
          line += " " + word;
        }
        first = false;
      }
    }
    if (!command.output.empty())
      line += " -o " + std::string(command.output);
    // At least two spaces must separate the synopsis from the description. A line of 42 characters
    // is padded to 44 and shares its row; one of 43 is printed alone, with the description
    // starting below it.
    const bool aboutAfter = line.size() + 2 <= kAboutColumn;
    if (aboutAfter)
      line.resize(kAboutColumn, ' ');
    else
      text += line + "\n";
    for (std::size_t i = 0; i < command.about.size(); ++i) {
      if (i > 0 || !aboutAfter)
        text += std::string(kAboutColumn, ' ');
      else
        text += line;
      text += std::string(command.about[i]) + "\n";
    }
  }
  text +=
      "\n"
      "options:\n"
      "  --decimal C, --thousands C   number separators (default: from the locale)\n"
      "  --help, --version\n"
      "  --NAME=VALUE is the same as --NAME VALUE; after -- every word is a file name.\n";
  return text;
}

std::vector<std::string> WrapWords(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    // Without a further space find returns npos, and min turns that into the end of the text.
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string_view word = text.substr(at, end - at);
    at = end + 1;
    // Runs of spaces give empty words, which are dropped, so the words are rejoined with single
    // spaces.
    if (word.empty())
      continue;
    // The 1 is the joining space. At width 10, "one two three" breaks before "three", since 7 + 1
    // + 5 is 13. The test for an empty line lets an overlong word through without pushing a blank
    // line first.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty())
      line += ' ';
    line += word;
  }
  if (!line.empty())
    lines.push_back(line);
  return lines;
}

int WholeNumber(const std::string& name, std::string_view text) {
  // Trailing characters and values outside int's range give no number, so "3.5" gets the same
  // message as a word. Negative numbers pass; a caller with a narrower range has to check it.
  const auto value = ReadNumber<int>(text);
  if (!value)
    throw UsageError{name + " takes a whole number"};
  return *value;
}

}  // namespace trimscribe
