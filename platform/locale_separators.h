// The decimal and thousands separators of the user's numeric locale.
#pragma once

#include "model/units.h"

namespace trimscribe {

// From the C library's LC_NUMERIC as set from the environment; "." and ","
// stand in for whatever the locale leaves empty or makes longer than one
// character.
NumberSeparators LocaleSeparators();

// Takes one character of UTF-8 text, or the fallback when the text is not
// exactly one character.
std::string SingleCharacter(const std::string& text, const std::string& fallback);

}  // namespace trimscribe
