// Whole-file reads and replace-by-rename saves on POSIX calls, so that every
// step's failure is seen and reported with errno's text.
#include "files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/command_error.h"

namespace trimscribe {

namespace {

// The system's own text, e.g. "No such file or directory".
[[noreturn]] void ThrowSystemError(int error) {
  throw CommandError(std::strerror(error));
}

// Closes on every path that does not close explicitly.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now; errno describes a failure.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path finally names, following symbolic links; the path itself
// when it names nothing yet.
std::string ResolveLinks(std::string path) {
  // As many links as the system itself follows before giving up.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT)
        return path;
      ThrowSystemError(errno);
    }
    if (!S_ISLNK(info.st_mode))
      return path;
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0) + 256, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0)
      ThrowSystemError(errno);
    target.resize(static_cast<std::size_t>(length));
    path = target.starts_with('/') ? target : FolderOf(path) + "/" + target;
  }
  ThrowSystemError(ELOOP);
}

void WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR)
        continue;
      ThrowSystemError(errno);
    }
    if (written == 0)
      ThrowSystemError(EIO);
    // A short count is retried: the next call then reports why it stopped.
    done += static_cast<std::size_t>(written);
  }
}

}  // namespace

Bytes ReadWholeFile(const std::string& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0)
    ThrowSystemError(errno);
  Bytes bytes;
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR)
        continue;
      ThrowSystemError(errno);
    }
    if (count == 0)
      break;
    bytes.insert(bytes.end(), buffer, buffer + count);
  }
  if (!file.Close())
    ThrowSystemError(errno);
  return bytes;
}

void SaveWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::string target = ResolveLinks(path);
  struct stat info {};
  const bool exists = ::stat(target.c_str(), &info) == 0;
  if (!exists && errno != ENOENT)
    ThrowSystemError(errno);
  if (exists && ::access(target.c_str(), W_OK) != 0)
    ThrowSystemError(errno);

  // A hidden name beside the target, so the rename stays on one file system.
  const std::string folder = FolderOf(target);
  // Cut so that a target name near the system's limit still leaves room for
  // the suffix.
  const std::string base = target.substr(target.rfind('/') + 1).substr(0, 200);
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = folder + "/." + base + "." + std::to_string(::getpid()) + "." +
                std::to_string(attempt) + ".tmp";
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                exists ? (info.st_mode & 07777) : 0666);
    if (fd < 0 && (errno != EEXIST || attempt >= 100))
      ThrowSystemError(errno);
  }
  FileDescriptor file(fd);
  try {
    // The creation mode went through the umask; an existing file's bits are
    // restored exactly.
    if (exists && ::fchmod(file.get(), info.st_mode & 07777) != 0)
      ThrowSystemError(errno);
    WriteAll(file.get(), bytes);
    if (::fsync(file.get()) != 0)
      ThrowSystemError(errno);
    if (!file.Close())
      ThrowSystemError(errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
      ThrowSystemError(errno);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  // Make the rename itself durable; the file is complete either way, so a
  // folder that cannot be synced is no failure of the save.
  FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0)
    ::fsync(directory.get());
}

}  // namespace trimscribe
