#include "platform/locale_separators.h"

#include <clocale>

#include "model/text.h"

namespace trimscribe {

std::string SingleCharacter(const std::string& text, const std::string& fallback) {
  return !text.empty() && Utf8CharacterLength(text) == text.size() ? text : fallback;
}

NumberSeparators LocaleSeparators() {
  // Read the environment's numeric locale without leaving it in force for the
  // rest of the process.
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  NumberSeparators separators;
  if (std::setlocale(LC_NUMERIC, "") != nullptr) {
    const std::lconv* conventions = std::localeconv();
    separators.Decimal = SingleCharacter(conventions->decimal_point, ".");
    separators.Thousands = SingleCharacter(conventions->thousands_sep, ",");
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
  return separators;
}

}  // namespace trimscribe
