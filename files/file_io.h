// Reading and saving whole files. Every failure throws CommandError with the
// operating system's description of it.
#pragma once

#include <span>
#include <string>

#include "files/record_codec.h"

namespace trimscribe {

Bytes ReadWholeFile(const std::string& path);

// Replaces the file at `path` with `bytes` so that it is either the old file
// or the complete new one, never a mix: the bytes go to a temporary file in
// the same folder, which is synced, closed and renamed over the target. A
// symbolic link is written through to its target, and an existing target
// keeps its permission bits. A target the user may not write is refused as
// writing it in place would be. On failure the temporary file is removed.
void SaveWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace trimscribe
