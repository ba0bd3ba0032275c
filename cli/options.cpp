/*
 * Reads the command line against a table of commands and writes the help texts from that same
 * table. Parsing first brings the words into one form, then sorts them into command, options and
 * file names, knowing only which options exist in some command. CheckArguments is the second step
 * and holds the result against the one command named. Errors in either step are thrown as
 * UsageError. The help functions share the word wrapping and the two-column rows.
 */
#include "cli/options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace trimscribe {
namespace {

// The options every command takes. -h and -V are read as --help and
// --version.
const std::array kCommon = {
    Optional("--decimal", "C", "the decimal mark of numbers in files (default: the locale's)"),
    Optional("--thousands", "C", "the thousands separator (default: the locale's)"),
    Flag("--help", "display this help and exit"),
    Flag("--version", "output version information and exit")};
// Matched against whole words only, so "-hV" is not taken apart into two options.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kShortOptions = {
    {{"-h", "--help"}, {"-V", "--version"}}};

// Every line of help stays within the width of a terminal.
constexpr std::size_t kWidth = 80;
// Where the descriptions start in the list of commands and of options.
constexpr std::size_t kCommandColumn = 17;
constexpr std::size_t kOptionColumn = 26;

// Lives as long as the program, so that Arguments::All can return a reference even for an option
// that was not given.
const std::vector<std::string> kNoValues;

// The option names of all commands together, since options may come before the command word and
// must be told apart before it is known. The lists are shared, so a name has to take a value in
// every command or in none.
struct KnownOptions {
  std::vector<std::string_view> valued;
  std::vector<std::string_view> flags;
  std::vector<std::string_view> many;

  explicit KnownOptions(std::span<const CommandLine> commands) {
    // Commands describe -o by their output text and not in their option list, so it is entered by
    // hand.
    valued.push_back("-o");
    const auto add = [&](const OptionUse& option) {
      auto& into = option.value.empty() ? flags : valued;
      // Several commands may share an option; its name is entered once.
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
  bool Known(std::string_view word) const { return Valued(word) || Flag(word); }
  bool Many(std::string_view word) const { return In(many, word); }
};

// The GNU long form "--name=value" written as "--name" "value", so that the
// parser sees one form only. The value after an option that takes one is
// passed on whole, and so is every word after "--".
std::vector<std::string> SplitLongOptions(const KnownOptions& known,
                                          const std::vector<std::string>& given) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < given.size(); ++i) {
    std::string word = given[i];
    // Only words read as options or plain words get here. A value has already been consumed with
    // its option, so a value "-h" stays as it is.
    for (const auto& [brief, name] : kShortOptions) {
      if (word == brief)
        word = name;
    }
    if (word == "--") {
      // The "--" itself is passed on too, because the parser needs it to know where options end.
      words.insert(words.end(), given.begin() + static_cast<std::ptrdiff_t>(i), given.end());
      break;
    }
    const std::size_t equals = word.find('=');
    if (word.rfind("--", 0) != 0 || equals == std::string::npos) {
      words.push_back(word);
      // Taking the value here keeps it from being split: "-o --a=b" hands on "--a=b" as one word.
      // If the value is missing, the parser reports it.
      if (known.Valued(word) && i + 1 < given.size())
        words.push_back(given[++i]);
      continue;
    }
    // The split is at the first '=', so "--rate=44100" becomes "--rate" and "44100", a later '='
    // stays in the value, and nothing after '=' gives an empty value.
    const std::string name = word.substr(0, equals);
    if (known.Flag(name))
      throw UsageError{name + " takes no value"};
    // An unknown long option without '=' passes through this function and is refused by the parser
    // instead.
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
  // An optional option with value V reads "[--x V]", with "..." after it when it may be repeated.
  // One that is needed twice and may be repeated gives "--x V", "--x V" and "[--x ...]".
  if (option.least == 0)
    return {"[" + word + "]" + (option.many ? "..." : "")};
  std::vector<std::string> words(static_cast<std::size_t>(option.least), word);
  if (option.many)
    words.push_back("[" + std::string(option.name) + " ...]");
  return words;
}

// `words` after `head`, wrapped within the width; further lines start under
// the first word.
std::string WrappedLine(const std::string& head, const std::vector<std::string>& words) {
  std::string text = head;
  std::size_t lineStart = 0;
  const std::string indent(head.size(), ' ');
  for (const std::string& word : words) {
    // The head brings its own trailing space, so the first word follows it without a separator and
    // is never moved to the next line.
    const bool first = text.size() == head.size();
    if (!first && text.size() - lineStart + 1 + word.size() > kWidth) {
      text += '\n';
      // Set before the indent is added, so that the indent counts towards the width of the new
      // line.
      lineStart = text.size();
      text += indent;
    } else if (!first) {
      text += ' ';
    }
    text += word;
  }
  return text + '\n';
}

// A two-column row: `left` from column 2, `about` wrapped from `column`, on
// the next line when `left` reaches it.
std::string Row(const std::string& left, const std::string& about, std::size_t column) {
  std::string text = "  " + left;
  const std::vector<std::string> lines = WrapWords(about, kWidth - column);
  // At least two spaces must separate the columns. With column 17 a name of 13 characters still
  // fits (2 + 13 + 2 = 17), and one of 14 sends the description to the next line.
  if (text.size() + 2 > column && !lines.empty())
    text += '\n' + std::string(column, ' ');
  else
    text.resize(column, ' ');
  // The first line continues the text already placed; the later ones need their own padding.
  for (std::size_t i = 0; i < lines.size(); ++i)
    text += (i == 0 ? "" : std::string(column, ' ')) + lines[i] + '\n';
  if (lines.empty())
    text += '\n';
  return text;
}

std::string OptionRow(const OptionUse& option) {
  std::string left(option.name);
  if (!option.value.empty())
    left += " " + std::string(option.value);
  // The short forms are added for display only; the table holds the long names, which is what the
  // parser compares.
  if (option.name == "--help")
    left = "-h, --help";
  else if (option.name == "--version")
    left = "-V, --version";
  return Row(left, option.about, kOptionColumn);
}

// Counts from 0 to 9 become words and others digits: 2 gives "two", 12 gives "12".
std::string CountWord(int count) {
  constexpr std::array<const char*, 10> kWords = {"no",   "one", "two",   "three", "four",
                                                  "five", "six", "seven", "eight", "nine"};
  return count >= 0 && count < static_cast<int>(kWords.size()) ? kWords[count]
                                                               : std::to_string(count);
}

}  // namespace

// The values of a repeatable option in the order given. The reference points into this object when
// the option was given, so it must not outlive it.
const std::vector<std::string>& Arguments::All(const std::string& name) const {
  const auto it = repeated.find(name);
  return it == repeated.end() ? kNoValues : it->second;
}

// Nothing when the option is absent, an empty string for a flag, and the last value for an option
// that was repeated.
std::optional<std::string> Arguments::Value(std::string_view name) const {
  const auto it = options.find(std::string(name));
  if (it == options.end())
    return std::nullopt;
  return it->second;
}

std::span<const OptionUse> CommonOptions() {
  return kCommon;
}

// Sorts the words without looking the command up: the first plain word becomes the command, even
// if no such command exists, and later ones are file names. Whether the options suit the command
// is left to CheckArguments.
Arguments ParseArguments(std::span<const CommandLine> commands,
                         const std::vector<std::string>& given) {
  const KnownOptions known(commands);
  const std::vector<std::string> words = SplitLongOptions(known, given);
  Arguments arguments;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // A lone "-" is a plain word, and after "--" so is everything else, including a second "--".
    const bool option = !optionsEnded && word.size() > 1 && word[0] == '-';
    if (option && word == "--") {
      optionsEnded = true;
    } else if (option && known.Valued(word)) {
      // The next word is another option: this one's value was left out.
      if (i + 1 >= words.size() || (words[i + 1] != "--" && known.Known(words[i + 1])))
        throw UsageError{word + " needs a value"};
      // A repeatable option is stored twice: "--x 1 --x 2" leaves both values in repeated and "2"
      // in options. Other options may be given once only.
      if (known.Many(word))
        arguments.repeated[word].push_back(words[i + 1]);
      else if (arguments.options.count(word) != 0)
        throw UsageError{word + " given twice"};
      // The increment steps over the value, so it is not read again as a word of its own.
      arguments.options[word] = words[++i];
    } else if (option && known.Flag(word)) {
      // Flags are kept with an empty value; giving one twice changes nothing.
      arguments.options[word] = "";
    } else if (option && word.find_first_not_of("0123456789.", 1) == 1) {
      // A word such as "-3" may still be a file name; "-x" and "--x" are not.
      throw UsageError{"unknown option " + word};
    } else if (arguments.command.empty()) {
      // Words of a dash followed by a digit or a dot also arrive here: the search for another
      // character from position 1 finds none there in "-3", but stops at once in "-x".
      arguments.command = word;
    } else {
      arguments.positional.push_back(word);
    }
  }
  return arguments;
}

// Throws for the first mismatch found: number of files, then missing options, then options the
// command does not take, then too few repetitions. The command passed in must be the one that
// arguments names, as the messages use that name.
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
    if (option.least > 0 && !arguments.Has(option.name))
      throw UsageError{name + " needs " + std::string(option.name)};
  }
  // An empty output text marks a command that takes no -o. The common options are accepted with
  // every command.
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
  // A minimum of one was met by the presence test above, so only higher ones are counted. With a
  // minimum of two and one value given, the message asks for "two" of them.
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
      "Usage: trimscribe-cli COMMAND [FILE]... [OPTION]...\n"
      "Make, convert, edit and draw measurement-microphone correction curves.\n"
      "\n"
      "Commands:\n";
  for (const CommandLine& command : commands)
    text += Row(std::string(command.name), command.summary, kCommandColumn);
  text += "\nOptions for every command:\n";
  for (const OptionUse& option : kCommon)
    text += OptionRow(option);
  // The report address is a macro joined to its neighbours at compile time, so it has to be a
  // string literal.
  text +=
      "\n"
      "A long option's value may follow it after '=' (--rate=44100); after '--'\n"
      "every word is a file name. Numbers in options are written with '.' as the\n"
      "decimal mark, whatever the locale.\n"
      "\n"
      "Run 'trimscribe-cli COMMAND --help' for the options of one command.\n"
      "\n"
      "Report bugs to: <" TRIMSCRIBE_BUG_REPORTS ">\n";
  return text;
}

// The synopsis lists the files, then the options in table order, then -o; the option rows below
// keep that order.
std::string CommandUsageText(const CommandLine& command) {
  std::vector<std::string> words(command.files.begin(), command.files.end());
  for (const OptionUse& option : command.options) {
    for (std::string& word : SynopsisWords(option))
      words.push_back(std::move(word));
  }
  if (!command.output.empty())
    words.push_back("-o " + std::string(command.output));
  std::string text = WrappedLine("Usage: trimscribe-cli " + std::string(command.name) + " ", words);
  // The summary as a sentence.
  std::string sentence = command.summary + ".";
  // The full stop added above means there is always a first character. The cast matters because
  // toupper is undefined for negative char values.
  sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
  for (const std::string& line : WrapWords(sentence, kWidth))
    text += line + "\n";
  if (!command.details.empty()) {
    text += "\n";
    for (const std::string& line : WrapWords(command.details, kWidth))
      text += line + "\n";
  }
  // A command with neither options nor an output gets no empty heading.
  if (!command.options.empty() || !command.output.empty()) {
    text += "\nOptions:\n";
    for (const OptionUse& option : command.options)
      text += OptionRow(option);
    if (!command.output.empty())
      text += Row("-o " + std::string(command.output), command.outputAbout, kOptionColumn);
  }
  text +=
      "\n"
      "Every command also takes --decimal C, --thousands C, -h and -V: see\n"
      "'trimscribe-cli --help'.\n";
  return text;
}

std::string TryHelpText(std::string_view command) {
  if (command.empty())
    return "Try 'trimscribe-cli --help'.\n";
  return "Try 'trimscribe-cli " + std::string(command) + " --help'.\n";
}

// Fills each line with as many words as fit and breaks at spaces only. A word longer than the
// width stays whole on its own line. Empty text gives no lines at all, which Row relies on to
// recognise a missing description.
std::vector<std::string> WrapWords(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    // When no space is left, find returns the largest size, and the minimum turns that into the
    // end of the text.
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string_view word = text.substr(at, end - at);
    at = end + 1;
    // Runs of spaces give empty words; skipping them leaves one space between words.
    if (word.empty())
      continue;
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

// The name serves only the error message, so that the user sees which option had the bad value.
int WholeNumber(const std::string& name, std::string_view text) {
  const auto value = ReadScriptNumber<int>(text);
  if (!value)
    throw UsageError{name + " takes a whole number"};
  return *value;
}

}  // namespace trimscribe
