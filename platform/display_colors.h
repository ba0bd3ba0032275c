// The analyzer's chart colours, read (never written) from its registry key
// in Wine's registry file (platform/wine_registry.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "model/editor_state.h"
#include "platform/wine_registry.h"

namespace trimscribe {

inline constexpr std::string_view kColorsKeyPath = "Software\\Quendelware\\Kalvoro";
inline constexpr std::string_view kColorsValueName = "Display Color";
inline constexpr std::size_t kColorsMaxBytes = sizeof(DisplayColors);  // 15 words, 60 bytes

// The colour words of the "Display Color" value: up to 60 bytes fill the
// slots from 0 as little-endian words, and slots the value does not cover
// stay 0. Without a registry, key or binary value, or with a value longer
// than 60 bytes, the default colours. Never throws.
DisplayColors DisplayColorsFromRegistry(std::optional<std::string_view> regFileText) noexcept;

// Reads the registry file named by UserRegistryPath (a missing, unreadable or
// oversized file counts as no registry) and applies DisplayColorsFromRegistry.
DisplayColors ReadDisplayColors() noexcept;

}  // namespace trimscribe
