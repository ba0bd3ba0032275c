// Wine's per-user registry file (user.reg), read, never written: on Linux
// the analyzer runs under Wine, so its registry keys live in that text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trimscribe {

// From the text of a Wine registry file (user.reg): the bytes of the value
// when it is binary ("hex:" or "hex(3):"), nothing when the key or value is
// missing, of another type or malformed, or when the text is not a registry
// file. Key and value names compare without regard to letter case; keyPath
// uses single backslashes between its parts.
std::optional<std::vector<std::uint8_t>> ReadBinaryValue(std::string_view regFileText,
                                                         std::string_view keyPath,
                                                         std::string_view valueName);

// $WINEPREFIX/user.reg, or ~/.wine/user.reg when WINEPREFIX is unset or empty.
// Empty when there is no home folder to look in.
std::string UserRegistryPath();

// No real user.reg comes near this size; a larger file counts as no registry.
inline constexpr std::size_t kRegistryFileLimit = std::size_t{16} << 20;

}  // namespace trimscribe
