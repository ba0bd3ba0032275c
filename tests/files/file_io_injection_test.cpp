// Failures the system seldom gives on demand: fsync and close that fail, and a
// termination signal in the middle of a save. The link step routes the file
// layer's fsync, close and rename through the wrappers below (see
// CMakeLists.txt), which pass every call on unless a test arms them, and log
// the order of the calls.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "files/file_io.h"
#include "tests/support/temp_folder.h"

extern "C" {
int __real_fsync(int fd);
int __real_close(int fd);
int __real_rename(const char* from, const char* to);
}

namespace {

struct Injection {
  bool logging = false;
  std::vector<std::string> calls;
  int fsyncError = 0;   // errno the next fsync fails with
  int closeError = 0;   // errno the next close reports after closing
  int fsyncSignal = 0;  // signal raised inside fsync
};
Injection injection;

void Log(const char* call) {
  if (injection.logging)
    injection.calls.emplace_back(call);
}

}  // namespace

extern "C" int __wrap_fsync(int fd) {
  Log("fsync");
  if (injection.fsyncSignal != 0)
    ::raise(injection.fsyncSignal);
  if (const int error = std::exchange(injection.fsyncError, 0)) {
    errno = error;
    return -1;
  }
  return __real_fsync(fd);
}

extern "C" int __wrap_close(int fd) {
  Log("close");
  const int result = __real_close(fd);
  // As on a network file system: the descriptor is gone, yet the data may
  // not have reached the server.
  if (const int error = std::exchange(injection.closeError, 0)) {
    errno = error;
    return -1;
  }
  return result;
}

extern "C" int __wrap_rename(const char* from, const char* to) {
  Log("rename");
  return __real_rename(from, to);
}

namespace trimscribe {
namespace {

using testing::ErrorOf;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

class SaveInjection : public ::testing::Test {
 protected:
  SaveInjection() {
    injection = {};
    WriteBytes(path, previous);
  }
  ~SaveInjection() override { injection = {}; }

  // The calls SaveWholeFile makes, in order, and its failure text.
  std::string Save() {
    injection.logging = true;
    std::string error = ErrorOf([&] { SaveWholeFile(path, Bytes(3000, 0x5A)); });
    injection.logging = false;
    return error;
  }

  TempFolder folder;
  const std::string path = folder / "curve.MCM";
  const Bytes previous = Bytes(7584, 0xA5);
};

TEST_F(SaveInjection, RenamesOnlyAfterTheSyncAndTheCloseSucceeded) {
  EXPECT_EQ(Save(), "(no error)");
  ASSERT_GE(injection.calls.size(), 3u);
  // The folder's own sync and close may follow; they come after the rename.
  EXPECT_EQ(std::vector<std::string>(injection.calls.begin(), injection.calls.begin() + 3),
            (std::vector<std::string>{"fsync", "close", "rename"}));
  EXPECT_EQ(ReadBytes(path), Bytes(3000, 0x5A));
}

TEST_F(SaveInjection, FailedSyncOrCloseKeepsThePreviousFileAndLeavesNoTemporaryFile) {
  const struct {
    const char* step;
    int Injection::*error;
  } cases[] = {{"fsync", &Injection::fsyncError}, {"close", &Injection::closeError}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    injection.calls.clear();
    injection.*c.error = EIO;
    EXPECT_EQ(Save(), path + ": Input/output error");
    EXPECT_EQ(std::count(injection.calls.begin(), injection.calls.end(), "rename"), 0);
    EXPECT_EQ(ReadBytes(path), previous);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"curve.MCM"});
  }
}

TEST_F(SaveInjection, TerminationSignalsRemoveTheTemporaryFile) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // As the batch tool starts; the signal comes while the temporary file
      // is written but not yet renamed.
      RemoveTemporaryFileOnTermination();
      injection.fsyncSignal = signal;
      try {
        SaveWholeFile(path, Bytes(3000, 0x5A));
      } catch (...) {
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(ReadBytes(path), previous);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"curve.MCM"});
  }
}

}  // namespace
}  // namespace trimscribe
