// Shared pieces of the fuzz targets: invariant checks that abort with a
// message (libFuzzer reports the abort with the input that caused it), an
// editor over the scripted host, and a file in memory that a dialog can
// "choose" so the editor's own file commands read the fuzz input.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "tests/support/fake_host.h"
#include "tests/support/recording_canvas.h"

// Aborts with the condition's text and the place it was checked.
#define FUZZ_CHECK(condition)                                   \
  do {                                                          \
    if (!(condition))                                           \
      ::trimscribe::fuzz::Fail(__FILE__, __LINE__, #condition); \
  } while (false)

namespace trimscribe::fuzz {

[[noreturn]] inline void Fail(const char* file, int line, const char* condition) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
  std::abort();
}

// The same double, bit for bit, or NaN on both sides (arithmetic may quiet a
// signalling NaN, so payloads are not compared).
inline bool SameDouble(double a, double b) {
  if (std::isnan(a) || std::isnan(b))
    return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

inline bool SamePoint(const GraphPoint& a, const GraphPoint& b) {
  return SameDouble(a.Frequency, b.Frequency) && SameDouble(a.Magnitude, b.Magnitude) &&
         SameDouble(a.Phase, b.Phase);
}

inline bool HasNaN(const GraphPoint& p) {
  return std::isnan(p.Frequency) || std::isnan(p.Magnitude) || std::isnan(p.Phase);
}

// A file that lives in memory only, reachable by a path as long as the
// object lives: the editor opens "/proc/self/fd/N" like any other file.
class MemoryFile {
 public:
  explicit MemoryFile(std::span<const std::uint8_t> bytes) {
    fd_ = ::memfd_create("trimscribe-fuzz", MFD_CLOEXEC);
    if (fd_ < 0) {
      std::perror("memfd_create");
      std::abort();
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) {
        std::perror("write");
        std::abort();
      }
      done += static_cast<std::size_t>(n);
    }
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile() { ::close(fd_); }

  std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_ = -1;
};

// Paints the chart of the editor's state onto a canvas that only records,
// so odd values read from a file reach the painters too.
inline void PaintOnce(Editor& editor) {
  testing::RecordingCanvas canvas;
  editor.PaintChart(canvas, 746, 215);
}

}  // namespace trimscribe::fuzz
