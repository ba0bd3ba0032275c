// What a command did, for callers that act on it (the batch tool's exit code,
// tests) rather than on what the host was shown. Failures that end a command
// halfway (a file the system will not read or write) are not outcomes: they
// throw CommandError, which the window's guard shows and the batch tool
// prints.
#pragma once

#include <string>
#include <utility>

namespace trimscribe {

struct Outcome {
  enum class Kind { Done, Refused, Cancelled };

  Kind What = Kind::Done;
  // Refused: the message the command showed (several joined by line ends).
  // Done: a report the command showed, if any (the calibration summary).
  std::string Message;

  static Outcome Done(std::string report = {}) { return {Kind::Done, std::move(report)}; }
  static Outcome Refused(std::string message) { return {Kind::Refused, std::move(message)}; }
  static Outcome Cancelled() { return {Kind::Cancelled, {}}; }

  bool done() const { return What == Kind::Done; }
  bool refused() const { return What == Kind::Refused; }
  bool cancelled() const { return What == Kind::Cancelled; }

  friend bool operator==(const Outcome&, const Outcome&) = default;
};

}  // namespace trimscribe
