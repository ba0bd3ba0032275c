// Connection text parser.
#include "files/connection_text.h"

#include <charconv>
#include <cmath>

#include "model/text.h"
#include "model/value_range.h"

namespace trimscribe {

namespace {

// Looks at the first character as it stands, without trimming, so an indented line never matches
// and an empty one is simply false.
bool StartsWithin(std::string_view line, char low, char high) {
  return !line.empty() && line.front() >= low && line.front() <= high;
}

// Decides by the first character alone: "20 Hz" counts as a ruler value, and the text behind the
// digit is not checked here.
bool StartsAsRulerValue(std::string_view line, bool mayBeNegative) {
  return StartsWithin(line, '0', '9') || (mayBeNegative && !line.empty() && line.front() == '-');
}

std::string Bound(double limit, const NumberSeparators& separators) {
  return FormatGeneral(-limit, separators) + " to " + FormatGeneral(limit, separators);
}

}  // namespace

ConnectionText ParseConnectionText(std::string_view text, const NumberSeparators& separators) {
  const std::vector<std::string_view> lines = SplitTextLines(text);
  const int lineCount = static_cast<int>(lines.size());
  ConnectionText result;
  std::size_t next = 0;
  // Returns a copy of the result as filled so far, so whatever was read before the stopping line
  // still reaches the caller along with the refusal.
  const auto stop = [&result](int line, std::string message) {
    result.Stop = Refusal{std::move(message), line};
    return result;
  };
  // The last line read when the text runs out inside the header.
  const int lastLine = lineCount > 0 ? lineCount : 1;

  // The sample-rate line: the first line beginning with 1 to 9, digits only.
  while (next < lines.size() && !StartsWithin(lines[next], '1', '9'))
    ++next;
  if (next == lines.size())
    return stop(lastLine, LinePrefix(lastLine) + "the text ends before the sample rate");
  const std::string_view rateLine = lines[next];
  const int rateLineNumber = static_cast<int>(next) + 1;
  ++next;
  std::int32_t rate = 0;
  // The number must take up the whole line: "48000 Hz", "44100.0" or a value too big for 32 bits
  // stops the import, and no later line is tried as the rate.
  const auto [end, error] =
      std::from_chars(rateLine.data(), rateLine.data() + rateLine.size(), rate);
  if (error != std::errc() || end != rateLine.data() + rateLine.size()) {
    return stop(rateLineNumber, "Line: " + std::to_string(rateLineNumber) + " " +
                                    std::string(rateLine) + " No valid Samplerate");
  }
  if (!IsSampleRate(rate))
    return stop(rateLineNumber, std::to_string(rate) + "is not a vaild Samplerate");
  // Set only after both checks, so a stop in the ruler or data lines still leaves the rate in the
  // result.
  result.Rate = rate;

  // Six ruler values; only the two level limits may be negative.
  for (const bool mayBeNegative : {false, false, false, true, true, false}) {
    // What is skipped depends on the position: "-20" is passed over while the third value is
    // sought, but taken as the fourth.
    while (next < lines.size() && !StartsAsRulerValue(lines[next], mayBeNegative))
      ++next;
    if (next == lines.size()) {
      return stop(lastLine, LinePrefix(lastLine) + "the text ends after " +
                                std::to_string(result.RulerTexts.size()) +
                                " of the 6 ruler values");
    }
    // Kept as text, not converted; the number of texts also tells the message above how far the
    // header got.
    result.RulerTexts.emplace_back(lines[next]);
    ++next;
  }

  // Data lines: frequency, one blank, level, one blank, phase.
  for (; next < lines.size(); ++next) {
    const std::string_view line = lines[next];
    // A line starting with "0" or "-" is skipped without a refusal, unlike in the ruler block.
    if (!StartsWithin(line, '1', '9'))
      continue;
    const int number = static_cast<int>(next) + 1;
    const std::size_t firstBlank = line.find(' ');
    const std::string_view frequencyText =
        firstBlank == std::string_view::npos ? std::string_view() : line.substr(0, firstBlank);
    const double frequency = ParseLenientFloat(frequencyText, separators);
    if (frequency < 0) {
      return stop(number,
                  LinePrefix(number) + std::string(frequencyText) + " is not a valid Frequency");
    }
    // A missing first blank is passed on as npos, because npos + 1 wraps to 0 and would search
    // from the line's start. In "1000 -3.5 12" the blanks are at 4 and 9, so the level is the 4
    // characters from 5 and the phase starts at 10. Two blanks in a row give an empty level text.
    const std::size_t secondBlank =
        firstBlank == std::string_view::npos ? firstBlank : line.find(' ', firstBlank + 1);
    const std::string_view levelText =
        secondBlank == std::string_view::npos
            ? std::string_view()
            : line.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    const auto level = ParseStrictFloat(levelText, separators);
    if (!level)
      return stop(number,
                  LinePrefix(number) + std::string(levelText) + " is not a valid Amplitude");
    // Takes everything to the line's end, including trailing blanks or further columns.
    const std::string_view phaseText = line.substr(secondBlank + 1);
    const auto phase = ParseStrictFloat(phaseText, separators);
    if (!phase)
      return stop(number, LinePrefix(number) + std::string(phaseText) + " is not a valid Phase");
    // Numbers that read but that no correction curve can hold: placed, they
    // would fill the curve around them with values no file may keep.
    const auto outOfRange = [&](std::string what) {
      // Must be set before stop is called, since stop copies the result.
      result.OutOfRange = true;
      return stop(number, LinePrefix(number) + std::move(what));
    };
    // Range checks wait until all three fields have been read, so a malformed level or phase is
    // reported ahead of a frequency out of range. The negated comparison also catches NaN.
    if (!std::isfinite(frequency) || !(frequency > 0))
      return outOfRange("the frequency " + std::string(frequencyText) + " Hz is not above 0 Hz");
    if (!LevelInRange(*level)) {
      return outOfRange("the level " + FormatGeneral(*level, separators) + " dB is outside " +
                        Bound(kLevelLimitDb, separators) + " dB");
    }
    if (!PhaseInRangeDegrees(*phase)) {
      return outOfRange("the phase " + FormatGeneral(*phase, separators) + " degrees is outside " +
                        Bound(kPhaseLimitDegrees, separators) + " degrees");
    }
    // Points keep the file's order; neither ascending nor distinct frequencies are required here.
    result.Points.push_back({number, frequency, *level, *phase});
  }
  // Reached without a Stop even when no data line followed the header, so Points may be empty.
  return result;
}

}  // namespace trimscribe
