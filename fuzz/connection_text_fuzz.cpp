// Fuzz target for the connection text parser: the first byte picks the
// number separators, the rest is the file. Checks what the parser reports
// against the lines it was given, writes the result back as a canonical file
// that must read the same, and imports the file through the editor.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/command_error.h"
#include "files/connection_text.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/separators.h"
#include "model/grid.h"
#include "model/text.h"
#include "model/units.h"
#include "model/value_range.h"

namespace trimscribe::fuzz {
namespace {

constexpr std::array<Field, 6> kRulerFields = {Field::Edit10, Field::Edit9,  Field::Edit13,
                                               Field::Edit11, Field::Edit12, Field::Edit14};

bool StartsWithin(std::string_view line, char low, char high) {
  return !line.empty() && line.front() >= low && line.front() <= high;
}

// Equal to 15 significant digits, the precision the general format writes.
bool Close(double written, double read) {
  if (written == read)
    return true;
  return std::fabs(written - read) <= 1e-14 * std::fabs(written);
}

void CheckAgainstLines(const ConnectionText& parsed, const std::vector<std::string_view>& lines,
                       const NumberSeparators& separators) {
  for (const std::string_view line : lines) {
    FUZZ_CHECK(line.find_first_of("\r\n\x1A") == std::string_view::npos);
  }
  if (parsed.Rate) {
    FUZZ_CHECK(*parsed.Rate == 24000 || *parsed.Rate == 44100 || *parsed.Rate == 48000);
  } else {
    FUZZ_CHECK(parsed.Stop.has_value());
    FUZZ_CHECK(parsed.RulerTexts.empty() && parsed.Points.empty());
  }
  FUZZ_CHECK(parsed.RulerTexts.size() <= 6);
  if (parsed.RulerTexts.size() < 6) {
    FUZZ_CHECK(parsed.Points.empty());
    FUZZ_CHECK(parsed.Stop.has_value());
  }
  for (std::size_t i = 0; i < parsed.RulerTexts.size(); ++i) {
    const std::string& text = parsed.RulerTexts[i];
    const bool mayBeNegative = i == 3 || i == 4;
    FUZZ_CHECK(StartsWithin(text, '0', '9') || (mayBeNegative && text.front() == '-'));
    FUZZ_CHECK(std::find(lines.begin(), lines.end(), text) != lines.end());
  }
  int previous = 0;
  for (const ConnectionLine& point : parsed.Points) {
    FUZZ_CHECK(point.Line > previous && point.Line <= static_cast<int>(lines.size()));
    previous = point.Line;
    const std::string_view line = lines[static_cast<std::size_t>(point.Line - 1)];
    FUZZ_CHECK(StartsWithin(line, '1', '9'));
    FUZZ_CHECK(std::isfinite(point.Frequency) && point.Frequency >= 0);
    FUZZ_CHECK(std::isfinite(point.Level) && std::isfinite(point.Phase));
    FUZZ_CHECK(point.Frequency > 0 && LevelInRange(point.Level));
    FUZZ_CHECK(PhaseInRangeDegrees(point.Phase));
    const std::string_view frequencyText = line.substr(0, line.find(' '));
    FUZZ_CHECK(ParseLenientFloat(frequencyText, separators) == point.Frequency);
  }
  if (parsed.Stop) {
    FUZZ_CHECK(parsed.Stop->Line.has_value());
    FUZZ_CHECK(parsed.Stop->Line >= 1);
    FUZZ_CHECK(parsed.Stop->Line > previous);
  }
}

// The result written as the editor's own layout, with the numbers in the
// general format: reading it must give the same rate, ruler texts and points.
void CheckCanonicalText(const ConnectionText& parsed, const NumberSeparators& separators) {
  if (!parsed.Rate || parsed.RulerTexts.size() != 6)
    return;
  const std::array<const char*, 6> keywords = {"FQ Low", "FQ High", "MM FQ",
                                               "DBMax",  "DBMIN",   "MM DB"};
  std::string text = std::to_string(*parsed.Rate) + "\r\n";
  for (std::size_t i = 0; i < 6; ++i)
    text += std::string(keywords[i]) + "\r\n" + parsed.RulerTexts[i] + "\r\n";
  text += "Values: Frequency Amplitude Phase\r\n";
  std::vector<ConnectionLine> written;
  for (const ConnectionLine& point : parsed.Points) {
    const std::string frequency = FormatGeneral(point.Frequency, separators);
    // A frequency written with a leading 0 is a line the reader skips.
    if (!StartsWithin(frequency, '1', '9'))
      continue;
    text += frequency + " " + FormatGeneral(point.Level, separators) + " " +
            FormatGeneral(point.Phase, separators) + "\r\n";
    written.push_back(point);
  }
  const ConnectionText again = ParseConnectionText(text, separators);
  FUZZ_CHECK(!again.Stop.has_value());
  FUZZ_CHECK(again.Rate == parsed.Rate);
  FUZZ_CHECK(again.RulerTexts == parsed.RulerTexts);
  FUZZ_CHECK(again.Points.size() == written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    FUZZ_CHECK(Close(written[i].Frequency, again.Points[i].Frequency));
    FUZZ_CHECK(Close(written[i].Level, again.Points[i].Level));
    FUZZ_CHECK(Close(written[i].Phase, again.Points[i].Phase));
  }
}

void CheckImport(std::string_view text, const ConnectionText& parsed,
                 const NumberSeparators& separators) {
  testing::EditorFixture f(separators);
  const MemoryFile file(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  f.host.files.push_back(file.Path());
  f.editor.ImportText();

  const EditorState& state = f.state();
  const ConnectionList& list = state.Connections;
  if (parsed.OutOfRange) {
    // A value beyond a curve's bounds refuses the whole file, naming it.
    FUZZ_CHECK(parsed.Stop.has_value());
    FUZZ_CHECK(f.host.messages.size() == 1);
    FUZZ_CHECK(f.host.messages[0].starts_with(file.Path() + ": " + parsed.Stop->Message));
    FUZZ_CHECK(state.SampleRate == 48000);
    FUZZ_CHECK(state.Connections.Count == 2);
    for (const Field field : kRulerFields)
      FUZZ_CHECK(f.host[field] == "0");
    return;
  }
  FUZZ_CHECK(state.SampleRate == parsed.Rate.value_or(48000));
  if (parsed.Stop)
    FUZZ_CHECK(std::find(f.host.messages.begin(), f.host.messages.end(), parsed.Stop->Message) !=
               f.host.messages.end());
  for (std::size_t i = 0; i < kRulerFields.size(); ++i) {
    const std::string expected = i < parsed.RulerTexts.size() ? parsed.RulerTexts[i] : "0";
    FUZZ_CHECK(f.host[kRulerFields[i]] == expected);
  }
  // The import only adds to the list; the end points stay.
  FUZZ_CHECK(list.Count >= 2 && list.Count <= kMaxConnections);
  FUZZ_CHECK(list.Current >= 1 && list.Current <= list.Count);
  for (int index = 2; index <= list.Count; ++index)
    FUZZ_CHECK(list[index - 1].Frequency <= list[index].Frequency);
  FUZZ_CHECK(EndMarker(*state.Graph, state.SampleRate) < kGraphSlots);
  // The text cannot spell NaN, so nothing stored may be NaN.
  for (int index = 1; index <= list.Count; ++index)
    FUZZ_CHECK(!HasNaN(list[index]));
  for (const GraphPoint& point : state.Graph->Slots)
    FUZZ_CHECK(!HasNaN(point));
  if (!parsed.Points.empty() && list.Count < kMaxConnections)
    FUZZ_CHECK(std::fabs(list[list.Current].Frequency - parsed.Points.back().Frequency) < 1.0);
  PaintOnce(f.editor);
}

}  // namespace
}  // namespace trimscribe::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trimscribe;
  using namespace trimscribe::fuzz;
  if (size == 0)
    return 0;
  const NumberSeparators& separators = SeparatorsFor(data[0]);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  const ConnectionText parsed = ParseConnectionText(text, separators);
  CheckAgainstLines(parsed, SplitTextLines(text), separators);
  CheckCanonicalText(parsed, separators);
  CheckImport(text, parsed, separators);
  return 0;
}
