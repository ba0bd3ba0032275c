// Why a reader will not take a file: the plain message the user sees and,
// for text files, the line it names. Every reader returns it in place of a
// result; none of them throws for a file's content.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace trimscribe {

struct Refusal {
  explicit Refusal(std::string message, std::optional<int> line = std::nullopt)
      : Message(std::move(message)), Line(line) {}

  std::string Message;
  std::optional<int> Line;  // 1-based

  friend bool operator==(const Refusal&, const Refusal&) = default;
};

}  // namespace trimscribe
