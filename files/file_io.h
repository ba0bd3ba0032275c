// Reading and saving whole files. Every failure throws CommandError whose text
// names the file and gives the operating system's description of the failure
// ("/home/me/a.MCM: No such file or directory").
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "files/record_codec.h"

namespace trimscribe {

// The most a reader takes in. No valid metafile, smooth response or analyzer
// file comes near a mebibyte (the largest holds 654 records, 15696 bytes);
// text files get room for comments and many points.
inline constexpr std::size_t kBinaryFileLimit = std::size_t{1} << 20;
inline constexpr std::size_t kTextFileLimit = std::size_t{16} << 20;

// "PATH: text", the form of every file message.
std::string AboutFile(const std::string& path, const std::string& text);

// The extension of the path's file name in capitals, without its dot ("MCM"
// for "/tmp/a.mcm"); "" for a name without one, also for a name that only
// starts with a dot. What a file is read or written as follows this.
std::string UpperExtension(const std::string& path);

// The file's name without its folder ("a.mcm" for "/tmp/a.mcm"), as messages
// and legends name a file.
std::string FileNameOf(const std::string& path);

// The whole of a regular file of at most `limit` bytes. A folder, device,
// pipe or socket, and a larger file, are refused before any of it is read, so
// neither a FIFO without a writer nor /dev/zero can stall or exhaust the
// program.
Bytes ReadWholeFile(const std::string& path, std::size_t limit);

// Replaces the file at `path` with `bytes` so that it is either the old file
// or the complete new one, never a mix: the bytes go to a temporary file in
// the same folder, which is synced, closed and renamed over the target. A
// symbolic link is written through to its target, and an existing target
// keeps its permission bits. A target the user may not write is refused as
// writing it in place would be, and so is one that is not a regular file (a
// device, pipe, socket or folder, named directly or through a link), which is
// left untouched. On failure the temporary file is removed.
void SaveWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

// Makes a write beyond the process's file-size limit fail with "File too
// large" like any other failed write, instead of ending the process in the
// middle of a save. Called once at start by each program.
void IgnoreFileSizeSignal();

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary file of a save in
// progress before they end the process as they otherwise would.
void RemoveTemporaryFileOnTermination();

}  // namespace trimscribe
