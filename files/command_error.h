// The one failure type that ends a command: it carries the text the user sees
// in the error box (a file operation's system text, a conversion error).
#pragma once

#include <stdexcept>
#include <string>

namespace trimscribe {

class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text of a read that finds fewer bytes than a whole record.
inline constexpr const char* kEndOfFileText = "Read beyond end of file";

// The toolkit's text for a number field that does not hold a number.
inline std::string ConversionErrorText(const std::string& text) {
  return "'" + text + "' is not a valid floating point value";
}

}  // namespace trimscribe
