// The digitizer's messages.
#include "digitize/messages.h"

namespace trimscribe {

// The path counts as named only with a colon or space right after it, so "a.png" is not found in
// "a.png2: unreadable".
std::string AboutImage(const std::string& path, const std::string& message) {
  if (path.empty() || message.find(path + ":") != std::string::npos ||
      message.find(path + " ") != std::string::npos)
    return message;
  return path + ": " + message;
}

// Ends without a full stop, so the caller can finish the sentence.
std::string PartialTraceText(const FoundCurve& curve, const DigitizeResult& result) {
  return "The trace covers only " + CoverageText(curve, result);
}

}  // namespace trimscribe
