// The separator pairs the number fuzz targets read with: the first input byte
// picks one, so every target sees the locales users have, including
// separators of more than one byte and a blank as the thousands separator.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "model/units.h"

namespace trimscribe::fuzz {

inline const std::array<NumberSeparators, 6>& SeparatorChoices() {
  static const std::array<NumberSeparators, 6> choices = {{
      {".", ","},
      {",", "."},
      {",", "\u202F"},  // narrow no-break space, as in French
      {".", "'"},
      {",", " "},
      {"\u066B", "\u066C"},  // Arabic decimal and thousands separators
  }};
  return choices;
}

inline const NumberSeparators& SeparatorsFor(std::uint8_t selector) {
  const auto& choices = SeparatorChoices();
  return choices[selector % choices.size()];
}

}  // namespace trimscribe::fuzz
