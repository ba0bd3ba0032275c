#include "platform/display_colors.h"

#include <string>

#include "platform/regular_file.h"

namespace trimscribe {

DisplayColors DisplayColorsFromRegistry(std::optional<std::string_view> regFileText) noexcept {
  if (!regFileText)
    return kDefaultColors;
  try {
    const auto bytes = ReadBinaryValue(*regFileText, kColorsKeyPath, kColorsValueName);
    if (!bytes || bytes->size() > kColorsMaxBytes)
      return kDefaultColors;
    DisplayColors colors{};
    for (std::size_t i = 0; i < bytes->size(); ++i)
      colors[i / 4] |= std::uint32_t{(*bytes)[i]} << (8 * (i % 4));
    return colors;
  } catch (...) {
    return kDefaultColors;
  }
}

DisplayColors ReadDisplayColors() noexcept {
  try {
    const std::string path = UserRegistryPath();
    if (path.empty())
      return kDefaultColors;
    // Only a regular file: a FIFO or device at that name would block start-up.
    // One larger than any real registry is not read at all, so a huge file
    // cannot delay start-up either.
    const RegularFileRead read = ReadRegularFile(path, kRegistryFileLimit, OverLimit::Refuse);
    if (read.Status != FileReadStatus::Read)
      return kDefaultColors;
    return DisplayColorsFromRegistry(
        std::string_view(reinterpret_cast<const char*>(read.Bytes.data()), read.Bytes.size()));
  } catch (...) {
    return kDefaultColors;
  }
}

}  // namespace trimscribe
