/*
 * Checks the file layer against a real file system: how an extension is taken from a path, how a
 * whole file is read and how a save replaces one. Tests that need files work in a TempFolder, then
 * compare bytes, exact failure text and often the folder's names, where a leftover temporary file
 * would show. Conditions that would outlast a test in this process, a file size limit and a mount,
 * are set up in a child whose result comes back as a string. Tests that depend on privileges skip
 * themselves when the process has the wrong ones.
 */
#include "files/file_io.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include "files/command_error.h"
#include "tests/support/temp_folder.h"

namespace trimscribe {
namespace {

namespace fs = std::filesystem;
using testing::ErrorOf;
using testing::ReadBytes;
using testing::RunInChild;
using testing::TempFolder;
using testing::WriteBytes;

// Gives repeatable bytes that differ by seed, so old and new contents can be told apart. The sum
// wraps at 256: seed 3 gives 3, 10, 17 and so on, with 255 at index 36 followed by 6. As 7 shares
// no factor with 256, the sequence repeats only after 256 bytes, and shifted or dropped blocks of
// other lengths show up.
Bytes Pattern(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

// Follows symbolic links, as stat does. The mask drops the file type and keeps the permission bits
// along with set-user-ID, set-group-ID and sticky.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// umask can only be read by setting it, so a passing value goes in and the old one is put straight
// back. The mask belongs to the whole process: a file created by another thread between the two
// calls would get 022.
mode_t CurrentUmask() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

TEST(UpperExtension, IsTheFileNamesLastExtensionInCapitals) {
  struct Case {
    const char* path;
    const char* extension;
  };
  // The dot must lie in the last path component, so the one in "/tmp/x.y/noext" does not count. A
  // dot that opens the name marks a hidden file: ".mcm" has no extension, while "dir/.hidden.txt"
  // has TXT from its second dot.
  for (const Case c :
       {Case{"a.mcm", "MCM"}, Case{"/tmp/x.y/Chart.Svg", "SVG"}, Case{"curve.tar.KMC", "KMC"},
        Case{"/tmp/x.y/noext", ""}, Case{"ends-in-dot.", ""}, Case{".mcm", ""},
        Case{"dir/.hidden.txt", "TXT"}, Case{"", ""}})
    EXPECT_EQ(UpperExtension(c.path), c.extension) << c.path;
}

TEST(ReadWholeFile, ReadsEveryByte) {
  TempFolder folder;
  const Bytes bytes = Pattern(200000, 3);  // more than one read's worth
  WriteBytes(folder / "a.MCM", bytes);
  EXPECT_EQ(ReadWholeFile(folder / "a.MCM", kBinaryFileLimit), bytes);
  // An empty file is a valid read that yields no bytes, not a failure.
  WriteBytes(folder / "empty", {});
  EXPECT_TRUE(ReadWholeFile(folder / "empty", kBinaryFileLimit).empty());
}

TEST(ReadWholeFile, FailuresCarryTheSystemText) {
  TempFolder folder;
  // The expected text is joined to the folder as if it were a file name, which gives the full path
  // followed by the system's message.
  EXPECT_EQ(ErrorOf([&] { ReadWholeFile(folder / "missing.MCM", kBinaryFileLimit); }),
            folder / "missing.MCM: No such file or directory");
}

TEST(ReadWholeFile, UnreadableFileIsPermissionDenied) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "root reads every file";
  TempFolder folder;
  WriteBytes(folder / "locked", {1, 2, 3});
  fs::permissions(folder / "locked", fs::perms::none);
  EXPECT_EQ(ErrorOf([&] { ReadWholeFile(folder / "locked", kBinaryFileLimit); }),
            folder / "locked: Permission denied");
}

TEST(SaveWholeFile, CreatesAndReplacesWithoutLeavingATemporaryFile) {
  TempFolder folder;
  const std::string path = folder / "curve.MCM";
  SaveWholeFile(path, Pattern(7584, 1));
  EXPECT_EQ(ReadBytes(path), Pattern(7584, 1));
  // A new file gets the mode an ordinary create would give, 0644 under a umask of 022, and not the
  // 0600 that mkstemp sets.
  EXPECT_EQ(ModeOf(path), 0666 & ~CurrentUmask());
  // The second save is much shorter than the first, 24 bytes after 7584, so any old tail left
  // behind would fail the comparison.
  SaveWholeFile(path, Pattern(24, 9));
  EXPECT_EQ(ReadBytes(path), Pattern(24, 9));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"curve.MCM"});
}

TEST(SaveWholeFile, NameAtTheSystemsLengthLimit) {
  TempFolder folder;
  // 251 letters and the 4 characters of ".MCM" make 255, the longest name common Linux file
  // systems take. A temporary name formed by adding to the target's name would be too long here.
  const std::string path = folder / (std::string(251, 'n') + ".MCM");
  SaveWholeFile(path, Pattern(10, 4));
  EXPECT_EQ(ReadBytes(path), Pattern(10, 4));
  EXPECT_EQ(folder.Names().size(), 1u);
}

TEST(SaveWholeFile, KeepsTheTargetsPermissionBits) {
  TempFolder folder;
  const std::string path = folder / "curve.MCM";
  // None of these modes equals the 0644 a new file gets under the usual umask, so a save that
  // merely created a fresh file would be noticed. chmod sets them exactly, whatever the umask.
  for (const mode_t mode : {0640, 0604, 0700}) {
    WriteBytes(path, {1});
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    SaveWholeFile(path, Pattern(100, 2));
    EXPECT_EQ(ModeOf(path), mode);
  }
}

TEST(SaveWholeFile, WritesThroughSymbolicLinks) {
  TempFolder folder;
  fs::create_directory(folder.path() / "real");
  const std::string target = folder / "real/curve.MCM";
  WriteBytes(target, {1, 2, 3});
  fs::create_symlink(target, folder.path() / "absolute");
  // A relative link is resolved from the folder that holds it, not from the working directory. The
  // chained link goes through this one, and the dangling link names a file that the save has to
  // create.
  fs::create_symlink("real/curve.MCM", folder.path() / "relative");
  fs::create_symlink("relative", folder.path() / "chained");
  fs::create_symlink("real/new.MCM", folder.path() / "dangling");

  for (const char* link : {"absolute", "relative", "chained"}) {
    // The seed is the link's first letter, and a, r and c differ, so a save that wrote nothing
    // would leave the bytes of the round before and fail.
    const Bytes bytes = Pattern(50, static_cast<std::uint8_t>(link[0]));
    SaveWholeFile(folder / link, bytes);
    // Renaming over the link itself would turn it into a regular file and leave the real target
    // stale.
    EXPECT_TRUE(fs::is_symlink(folder.path() / link)) << link;
    EXPECT_EQ(ReadBytes(target), bytes) << link;
  }
  SaveWholeFile(folder / "dangling", Bytes{7});
  EXPECT_EQ(ReadBytes(folder / "real/new.MCM"), Bytes{7});
  EXPECT_EQ(folder.Names(),
            (std::vector<std::string>{"absolute", "chained", "dangling", "real", "relative"}));
  EXPECT_EQ(TempFolder::NamesIn(folder.path() / "real"),
            (std::vector<std::string>{"curve.MCM", "new.MCM"}));
}

TEST(SaveWholeFile, RefusalsLeaveEverythingAsItWas) {
  TempFolder folder;
  EXPECT_EQ(ErrorOf([&] { SaveWholeFile(folder / "no/such/folder.MCM", Bytes{1}); }),
            folder / "no/such/folder.MCM: No such file or directory");
  fs::create_directory(folder.path() / "taken");
  EXPECT_EQ(ErrorOf([&] { SaveWholeFile(folder / "taken", Bytes{1}); }),
            folder / "taken: Is a directory");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"taken"});
}

// Two separate refusals. Rename needs write permission on the folder only, so a read-only target
// in a writable folder would be replaced unless the target's own permission counted too. The
// second half reverses this: the target is writable, the folder is not.
TEST(SaveWholeFile, ReadOnlyTargetAndFolderArePermissionDenied) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "root writes every file";
  TempFolder folder;
  const std::string path = folder / "curve.MCM";
  WriteBytes(path, {1, 2, 3});
  fs::permissions(path, fs::perms::owner_read);
  EXPECT_EQ(ErrorOf([&] { SaveWholeFile(path, Bytes{9}); }), path + ": Permission denied");
  EXPECT_EQ(ReadBytes(path), (Bytes{1, 2, 3}));

  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  // The execute bit stays so that paths inside the folder can still be looked up when the file is
  // read back.
  fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(ErrorOf([&] { SaveWholeFile(path, Bytes{9}); }), path + ": Permission denied");
  EXPECT_EQ(ReadBytes(path), (Bytes{1, 2, 3}));
}

TEST(SaveWholeFile, WriteRefusedPartWayLeavesThePreviousFileWhole) {
  TempFolder folder;
  const std::string path = folder / "curve.MCM";
  const Bytes previous = Pattern(3000, 5);
  WriteBytes(path, previous);
  // The limit and the ignored signal stay inside the child. Without SIG_IGN, SIGXFSZ would kill
  // it; ignored, the write past 1000 bytes fails with EFBIG, whose text is "File too large". The
  // previous 3000 bytes are written beforehand, while no limit applies.
  const std::string error = RunInChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
      return std::string("(no limit)");
    return ErrorOf([&] { SaveWholeFile(path, Pattern(7584, 1)); });
  });
  EXPECT_EQ(error, path + ": File too large");
  EXPECT_EQ(ReadBytes(path), previous);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"curve.MCM"});
}

TEST(SaveWholeFile, FullFileSystemLeavesThePreviousFileWhole) {
  TempFolder folder;
  // A 16 KiB file system of its own, in a mount namespace of the child only.
  const std::string result = RunInChild([&]() -> std::string {
    const std::string dir = folder.path().string();
    // The order matters: first a mount namespace of its own, then every mount in it made private,
    // so that the tmpfs mounted last does not spread back to the parent's namespace. If any step
    // is refused, the test is skipped.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=16k") != 0)
      return "skip";
    const std::string path = dir + "/curve.MCM";
    const Bytes previous = Pattern(4000, 5);
    WriteBytes(path, previous);
    const std::string error = ErrorOf([&] { SaveWholeFile(path, Pattern(40000, 1)); });
    // The contents and names must be checked in the child, since the parent does not see the
    // mounted file system. The previous 4000 bytes fit in the 16 KiB, the new 40000 cannot.
    if (ReadBytes(path) != previous)
      return "previous file changed";
    if (TempFolder::NamesIn(dir) != std::vector<std::string>{"curve.MCM"})
      return "temporary file left";
    // Cuts off the path and the ": " after it, leaving the system's text alone.
    return error.substr(path.size() + 2);
  });
  if (result == "skip")
    GTEST_SKIP() << "needs root to mount a small file system";
  EXPECT_EQ(result, "No space left on device");
}

// ---- What is not a regular file, and what is too large ----

constexpr const char* kNotRegular = "not a regular file (a device, pipe or socket)";

// Makes a FIFO, a listening socket or a character device like /dev/null at
// `path`; false when the system does not let this process make one.
bool MakeSpecial(const std::string& path, mode_t type) {
  if (type == S_IFSOCK) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must be shorter than sun_path so that its closing null fits as well; the copy below
    // takes size plus one bytes.
    if (fd < 0 || path.size() >= sizeof address.sun_path)
      return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);  // the name stays in the folder
    return bound;
  }
  // The device number counts only for a character device; a FIFO ignores it. Making a device
  // normally needs privileges, a FIFO does not, so some cases may be skipped while others run.
  return ::mknod(path.c_str(), type | 0666, type == S_IFCHR ? makedev(1, 3) : 0) == 0;
}

struct SpecialCase {
  const char* name;
  mode_t type;  // 0 for a folder
  bool throughLink;
};

// Make comes first in a test: it creates the file and returns an empty path when the system
// refuses, which the test takes as a reason to skip. Expected then builds the failure text for the
// path Make returned.
class SpecialFiles : public ::testing::TestWithParam<SpecialCase> {
 protected:
  // The special file, and the path that names it (a link to it when asked).
  std::string Make() {
    const SpecialCase& c = GetParam();
    const std::string special = folder / "special";
    if (c.type == 0)
      fs::create_directory(special);
    else if (!MakeSpecial(special, c.type))
      return {};
    if (!c.throughLink)
      return special;
    // The link's target is relative, so it resolves to the special file beside it.
    fs::create_symlink("special", folder.path() / "link");
    return folder / "link";
  }

  // A folder gives the system's own text and ignores the outcome; the other kinds name what they
  // are and end with what was or was not done.
  std::string Expected(const std::string& path, const char* outcome) const {
    if (GetParam().type == 0)
      return path + ": Is a directory";
    return path + ": " + kNotRegular + "; " + outcome;
  }

  TempFolder folder;
};

// A plain blocking open of a FIFO with no writer would hang the read, so finishing at all is part
// of the test.
TEST_P(SpecialFiles, AreNeitherReadNorReplaced) {
  const std::string path = Make();
  if (path.empty())
    GTEST_SKIP() << "this process may not make a " << GetParam().name;
  struct stat before {};
  // lstat looks at the special file itself, even when the path under test is a link to it. The
  // inode number is compared later because a replacement of the same kind could match in mode and
  // device number.
  ASSERT_EQ(::lstat((folder / "special").c_str(), &before), 0);
  const auto names = folder.Names();

  EXPECT_EQ(ErrorOf([&] { ReadWholeFile(path, kBinaryFileLimit); }),
            Expected(path, "nothing was read"));
  EXPECT_EQ(ErrorOf([&] { SaveWholeFile(path, Pattern(100, 1)); }),
            Expected(path, "it was left as it is"));

  struct stat after {};
  ASSERT_EQ(::lstat((folder / "special").c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_rdev, before.st_rdev);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(folder.Names(), names);
}

// The last argument names the tests after their cases. GoogleTest accepts only letters, digits and
// underscores there and needs the names to be unique.
INSTANTIATE_TEST_SUITE_P(Kinds, SpecialFiles,
                         ::testing::Values(SpecialCase{"Folder", 0, false},
                                           SpecialCase{"FifoWithoutWriter", S_IFIFO, false},
                                           SpecialCase{"FifoThroughLink", S_IFIFO, true},
                                           SpecialCase{"Socket", S_IFSOCK, false},
                                           SpecialCase{"DevNullCopy", S_IFCHR, false},
                                           SpecialCase{"DevNullCopyThroughLink", S_IFCHR, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// These devices never reach an end, so a read until end of file would not finish. The expected
// text blames the kind of file, not its size.
TEST(ReadWholeFile, RefusesTheSystemsEndlessDevicesBeforeReading) {
  for (const std::string path : {"/dev/zero", "/dev/urandom"}) {
    EXPECT_EQ(ErrorOf([&] { ReadWholeFile(path, kBinaryFileLimit); }),
              path + ": " + kNotRegular + "; nothing was read");
  }
}

TEST(ReadWholeFile, TakesAFileUpToTheLimitAndRefusesOneByteMore) {
  TempFolder folder;
  const struct {
    std::size_t limit;
    const char* text;
  } limits[] = {{kBinaryFileLimit, "1 MiB"}, {kTextFileLimit, "16 MiB"}};
  for (const auto& row : limits) {
    // A copy, not a structured binding: clang 14 cannot capture those.
    const std::size_t limit = row.limit;
    const std::string text = row.text;
    // Sparse files: no need to write megabytes.
    const std::string path = folder / "big";
    WriteBytes(path, {});
    // Growing the file leaves a hole that reads as zeros. A file of exactly the limit is read in
    // full; one byte more is refused, with no shortened result.
    fs::resize_file(path, limit);
    EXPECT_EQ(ReadWholeFile(path, limit).size(), limit);
    fs::resize_file(path, limit + 1);
    EXPECT_EQ(ErrorOf([&] { ReadWholeFile(path, limit); }),
              path + ": larger than " + text +
                  ", more than any file of its kind holds; nothing was read");
  }
}

}  // namespace
}  // namespace trimscribe
