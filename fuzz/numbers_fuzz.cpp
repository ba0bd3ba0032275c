// Fuzz target for the number parses and the general format. The first byte
// picks the separators. Its top bit chooses the mode: text mode reads the
// rest as a field's text with the strict, grouped and lenient parses; value
// mode takes the next eight bytes as a double, writes it in the general and
// grouped formats and reads the text back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "fuzz/separators.h"
#include "model/units.h"

namespace trimscribe::fuzz {
namespace {

constexpr double kLargestFifteenDigits = 1.79769313486231e308;

// The text in the C form for strtod: blanks dropped at both ends, the
// decimal separator turned into a point. Only for texts the strict parse took.
std::string CForm(std::string_view text, const NumberSeparators& separators) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  const auto at = text.find(separators.Decimal);
  if (at == std::string_view::npos)
    return std::string(text);
  return std::string(text.substr(0, at)) + "." +
         std::string(text.substr(at + separators.Decimal.size()));
}

void CheckText(std::string_view text, const NumberSeparators& separators) {
  const std::optional<double> strict = ParseStrictFloat(text, separators);
  const std::optional<double> grouped = ParseGroupedFloat(text, separators);
  const double lenient = ParseLenientFloat(text, separators);

  // Finite or a failure: no field ever yields an infinity or NaN.
  if (strict)
    FUZZ_CHECK(std::isfinite(*strict));
  if (grouped)
    FUZZ_CHECK(std::isfinite(*grouped));
  FUZZ_CHECK(SameDouble(lenient, grouped.value_or(kLenientParseFailure)));
  if (strict) {
    FUZZ_CHECK(grouped && SameDouble(*grouped, *strict));
    // The same number the C library reads from the same digits.
    const std::string plain = CForm(text, separators);
    FUZZ_CHECK(plain.find_first_not_of("0123456789+-.eE") == std::string::npos);
    char* end = nullptr;
    const double reference = std::strtod(plain.c_str(), &end);
    FUZZ_CHECK(end == plain.c_str() + plain.size());
    FUZZ_CHECK(SameDouble(reference, *strict));
  } else if (grouped) {
    // Accepted only with one thousands separator taken out.
    FUZZ_CHECK(text.find(separators.Thousands) != std::string_view::npos);
  }
}

// What the editor writes into a field it must read back.
void CheckValue(double value, const NumberSeparators& separators) {
  const std::string general = FormatGeneral(value, separators);
  if (!std::isfinite(value)) {
    FUZZ_CHECK(!ParseStrictFloat(general, separators).has_value());
    FUZZ_CHECK(ParseLenientFloat(general, separators) == kLenientParseFailure);
    return;
  }
  const std::optional<double> back = ParseStrictFloat(general, separators);
  // Fifteen digits round the largest doubles up past the largest double, and
  // no reader can hold that; every other value must read back.
  if (std::fabs(value) > kLargestFifteenDigits) {
    FUZZ_CHECK(general.find("E308") != std::string::npos);
    return;
  }
  FUZZ_CHECK(back.has_value());
  // Fifteen significant digits; the tiniest values may lose more on the way
  // through the subnormal range.
  FUZZ_CHECK(*back == value || std::fabs(*back - value) <= 1e-14 * std::fabs(value) ||
             std::fabs(value) < 1e-292);
  if (value != 0)
    FUZZ_CHECK(std::signbit(*back) == std::signbit(value));

  // Grouped with a thousands separator once at most, as ruler values are
  // shown after a load (five significant digits, no decimals).
  const std::string ruler = FormatGrouped(value, 5, 0, separators);
  if (std::fabs(value) < 999999.5) {
    const std::optional<double> reread = ParseGroupedFloat(ruler, separators);
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(std::fabs(*reread - value) <= std::max(0.5, 5e-5 * std::fabs(value)));
  }
}

}  // namespace
}  // namespace trimscribe::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trimscribe;
  using namespace trimscribe::fuzz;
  if (size == 0)
    return 0;
  const NumberSeparators& separators = SeparatorsFor(data[0] & 0x7F);
  if ((data[0] & 0x80) == 0) {
    CheckText(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), separators);
  } else if (size >= 9) {
    double value = 0;
    std::memcpy(&value, data + 1, sizeof value);
    CheckValue(value, separators);
  }
  return 0;
}
