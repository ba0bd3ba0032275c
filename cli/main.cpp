// trimscribe-cli: the editor's file commands for scripts and machines without
// a screen.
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
  try {
    // Parsing happens inside the try too, so a bad command line reaches the UsageError handler,
    // which std::exception could not stand in for: UsageError does not derive from it.
    return RunCommand(
        ParseArguments(Subcommands(), std::vector<std::string>(argv + 1, argv + argc)));
  } catch (const UsageError& usage) {
    std::cerr << "trimscribe-cli: " << usage.text << "\n\n" << UsageText(Subcommands());
    return kUsageError;
  } catch (const std::bad_alloc&) {
    // A fixed text, so no message string has to be built when memory has run out. This handler
    // must precede the std::exception one, which would also match bad_alloc.
    std::cerr << "trimscribe-cli: not enough memory for the command; nothing was written.\n";
    return kRefused;
  } catch (const std::exception& failure) {
    std::cerr << failure.what() << '\n';
    return kRefused;
  }
}
