// trimscribe-cli: the editor's file commands for scripts and machines without
// a screen.
#include <algorithm>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/subcommands.h"
#include "files/file_io.h"

int main(int argc, char* argv[]) {
  using namespace trimscribe;
  IgnoreFileSizeSignal();
  RemoveTemporaryFileOnTermination();
  const std::vector<std::string> words(argv + 1, argv + argc);
  try {
    return RunCommand(ParseArguments(Subcommands(), words));
  } catch (const UsageError& usage) {
    // The way to the help of the command the line names, if it names one.
    const auto names = [&](const std::string& word) {
      return std::any_of(Subcommands().begin(), Subcommands().end(),
                         [&](const CommandLine& row) { return row.name == word; });
    };
    const auto named = std::find_if(words.begin(), words.end(), names);
    const std::string command = named == words.end() ? "" : *named;
    std::cerr << "trimscribe-cli: " << usage.text << '\n' << TryHelpText(command);
    return kUsageError;
  } catch (const CommandRefused& refusal) {
    if (!refusal.text.empty())
      std::cerr << refusal.text << '\n';
    return kRefused;
  } catch (const std::bad_alloc&) {
    std::cerr << "trimscribe-cli: not enough memory for the command; nothing was written.\n";
    return kRefused;
  } catch (const std::exception& failure) {
    std::cerr << failure.what() << '\n';
    return kRefused;
  }
}
