// A fresh folder under the system's temporary folder, removed with all it
// holds when the test ends, and small helpers for the files in it.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/command_error.h"
#include "files/record_codec.h"

namespace trimscribe::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "trimscribe-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }

  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

  // Names of everything in the folder, to catch a temporary file left behind.
  std::vector<std::string> Names() const { return NamesIn(path_); }
  static std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline void WriteText(const std::string& path, const std::string& text) {
  WriteBytes(path, Bytes(text.begin(), text.end()));
}

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Records built from a list, for files the tests make themselves.
inline Bytes Records(std::initializer_list<GraphPoint> records) {
  Bytes bytes;
  for (const GraphPoint& record : records)
    AppendRecord(bytes, record);
  return bytes;
}

inline GraphPoint RecordAt(const Bytes& bytes, std::size_t record) {
  return DecodeRecord(bytes, record * kRecordSize);
}

inline void SetRecord(Bytes& bytes, std::size_t record, const GraphPoint& value) {
  Bytes encoded;
  AppendRecord(encoded, value);
  std::copy(encoded.begin(), encoded.end(),
            bytes.begin() + static_cast<long>(record * kRecordSize));
}

// The text of the CommandError that `action` ends with.
template <typename Action>
std::string ErrorOf(Action action) {
  try {
    action();
  } catch (const CommandError& e) {
    return e.what();
  }
  return "(no error)";
}

// Runs `body` in a forked child and returns the text it produced, for
// process-wide settings such as a file-size limit that must not reach the test
// runner itself.
inline std::string RunInChild(const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0)
    return "(no pipe)";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string text;
    try {
      text = body();
    } catch (const std::exception& e) {
      text = std::string("(escaped: ") + e.what() + ")";
    }
    const ssize_t ignored = ::write(fds[1], text.data(), text.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status))
    return "(child died)";
  return text;
}

}  // namespace trimscribe::testing
