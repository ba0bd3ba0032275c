/*
 * Checks a reader that takes regular files only and keeps to a size limit. Tables list each path
 * or limit with the status expected, for files that fit, files over the limit under both policies,
 * and things in the file system that are no regular file.
 */
#include "platform/regular_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace trimscribe {
namespace {

using testing::TempFolder;

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string Text(const RegularFileRead& read) {
  return std::string(read.Bytes.begin(), read.Bytes.end());
}

TEST(ReadRegularFile, TakesTheWholeFileUpToTheLimitOrItsStart) {
  TempFolder folder;
  const std::string path = folder / "five";
  Write(path, "12345");
  // The file has 5 bytes, so a limit of 5 still fits and 4 is exceeded. Past the limit, Refuse
  // gives no bytes at all, while TakeStart gives the first ones and still reports Read.
  const struct {
    std::size_t limit;
    OverLimit over;
    FileReadStatus status;
    const char* text;
  } rows[] = {
      {5, OverLimit::Refuse, FileReadStatus::Read, "12345"},
      {4, OverLimit::Refuse, FileReadStatus::TooLarge, ""},
      {9, OverLimit::TakeStart, FileReadStatus::Read, "12345"},
      {3, OverLimit::TakeStart, FileReadStatus::Read, "123"},
      {0, OverLimit::TakeStart, FileReadStatus::Read, ""},
  };
  for (const auto& row : rows) {
    const RegularFileRead read = ReadRegularFile(path, row.limit, row.over);
    EXPECT_EQ(read.Status, row.status) << row.limit;
    EXPECT_EQ(Text(read), row.text) << row.limit;
  }
}

TEST(ReadRegularFile, RefusesWhatIsNoRegularFileWithoutBlocking) {
  TempFolder folder;
  const std::string fifo = folder / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A socket cannot even be opened.
  const std::string socketPath = folder / "socket";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  // copy adds no closing NUL: the zeroed address supplies it, provided the path is shorter than
  // the field.
  socketPath.copy(address.sun_path, socketPath.size());
  // bind is what creates the socket file; nothing needs to listen on it.
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const struct {
    std::string path;
    FileReadStatus status;
    int error;
  } rows[] = {
      {folder / "missing", FileReadStatus::SystemError, ENOENT},
      {folder / "", FileReadStatus::Folder, 0},
      {fifo, FileReadStatus::NotRegular, 0},  // no writer: a blocking open would hang
      {socketPath, FileReadStatus::NotRegular, 0},
      {"/dev/zero", FileReadStatus::NotRegular, 0},
  };
  for (const auto& row : rows) {
    // Both policies have to refuse these alike, and an error code comes only with SystemError.
    for (const OverLimit over : {OverLimit::Refuse, OverLimit::TakeStart}) {
      const RegularFileRead read = ReadRegularFile(row.path, 16, over);
      EXPECT_EQ(read.Status, row.status) << row.path;
      EXPECT_EQ(read.Error, row.error) << row.path;
      EXPECT_TRUE(read.Bytes.empty()) << row.path;
    }
  }
  ::close(listener);
}

}  // namespace
}  // namespace trimscribe
