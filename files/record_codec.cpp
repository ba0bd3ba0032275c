// Record encoding through the bit pattern of each double.
#include "files/record_codec.h"

#include <bit>
#include <cassert>
#include <limits>

namespace trimscribe {

static_assert(std::numeric_limits<double>::is_iec559, "records hold IEEE 754 doubles");

namespace {

void AppendDouble(Bytes& out, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i)
    out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

double DecodeDouble(std::span<const std::uint8_t> bytes, std::size_t offset) {
  std::uint64_t bits = 0;
  // Each byte is widened before the shift, because shifts of up to 56 bits do not fit an int.
  for (int i = 0; i < 8; ++i)
    bits |= static_cast<std::uint64_t>(bytes[offset + static_cast<std::size_t>(i)]) << (8 * i);
  return std::bit_cast<double>(bits);
}

}  // namespace

void AppendRecord(Bytes& out, const GraphPoint& record) {
  AppendDouble(out, record.Frequency);
  AppendDouble(out, record.Magnitude);
  AppendDouble(out, record.Phase);
}

// The caller must make sure that 24 bytes remain at the offset; the assert is gone in builds with
// NDEBUG.
GraphPoint DecodeRecord(std::span<const std::uint8_t> bytes, std::size_t offset) {
  assert(offset + kRecordSize <= bytes.size());
  return {DecodeDouble(bytes, offset), DecodeDouble(bytes, offset + 8),
          DecodeDouble(bytes, offset + 16)};
}

}  // namespace trimscribe
