#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/file_descriptor.h"

namespace trimscribe {

namespace {

RegularFileRead Failed(FileReadStatus status, int error = 0) {
  return {status, error, {}};
}

}  // namespace

RegularFileRead ReadRegularFile(const std::string& path, std::size_t limit, OverLimit overLimit) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat info {};
  if (file.get() < 0) {
    // A socket cannot be opened at all, nor a device the user may not read:
    // those are named for what they are rather than for the failed open.
    const int error = errno;
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
      return Failed(FileReadStatus::NotRegular);
    return Failed(FileReadStatus::SystemError, error);
  }
  if (::fstat(file.get(), &info) != 0)
    return Failed(FileReadStatus::SystemError, errno);
  if (S_ISDIR(info.st_mode))
    return Failed(FileReadStatus::Folder);
  if (!S_ISREG(info.st_mode))
    return Failed(FileReadStatus::NotRegular);
  const bool refuse = overLimit == OverLimit::Refuse;
  if (refuse && static_cast<std::uintmax_t>(info.st_size) > limit)
    return Failed(FileReadStatus::TooLarge);

  // Refusing, one byte past the limit is asked for, so that a file that grew
  // meanwhile is noticed.
  const std::size_t wanted = refuse ? limit + 1 : limit;
  RegularFileRead read;
  std::uint8_t buffer[65536];
  while (read.Bytes.size() < wanted) {
    const std::size_t room = wanted - read.Bytes.size();
    const ssize_t count = ::read(file.get(), buffer, std::min(sizeof buffer, room));
    if (count < 0) {
      if (errno == EINTR)
        continue;
      return Failed(FileReadStatus::SystemError, errno);
    }
    if (count == 0)
      break;
    read.Bytes.insert(read.Bytes.end(), buffer, buffer + count);
  }
  if (refuse && read.Bytes.size() > limit)
    return Failed(FileReadStatus::TooLarge);
  if (!file.Close())
    return Failed(FileReadStatus::SystemError, errno);
  return read;
}

}  // namespace trimscribe
