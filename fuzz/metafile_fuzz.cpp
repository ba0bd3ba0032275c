// Fuzz target for the metafile and smooth response reader: the rate step, the
// content step at each rate the window may have in force, a write-back that
// must read the same, and Load through the editor with its invariants on the
// state it leaves.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "files/command_error.h"
#include "files/file_io.h"
#include "files/metafile.h"
#include "fuzz/fuzz_support.h"
#include "model/grid.h"
#include "model/units.h"
#include "model/value_range.h"
#include "tests/support/model_fixture.h"

namespace trimscribe::fuzz {
namespace {

constexpr std::array<std::int32_t, 3> kRates = {24000, 44100, 48000};

// The input's whole records, decoded once.
class Records {
 public:
  explicit Records(std::span<const std::uint8_t> input) : bytes(input) {
    for (std::size_t offset = 0; offset + kRecordSize <= input.size(); offset += kRecordSize)
      decoded_.push_back(DecodeRecord(input, offset));
  }

  std::size_t Count() const { return decoded_.size(); }
  const GraphPoint& operator[](std::size_t record) const { return decoded_.at(record); }

  const std::span<const std::uint8_t> bytes;

 private:
  std::vector<GraphPoint> decoded_;
};

bool IsEndOfFile(const CommandError& error) {
  return std::string(error.what()) == kEndOfFileText;
}

// What the reader gives for the bytes at a rate: content, a refusal, or the
// end-of-file failure (nothing).
using ParseResult = std::variant<MetafileContent, Refusal, std::monostate>;

ParseResult Parse(std::span<const std::uint8_t> bytes, std::int32_t rate) {
  try {
    auto parsed = ParseMetafile(bytes, rate);
    if (auto* content = std::get_if<MetafileContent>(&parsed))
      return std::move(*content);
    return std::get<Refusal>(parsed);
  } catch (const CommandError& error) {
    FUZZ_CHECK(IsEndOfFile(error));
    return std::monostate{};
  }
}

// Whether a record holds a value the editor could not compute with, or one
// outside a curve's bounds, as a graph point (magnitude divided by the
// reference, frequency above the record before), a ruler record or a
// connection point.
bool HoldsUnusableValue(const GraphPoint& p, double reference, const GraphPoint& before) {
  const double magnitude = p.Magnitude / reference;
  return !std::isfinite(p.Frequency) || !std::isfinite(p.Magnitude) || !std::isfinite(p.Phase) ||
         !std::isfinite(magnitude) || !(magnitude > 0) || !(p.Magnitude > 0) ||
         !(p.Frequency > 0) || !PhaseInRange(p.Phase) ||
         !LevelInRange(DbFromMagnitude(magnitude)) || !LevelInRange(DbFromMagnitude(p.Magnitude)) ||
         !(p.Frequency > before.Frequency);
}

void CheckRefusal(const Refusal& refusal, const Records& records) {
  FUZZ_CHECK(records.Count() >= 2);
  const GraphPoint layout = records[1];
  constexpr std::string_view kValueRefusal = "Invalid File (record ";
  if (refusal.Message.starts_with(kValueRefusal)) {
    // The record it names holds a value that would become NaN or infinity.
    const std::size_t record = std::stoul(refusal.Message.substr(kValueRefusal.size()));
    FUZZ_CHECK(layout.Frequency < 0 && layout.Magnitude > 0 && std::isfinite(layout.Magnitude));
    FUZZ_CHECK(record >= 2 && record < records.Count());
    FUZZ_CHECK(HoldsUnusableValue(records[record], layout.Magnitude, records[record - 1]));
  } else if (!(layout.Frequency < 0)) {
    FUZZ_CHECK(refusal.Message == kOldLayoutText);
  } else if (!(layout.Magnitude > 0)) {
    FUZZ_CHECK(refusal.Message == kBadReferenceText);
  } else if (std::isinf(layout.Magnitude)) {
    FUZZ_CHECK(refusal.Message == kInfiniteReferenceText);
  } else {
    // Only a graph without an end marker in 330 records is left.
    FUZZ_CHECK(refusal.Message == kOldLayoutText);
    FUZZ_CHECK(records.Count() >= 2 + static_cast<std::size_t>(kGraphSlots));
  }
}

void CheckContent(const MetafileContent& content, const Records& records, std::int32_t rate) {
  const double half = rate / 2.0;
  const std::size_t graphSize = content.Graph.size();
  FUZZ_CHECK(graphSize >= 1 && graphSize <= static_cast<std::size_t>(kGraphSlots));
  FUZZ_CHECK(records.Count() >= graphSize + 2);
  const double reference = records[1].Magnitude;
  FUZZ_CHECK(records[1].Frequency < 0 && reference > 0 && std::isfinite(reference));
  for (std::size_t slot = 0; slot < graphSize; ++slot) {
    const GraphPoint raw = records[2 + slot];
    const GraphPoint& read = content.Graph[slot];
    FUZZ_CHECK(SameDouble(read.Frequency, raw.Frequency));
    FUZZ_CHECK(SameDouble(read.Phase, raw.Phase));
    FUZZ_CHECK(SameDouble(read.Magnitude, raw.Magnitude / reference));
    // Nothing the editor cannot compute with is taken in.
    FUZZ_CHECK(std::isfinite(read.Frequency) && std::isfinite(read.Magnitude) &&
               std::isfinite(read.Phase));
    // The end marker is the last slot read and the only one at or above half.
    FUZZ_CHECK((read.Frequency >= half) == (slot + 1 == graphSize));
  }

  const std::size_t tailStart = (graphSize + 2) * kRecordSize;
  FUZZ_CHECK(content.Tail.has_value() == (records.bytes.size() != tailStart));
  if (!content.Tail)
    return;
  const MetafileTail& tail = *content.Tail;
  const GraphPoint first = records[graphSize + 2];
  const GraphPoint second = records[graphSize + 3];
  const RulerValues expected = {first.Frequency,  first.Magnitude,  first.Phase,
                                second.Frequency, second.Magnitude, second.Phase};
  for (std::size_t i = 0; i < expected.size(); ++i)
    FUZZ_CHECK(SameDouble(tail.Ruler[i], expected[i]));
  const std::size_t available = records.Count() - (graphSize + 4);
  FUZZ_CHECK(tail.Connections.size() <= static_cast<std::size_t>(kMaxConnections));
  FUZZ_CHECK(tail.Connections.size() ==
             std::min(available, static_cast<std::size_t>(kMaxConnections)));
  // A partial record at the end is an error unless the list was full first.
  if (tail.Connections.size() < static_cast<std::size_t>(kMaxConnections))
    FUZZ_CHECK(records.bytes.size() % kRecordSize == 0);
  for (std::size_t i = 0; i < tail.Connections.size(); ++i) {
    FUZZ_CHECK(SamePoint(tail.Connections[i], records[graphSize + 4 + i]));
    FUZZ_CHECK(!HoldsUnusableValue(tail.Connections[i], 1.0, {-INFINITY, 0, 0}));
  }
  for (const double value : tail.Ruler)
    FUZZ_CHECK(std::isfinite(value));
}

// Writes the content back the way Save as would and reads it again.
void CheckWriteBack(const MetafileContent& content, std::int32_t rate) {
  testing::ModelFixture m(rate);
  CorrectionGraph& graph = *m.state.Graph;
  for (std::size_t slot = 0; slot < content.Graph.size(); ++slot)
    graph[static_cast<int>(slot)] = content.Graph[slot];
  RulerValues ruler{};
  if (content.Tail) {
    ruler = content.Tail->Ruler;
    ConnectionList& list = m.state.Connections;
    list.Count = static_cast<std::int32_t>(content.Tail->Connections.size());
    for (int index = 1; index <= list.Count; ++index)
      list[index] = content.Tail->Connections[static_cast<std::size_t>(index - 1)];
    list.Current = list.Count > 0 ? 1 : 0;
  }
  const Bytes written = BuildMetafile(m.state, ruler);
  const auto writtenRate = ReadMetafileRate(written);
  FUZZ_CHECK(std::holds_alternative<std::int32_t>(writtenRate));
  FUZZ_CHECK(std::get<std::int32_t>(writtenRate) == rate);
  const ParseResult again = Parse(written, rate);
  const auto* reread = std::get_if<MetafileContent>(&again);
  FUZZ_CHECK(reread != nullptr);
  FUZZ_CHECK(reread->Graph.size() == content.Graph.size());
  for (std::size_t slot = 0; slot < content.Graph.size(); ++slot)
    FUZZ_CHECK(SamePoint(reread->Graph[slot], content.Graph[slot]));
  FUZZ_CHECK(reread->Tail.has_value());
  for (std::size_t i = 0; i < ruler.size(); ++i)
    FUZZ_CHECK(SameDouble(reread->Tail->Ruler[i], ruler[i]));
  const ConnectionList& list = m.state.Connections;
  FUZZ_CHECK(reread->Tail->Connections.size() == static_cast<std::size_t>(list.Count));
  for (int index = 1; index <= list.Count; ++index)
    FUZZ_CHECK(
        SamePoint(reread->Tail->Connections[static_cast<std::size_t>(index - 1)], list[index]));
}

std::vector<GraphPoint> Slots(const CorrectionGraph& graph) {
  return {graph.Slots.begin(), graph.Slots.end()};
}

// Invariants that hold after any Load, whatever the file.
void CheckEditorState(const EditorState& state) {
  const ConnectionList& list = state.Connections;
  FUZZ_CHECK(list.Count >= 0 && list.Count <= kMaxConnections);
  FUZZ_CHECK(list.Current >= 1 && list.Current <= std::max(list.Count, 1));
  FUZZ_CHECK(EndMarker(*state.Graph, state.SampleRate) < kGraphSlots);
  FUZZ_CHECK(state.Cursor >= 0 && state.Cursor < kGraphSlots);
}

// Load through the editor. With `declineRate` the work is unsaved and the
// rate question is answered No, so the file is read at 48000 whatever it says.
void CheckLoad(const Records& records, bool declineRate) {
  const std::span<const std::uint8_t> bytes = records.bytes;
  testing::EditorFixture f;
  const MemoryFile file(bytes);
  f.host.files.push_back(file.Path());
  if (declineRate) {
    f.state().Dirty = true;
    f.host.answers = {true, false};
  }
  const std::vector<GraphPoint> before = Slots(f.graph());
  const ConnectionList listBefore = f.state().Connections;

  bool failed = false;
  try {
    f.editor.Load();
  } catch (const CommandError& error) {
    // The editor names the file in the text.
    FUZZ_CHECK(std::string(error.what()) == AboutFile(file.Path(), kEndOfFileText));
    failed = true;
  }
  CheckEditorState(f.state());
  FUZZ_CHECK(f.state().FileName == file.Path());

  std::variant<std::int32_t, Refusal> rate = Refusal{""};
  if (records.Count() >= 1)
    rate = ReadMetafileRate(bytes);
  if (records.Count() == 0 || std::holds_alternative<Refusal>(rate)) {
    // Refused or unreadable before anything was changed.
    FUZZ_CHECK(Slots(f.graph()) == before);
    FUZZ_CHECK(f.state().Connections.Count == listBefore.Count);
    FUZZ_CHECK(f.state().SampleRate == 48000);
    FUZZ_CHECK(f.state().Dirty == declineRate);
    return;
  }
  const std::int32_t inForce = declineRate ? 48000 : std::get<std::int32_t>(rate);
  FUZZ_CHECK(f.state().SampleRate == inForce);
  const testing::ModelFixture fresh(inForce);
  const std::vector<GraphPoint> freshGraph = Slots(*fresh.state.Graph);
  const ParseResult outcome = Parse(bytes, inForce);
  const auto* content = std::get_if<MetafileContent>(&outcome);
  if (content == nullptr) {
    // A refusal or a file too short: the graph and list are those of the
    // rate command, nothing of the file.
    FUZZ_CHECK(failed == std::holds_alternative<std::monostate>(outcome));
    FUZZ_CHECK(Slots(f.graph()) == freshGraph);
    FUZZ_CHECK(f.state().Connections.Count == fresh.state.Connections.Count);
    return;
  }
  FUZZ_CHECK(!failed);
  FUZZ_CHECK(!f.state().Dirty);
  const std::vector<GraphPoint> after = Slots(f.graph());
  for (std::size_t slot = 0; slot < after.size(); ++slot) {
    const GraphPoint& expected =
        slot < content->Graph.size() ? content->Graph[slot] : freshGraph[slot];
    FUZZ_CHECK(SamePoint(after[slot], expected));
  }
  const ConnectionList& list = f.state().Connections;
  if (content->Tail) {
    FUZZ_CHECK(list.Count == static_cast<std::int32_t>(content->Tail->Connections.size()));
    for (int index = 1; index <= list.Count; ++index)
      FUZZ_CHECK(
          SamePoint(list[index], content->Tail->Connections[static_cast<std::size_t>(index - 1)]));
    const std::array<Field, 6> fields = {Field::Edit10, Field::Edit9,  Field::Edit13,
                                         Field::Edit11, Field::Edit12, Field::Edit14};
    for (std::size_t i = 0; i < fields.size(); ++i)
      FUZZ_CHECK(f.host[fields[i]] == FormatGrouped(content->Tail->Ruler[i], 5, 0));
  } else {
    FUZZ_CHECK(list.Count == fresh.state.Connections.Count);
  }
  PaintOnce(f.editor);
}

}  // namespace
}  // namespace trimscribe::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trimscribe;
  using namespace trimscribe::fuzz;
  const std::span<const std::uint8_t> bytes(data, size);
  const Records records(bytes);

  try {
    const auto rate = ReadMetafileRate(bytes);
    if (const auto* refusal = std::get_if<Refusal>(&rate)) {
      // A text is refused as text whatever its length; anything else needs
      // the rate record to be refused for its rate.
      if (refusal->Message.find(", not a metafile;") == std::string::npos) {
        FUZZ_CHECK(records.Count() >= 1);
        FUZZ_CHECK(refusal->Message.ends_with(" is not a valid samplerate"));
      }
    } else {
      FUZZ_CHECK(records.Count() >= 1);
      const std::int32_t r = std::get<std::int32_t>(rate);
      FUZZ_CHECK(r == 24000 || r == 44100 || r == 48000);
      FUZZ_CHECK(std::fabs(std::nearbyint(records[0].Magnitude)) == r);
    }
  } catch (const CommandError& error) {
    FUZZ_CHECK(IsEndOfFile(error) && records.Count() == 0);
  }

  for (const std::int32_t rate : kRates) {
    const ParseResult outcome = Parse(bytes, rate);
    if (const auto* refusal = std::get_if<Refusal>(&outcome)) {
      CheckRefusal(*refusal, records);
    } else if (const auto* content = std::get_if<MetafileContent>(&outcome)) {
      CheckContent(*content, records, rate);
      CheckWriteBack(*content, rate);
    }
  }

  CheckLoad(records, false);
  if (records.Count() >= 1) {
    const auto rate = ReadMetafileRate(bytes);
    if (const auto* r = std::get_if<std::int32_t>(&rate); r != nullptr && *r != 48000)
      CheckLoad(records, true);
  }
  return 0;
}

#ifdef TRIMSCRIBE_LIBFUZZER
// Under libFuzzer, half the mutations work on whole records: a field set to a
// value the reader has to decide on (a rate, half a rate, the layout mark,
// 0, infinities, NaN), a record copied over another, inserted or removed.
// Byte mutations alone rarely line such values up with a field.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
  using trimscribe::kRecordSize;
  std::minstd_rand random(seed);
  const std::size_t records = size / kRecordSize;
  if (random() % 2 == 0 || records < 2)
    return LLVMFuzzerMutate(data, size, maxSize);
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  static const double kValues[] = {0.0,
                                   -0.0,
                                   1.0,
                                   2.0,
                                   0.5,
                                   -1.0,
                                   -10.0,
                                   12000.0,
                                   22050.0,
                                   24000.0,
                                   44100.0,
                                   48000.0,
                                   -48000.0,
                                   47999.6,
                                   23999.999999999996,
                                   1e-300,
                                   1e300,
                                   std::numeric_limits<double>::max(),
                                   std::numeric_limits<double>::denorm_min(),
                                   kInfinity,
                                   -kInfinity,
                                   std::numeric_limits<double>::quiet_NaN()};
  const std::size_t target = random() % records;
  const std::size_t source = random() % records;
  switch (random() % 4) {
    case 0: {
      const double value = kValues[random() % std::size(kValues)];
      std::memcpy(data + target * kRecordSize + 8 * (random() % 3), &value, sizeof value);
      return size;
    }
    case 1:
      std::memmove(data + target * kRecordSize, data + source * kRecordSize, kRecordSize);
      return size;
    case 2:
      if (size + kRecordSize > maxSize)
        return LLVMFuzzerMutate(data, size, maxSize);
      std::memmove(data + (target + 1) * kRecordSize, data + target * kRecordSize,
                   size - target * kRecordSize);
      return size + kRecordSize;
    default:
      std::memmove(data + target * kRecordSize, data + (target + 1) * kRecordSize,
                   size - (target + 1) * kRecordSize);
      return size - kRecordSize;
  }
}
#endif
