// The 24-byte record every binary file of the editor is made of: three
// little-endian IEEE 754 doubles (frequency, magnitude or level, phase),
// encoded byte by byte so the host's own layout never matters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "model/editor_state.h"

namespace trimscribe {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kRecordSize = 24;

// Appends one record to the end of `out`.
void AppendRecord(Bytes& out, const GraphPoint& record);

// The record that begins at `offset`; the caller makes sure that 24 bytes
// are there.
GraphPoint DecodeRecord(std::span<const std::uint8_t> bytes, std::size_t offset);

// The bytes of a file read as single-byte text.
inline std::string_view AsText(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace trimscribe
