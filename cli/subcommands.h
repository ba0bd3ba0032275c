// The batch tool's subcommands, one table row each.
#pragma once

#include <span>

#include "cli/options.h"

namespace trimscribe {

// Exit codes besides 0.
inline constexpr int kRefused = 1;
inline constexpr int kUsageError = 2;

std::span<const CommandLine> Subcommands();

// Runs the subcommand the arguments name, or --help or --version; throws a
// UsageError for a command line it cannot run.
int RunCommand(const Arguments& arguments);

}  // namespace trimscribe
