// Reading a regular file within a bound. The file is opened first, without
// blocking (a FIFO without a writer cannot hang the open) and without
// becoming the controlling terminal, and then checked through the open
// descriptor, so the file checked is the file read, even when its name is
// swapped for a device or a pipe in between.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace trimscribe {

enum class FileReadStatus {
  Read,         // Bytes holds the file, or its start (OverLimit::TakeStart)
  SystemError,  // open, fstat, read or close failed: Error is errno
  Folder,
  NotRegular,  // a device, pipe or socket
  TooLarge,    // more than the limit (OverLimit::Refuse)
};

struct RegularFileRead {
  FileReadStatus Status = FileReadStatus::Read;
  int Error = 0;
  std::vector<std::uint8_t> Bytes;
};

// What a file longer than the limit gives: a refusal before any of it is read
// (also for a file that grows past the limit while it is read), or its first
// `limit` bytes.
enum class OverLimit { Refuse, TakeStart };

RegularFileRead ReadRegularFile(const std::string& path, std::size_t limit, OverLimit overLimit);

}  // namespace trimscribe
