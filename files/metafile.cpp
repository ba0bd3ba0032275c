// Metafile writer and two-step reader.
#include "files/metafile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "files/command_error.h"
#include "files/curve_check.h"
#include "files/not_text.h"
#include "model/grid.h"
#include "model/text.h"

namespace trimscribe {

namespace {

// Reads records in order and fails with the end-of-file text when fewer than
// 24 bytes are left, as a record read from the file would.
class RecordReader {
 public:
  RecordReader(std::span<const std::uint8_t> bytes, std::size_t record)
      : bytes_(bytes), offset_(record * kRecordSize) {}

  bool AtEnd() const { return offset_ >= bytes_.size(); }

  GraphPoint Next() {
    if (bytes_.size() - std::min(offset_, bytes_.size()) < kRecordSize)
      throw CommandError(kEndOfFileText);
    const GraphPoint record = DecodeRecord(bytes_, offset_);
    offset_ += kRecordSize;
    return record;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t offset_;
};

// The rounded rate in decimal digits, also for values no integer type holds.
// A text given where a metafile belongs: the command that reads it instead.
// A connection text's first line that starts with a digit is its sample rate
// alone.
std::optional<std::string> TextInstead(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::string_view head = text.substr(0, 512);
  if (head.empty() || std::any_of(head.begin(), head.end(), IsStrayControl) ||
      NotTextReason(text) || WideEncoding(text))
    return std::nullopt;
  for (std::string_view line : SplitTextLines(text)) {
    if (line.empty() || line[0] < '1' || line[0] > '9')
      continue;
    if (line.find_first_not_of("0123456789") == std::string_view::npos) {
      return "The file is a text of connection points, not a metafile; import it with Import "
             "Connections from *.txt (trimscribe-cli import-text).";
    }
    break;
  }
  return "The file is text, not a metafile; a calibration or measurement text is read by "
         "Import Calibration File (trimscribe-cli import-cal).";
}

std::string RateText(double rate) {
  if (std::isfinite(rate) && rate < 1e18)
    return std::to_string(static_cast<long long>(rate));
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.0f", rate);
  return buffer;
}

std::string Shortest(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Why a record cannot be taken into the graph or the list, or nothing. A
// value the editor cannot compute with would end up as NaN or infinity in
// the curve and in every file written from it; one outside a curve's bounds
// would be written into files the analyzer applies.
std::optional<std::string> RecordFault(const GraphPoint& point, bool isEndMarker) {
  const std::pair<const char*, double> fields[] = {
      {"frequency", point.Frequency}, {"magnitude", point.Magnitude}, {"phase", point.Phase}};
  for (const auto& [name, value] : fields) {
    if (!std::isfinite(value))
      return std::string("the ") + name + " " + Shortest(value) + " is not a finite number";
  }
  // The end marker of a new graph has magnitude 0; it is never drawn or
  // interpolated from.
  if (!isEndMarker && !(point.Magnitude > 0))
    return "the magnitude " + Shortest(point.Magnitude) + " is not above 0";
  const GraphPoint one[] = {point};
  if (const auto fault = FirstFault(one, isEndMarker))
    return FaultText(point, fault->Fault);
  return std::nullopt;
}

Refusal RecordRefusal(std::size_t record, const std::string& what, const std::string& fault) {
  return Refusal{"Invalid File (record " + std::to_string(record) + ", " + what + ": " + fault +
                 ")"};
}

int LastGraphSlot(const EditorState& state) {
  return std::min(EndMarker(*state.Graph, state.SampleRate), kGraphSlots - 1);
}

}  // namespace

Bytes BuildMetafile(const EditorState& state, const RulerValues& ruler) {
  const CorrectionGraph& graph = *state.Graph;
  const ConnectionList& list = state.Connections;
  const int last = LastGraphSlot(state);
  const int count = std::clamp(list.Count, 0, kMaxConnections);
  // A file the reader would refuse is never written.
  RequireWritableCurve(std::span(graph.Slots.data(), static_cast<std::size_t>(last + 1)),
                       last == EndMarker(graph, state.SampleRate));
  RequireWritableConnections(std::span(list.Points.data(), static_cast<std::size_t>(count)));
  Bytes bytes;
  bytes.reserve(kRecordSize * static_cast<std::size_t>(last + 5 + count));
  AppendRecord(bytes, {graph[0].Frequency, static_cast<double>(state.SampleRate), 2.0});
  AppendRecord(bytes, {-10.0, 1.0, 0.0});
  for (int slot = 0; slot <= last; ++slot)
    AppendRecord(bytes, graph[slot]);
  AppendRecord(bytes, {ruler[0], ruler[1], ruler[2]});
  AppendRecord(bytes, {ruler[3], ruler[4], ruler[5]});
  for (int index = 1; index <= count; ++index)
    AppendRecord(bytes, list[index]);
  return bytes;
}

std::variant<std::int32_t, Refusal> ReadMetafileRate(std::span<const std::uint8_t> bytes) {
  if (auto text = TextInstead(bytes))
    return Refusal{*text};
  RecordReader reader(bytes, 0);
  const double rate = std::fabs(std::nearbyint(reader.Next().Magnitude));
  if (IsSampleRate(rate))
    return static_cast<std::int32_t>(rate);
  return Refusal{RateText(rate) + " is not a valid samplerate"};
}

std::variant<MetafileContent, Refusal> ParseMetafile(std::span<const std::uint8_t> bytes,
                                                     std::int32_t sampleRate) {
  RecordReader reader(bytes, 1);
  const GraphPoint layout = reader.Next();
  // NaN fails both tests too: the mark must be negative, the reference above 0.
  if (!(layout.Frequency < 0))
    return Refusal{kOldLayoutText};
  const double reference = layout.Magnitude;
  if (!(reference > 0))
    return Refusal{kBadReferenceText};
  // Dividing by infinity would turn an infinite magnitude into NaN.
  if (std::isinf(reference))
    return Refusal{kInfiniteReferenceText};

  // The graph ends at the first record at or above half the rate, tested the
  // way every scan of the graph finds its end marker, so the marker read here
  // is the one the rest of the editor finds.
  const double half = HalfRate(sampleRate);
  MetafileContent content;
  for (;;) {
    if (static_cast<int>(content.Graph.size()) == kGraphSlots)
      return Refusal{kOldLayoutText};
    GraphPoint point = reader.Next();
    point.Magnitude /= reference;
    const std::size_t slot = content.Graph.size();
    auto fault = RecordFault(point, point.Frequency >= half);
    if (!fault && !content.Graph.empty() && !(point.Frequency > content.Graph.back().Frequency))
      fault = FaultText(point, ValueFault::Order);
    if (fault)
      return RecordRefusal(slot + 2, "graph point " + std::to_string(slot), *fault);
    content.Graph.push_back(point);
    if (point.Frequency >= half)
      break;
  }
  if (reader.AtEnd())
    return content;

  MetafileTail tail;
  const GraphPoint first = reader.Next();
  const GraphPoint second = reader.Next();
  tail.Ruler = {first.Frequency,  first.Magnitude,  first.Phase,
                second.Frequency, second.Magnitude, second.Phase};
  const std::size_t rulerRecord = content.Graph.size() + 2;
  for (std::size_t i = 0; i < tail.Ruler.size(); ++i) {
    if (!std::isfinite(tail.Ruler[i])) {
      return RecordRefusal(rulerRecord + i / 3, "ruler value " + std::to_string(i + 1),
                           Shortest(tail.Ruler[i]) + " is not a finite number");
    }
  }
  while (!reader.AtEnd() && static_cast<int>(tail.Connections.size()) < kMaxConnections) {
    const GraphPoint point = reader.Next();
    const std::size_t index = tail.Connections.size() + 1;
    if (const auto fault = RecordFault(point, false)) {
      return RecordRefusal(rulerRecord + 1 + index, "connection point " + std::to_string(index),
                           *fault);
    }
    tail.Connections.push_back(point);
  }
  content.Tail = std::move(tail);
  return content;
}

}  // namespace trimscribe
