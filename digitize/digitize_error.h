// The one failure of the digitizer: the message the user sees, in the window's
// message box or on the batch tool's standard error.
#pragma once

#include <stdexcept>

namespace trimscribe {

class DigitizeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace trimscribe
