// Whole-file reads and replace-by-rename saves on POSIX calls, so that every
// step's failure is seen and reported with errno's text.
#include "files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <utility>

#include "files/command_error.h"
#include "platform/file_descriptor.h"
#include "platform/regular_file.h"

namespace trimscribe {

namespace {

// The system's own text, e.g. "No such file or directory", about the file.
[[noreturn]] void ThrowSystemError(const std::string& path, int error) {
  throw CommandError(AboutFile(path, std::strerror(error)));
}

constexpr const char* kNotRegularText = "not a regular file (a device, pipe or socket)";

// Refuses everything but a regular file: reading a device or pipe may never
// end, and replacing one would put a plain file where the system expects it.
void RequireRegularFile(const std::string& path, const struct stat& info, const char* outcome) {
  if (S_ISDIR(info.st_mode))
    ThrowSystemError(path, EISDIR);
  if (!S_ISREG(info.st_mode))
    throw CommandError(AboutFile(path, std::string(kNotRegularText) + "; " + outcome));
}

std::string SizeText(std::size_t bytes) {
  if (bytes % (std::size_t{1} << 20) == 0)
    return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

[[noreturn]] void ThrowTooLarge(const std::string& path, std::size_t limit) {
  throw CommandError(AboutFile(path, "larger than " + SizeText(limit) +
                                         ", more than any file of its kind holds; nothing was "
                                         "read"));
}

// The temporary file of the save in progress, for the termination handler.
// The name is complete whenever temporaryPending is set.
char temporaryName[8192];
volatile std::sig_atomic_t temporaryPending = 0;

void NoteTemporary(const std::string& name) {
  temporaryPending = 0;
  if (name.size() >= sizeof temporaryName)
    return;
  std::memcpy(temporaryName, name.c_str(), name.size() + 1);
  temporaryPending = 1;
}

void ForgetTemporary() {
  temporaryPending = 0;
}

// Installed with SA_RESETHAND: the signal raised again here is delivered
// with its default action once the handler returns.
void RemoveTemporaryAndEnd(int signal) {
  if (temporaryPending != 0)
    ::unlink(temporaryName);
  ::raise(signal);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path finally names, following symbolic links; the path itself
// when it names nothing yet.
std::string ResolveLinks(const std::string& named) {
  std::string path = named;
  // As many links as the system itself follows before giving up.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT)
        return path;
      ThrowSystemError(named, errno);
    }
    if (!S_ISLNK(info.st_mode))
      return path;
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0) + 256, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0)
      ThrowSystemError(named, errno);
    target.resize(static_cast<std::size_t>(length));
    path = target.starts_with('/') ? target : FolderOf(path) + "/" + target;
  }
  ThrowSystemError(named, ELOOP);
}

void WriteAll(const std::string& path, int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR)
        continue;
      ThrowSystemError(path, errno);
    }
    if (written == 0)
      ThrowSystemError(path, EIO);
    // A short count is retried: the next call then reports why it stopped.
    done += static_cast<std::size_t>(written);
  }
}

}  // namespace

std::string AboutFile(const std::string& path, const std::string& text) {
  return path + ": " + text;
}

std::string UpperExtension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  if (!extension.empty())
    extension.erase(0, 1);
  for (char& c : extension)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension;
}

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Bytes ReadWholeFile(const std::string& path, std::size_t limit) {
  RegularFileRead read = ReadRegularFile(path, limit, OverLimit::Refuse);
  switch (read.Status) {
    case FileReadStatus::Read:
      break;
    case FileReadStatus::SystemError:
      ThrowSystemError(path, read.Error);
    case FileReadStatus::Folder:
      ThrowSystemError(path, EISDIR);
    case FileReadStatus::NotRegular:
      throw CommandError(AboutFile(path, std::string(kNotRegularText) + "; nothing was read"));
    case FileReadStatus::TooLarge:
      ThrowTooLarge(path, limit);
  }
  return std::move(read.Bytes);
}

void SaveWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::string target = ResolveLinks(path);
  struct stat info {};
  const bool exists = ::stat(target.c_str(), &info) == 0;
  if (!exists && errno != ENOENT)
    ThrowSystemError(path, errno);
  if (exists) {
    RequireRegularFile(path, info, "it was left as it is");
    if (::access(target.c_str(), W_OK) != 0)
      ThrowSystemError(path, errno);
  }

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
    // Noted before it exists, so that no moment passes with the file there
    // and unknown to the termination handler; the name carries our process
    // number, so removing it early harms no one else's file.
    NoteTemporary(temporary);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                exists ? (info.st_mode & 07777) : 0666);
    if (fd < 0 && (errno != EEXIST || attempt >= 100)) {
      const int error = errno;
      ForgetTemporary();
      ThrowSystemError(path, error);
    }
  }
  FileDescriptor file(fd);
  try {
    // The creation mode went through the umask; an existing file's bits are
    // restored exactly.
    if (exists && ::fchmod(file.get(), info.st_mode & 07777) != 0)
      ThrowSystemError(path, errno);
    WriteAll(path, file.get(), bytes);
    // Only a file that is known to be on the disk may replace the old one.
    if (::fsync(file.get()) != 0)
      ThrowSystemError(path, errno);
    if (!file.Close())
      ThrowSystemError(path, errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
      ThrowSystemError(path, errno);
    ForgetTemporary();
  } catch (...) {
    ::unlink(temporary.c_str());
    ForgetTemporary();
    throw;
  }
  // Make the rename itself durable; the file is complete either way, so a
  // folder that cannot be synced is no failure of the save.
  FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0)
    ::fsync(directory.get());
}

void IgnoreFileSizeSignal() {
  std::signal(SIGXFSZ, SIG_IGN);
}

void RemoveTemporaryFileOnTermination() {
  struct sigaction action {};
  action.sa_handler = &RemoveTemporaryAndEnd;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal the caller's parent set to be ignored stays ignored.
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
      continue;
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace trimscribe
