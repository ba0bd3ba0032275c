// The analyzer's chart colours, read (never written) from its registry key.
// On Linux the analyzer runs under Wine, so the key lives in Wine's per-user
// registry file, whose text is parsed here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/editor_state.h"

namespace trimscribe {

inline constexpr std::string_view kColorsKeyPath = "Software\\Quendelware\\Kalvoro";
inline constexpr std::string_view kColorsValueName = "Display Color";
inline constexpr std::size_t kColorsMaxBytes = sizeof(DisplayColors);  // 15 words, 60 bytes

// From the text of a Wine registry file (user.reg): the bytes of the value
// when it is binary ("hex:" or "hex(3):"), nothing when the key or value is
// missing, of another type or malformed, or when the text is not a registry
// file. Key and value names compare without regard to letter case; keyPath
// uses single backslashes between its parts.
std::optional<std::vector<std::uint8_t>> ReadBinaryValue(std::string_view regFileText,
                                                         std::string_view keyPath,
                                                         std::string_view valueName);

// The colour words of the "Display Color" value: up to 60 bytes fill the
// slots from 0 as little-endian words, and slots the value does not cover
// stay 0. Without a registry, key or binary value, or with a value longer
// than 60 bytes, the default colours. Never throws.
DisplayColors DisplayColorsFromRegistry(std::optional<std::string_view> regFileText) noexcept;

// $WINEPREFIX/user.reg, or ~/.wine/user.reg when WINEPREFIX is unset or empty.
// Empty when there is no home folder to look in.
std::string UserRegistryPath();

// No real user.reg comes near this size; a larger file counts as no registry.
inline constexpr std::size_t kRegistryFileLimit = std::size_t{16} << 20;

// Reads the registry file named by UserRegistryPath (a missing, unreadable or
// oversized file counts as no registry) and applies DisplayColorsFromRegistry.
DisplayColors ReadDisplayColors() noexcept;

}  // namespace trimscribe
