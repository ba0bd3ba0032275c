#include "editor/open_command.h"

#include <algorithm>
#include <string_view>

#include "files/file_io.h"
#include "platform/regular_file.h"

namespace trimscribe {

namespace {

// Enough for the few header lines before a connection text's sample rate.
constexpr std::size_t kSniffBytes = 4096;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Only a regular file is read: anything else is left to the command, which
// refuses it with its own message.
bool StartsWithRateLine(const std::string& path) {
  const RegularFileRead start = ReadRegularFile(path, kSniffBytes, OverLimit::TakeStart);
  if (start.Status != FileReadStatus::Read)
    return false;
  std::string_view rest(reinterpret_cast<const char*>(start.Bytes.data()), start.Bytes.size());
  while (!rest.empty()) {
    const std::size_t end = rest.find_first_of("\r\n");
    const std::string_view line = rest.substr(0, end);
    if (!line.empty() && line[0] >= '1' && line[0] <= '9')
      return std::all_of(line.begin(), line.end(), IsDigit);
    if (end == std::string_view::npos)
      break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace

OpenCommand CommandForFile(const std::string& path) {
  const std::string extension = UpperExtension(path);
  if (extension == "MCM" || extension == "KMR")
    return OpenCommand::Load;
  if (extension == "KCD" || (extension == "TXT" && StartsWithRateLine(path)))
    return OpenCommand::ImportText;
  return OpenCommand::ImportCalibration;
}

}  // namespace trimscribe
