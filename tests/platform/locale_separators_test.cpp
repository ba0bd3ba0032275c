/*
 * Checks how the number separators are chosen: text of exactly one character is taken, and empty
 * or longer text gives the fallback.
 */
#include "platform/locale_separators.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

namespace trimscribe {
namespace {

TEST(LocaleSeparators, OneCharacterOrTheFallback) {
  EXPECT_EQ(SingleCharacter(",", "."), ",");
  // U+202F is one character but three bytes in UTF-8, so a byte count would wrongly reject it.
  EXPECT_EQ(SingleCharacter("\u202F", ","), "\u202F");
  EXPECT_EQ(SingleCharacter("", ","), ",");
  EXPECT_EQ(SingleCharacter("ab", ","), ",");
}

TEST(LocaleSeparators, CLocaleGivesTheDefaults) {
  setenv("LC_ALL", "C", 1);
  const NumberSeparators separators = LocaleSeparators();
  unsetenv("LC_ALL");
  EXPECT_EQ(separators.Decimal, ".");
  EXPECT_EQ(separators.Thousands, ",");
  // Reading the locale leaves the process's own numeric locale alone.
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

}  // namespace
}  // namespace trimscribe
