#include "platform/locale_separators.h"

#include <clocale>

namespace trimscribe {

std::string SingleCharacter(const std::string& text, const std::string& fallback) {
  if (text.empty())
    return fallback;
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  return text.size() == length ? text : fallback;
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
