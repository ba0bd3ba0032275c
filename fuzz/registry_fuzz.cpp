// Fuzz target for the Wine registry reader. The input is a user.reg text.
// Besides the colours agreeing with the value read, a section for the
// colour key is appended after the input with a value derived from it: every
// registry text that opens with the header line must then give exactly that
// value, whatever came before it (a later line for a value wins), and a text
// without the header must give nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "model/text.h"
#include "platform/display_colors.h"
#include "platform/wine_registry.h"

namespace trimscribe::fuzz {
namespace {

// The reader skips a leading UTF-8 byte order mark before the header.
bool OpensWithHeader(std::string_view text) {
  text = WithoutByteOrderMark(text);
  std::string_view first = text.substr(0, text.find('\n'));
  while (!first.empty() && (first.back() == ' ' || first.back() == '\t' || first.back() == '\r' ||
                            first.back() == '\v' || first.back() == '\f'))
    first.remove_suffix(1);
  return first == "WINE REGISTRY Version 2";
}

void CheckColors(std::string_view text, const std::optional<std::vector<std::uint8_t>>& value) {
  const DisplayColors colors = DisplayColorsFromRegistry(text);
  if (!value || value->size() > kColorsMaxBytes) {
    FUZZ_CHECK(colors == kDefaultColors);
    return;
  }
  DisplayColors expected{};
  for (std::size_t i = 0; i < value->size(); ++i)
    expected[i / 4] |= std::uint32_t{(*value)[i]} << (8 * (i % 4));
  FUZZ_CHECK(colors == expected);
}

// Random letter case: the reader compares key and value names without it.
std::string MixCase(std::string_view name, std::uint32_t bits) {
  std::string mixed(name);
  for (std::size_t i = 0; i < mixed.size(); ++i) {
    char& c = mixed[i];
    if (((bits >> (i % 32)) & 1u) != 0 && c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (((bits >> (i % 32)) & 1u) != 0 && c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return mixed;
}

// The section as Wine writes it: escaped backslashes in the key, hex bytes
// split over continuation lines.
std::string Section(const std::vector<std::uint8_t>& value, std::uint32_t bits, bool typed,
                    std::size_t perLine) {
  std::string key;
  for (const char c : MixCase(kColorsKeyPath, bits)) {
    key += c;
    if (c == '\\')
      key += '\\';
  }
  std::string text = "\n\n[" + key + "] 1700000000\n#time=1d9a\n\"" +
                     MixCase(kColorsValueName, ~bits) + "\"=" + (typed ? "hex(3):" : "hex:");
  static const char* const kDigits = "0123456789abcdef";
  for (std::size_t i = 0; i < value.size(); ++i) {
    text += kDigits[value[i] >> 4];
    text += kDigits[value[i] & 15];
    if (i + 1 < value.size()) {
      text += ',';
      if ((i + 1) % perLine == 0)
        text += "\\\n  ";
    }
  }
  return text + "\n";
}

}  // namespace
}  // namespace trimscribe::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trimscribe;
  using namespace trimscribe::fuzz;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto value = ReadBinaryValue(text, kColorsKeyPath, kColorsValueName);
  if (!OpensWithHeader(text))
    FUZZ_CHECK(!value.has_value());
  CheckColors(text, value);

  // A value from the input's last bytes, reversed, up to 64 bytes so that
  // values too long for the colours are appended too.
  std::vector<std::uint8_t> appended;
  for (std::size_t i = 0; i < size && i < 64; ++i)
    appended.push_back(data[size - 1 - i]);
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < size && i < 4; ++i)
    bits |= std::uint32_t{data[i]} << (8 * i);
  const std::string full =
      std::string(text) + Section(appended, bits, (bits & 0x100u) != 0, 1 + size % 20);
  const auto found = ReadBinaryValue(full, kColorsKeyPath, kColorsValueName);
  if (OpensWithHeader(text)) {
    FUZZ_CHECK(found.has_value());
    FUZZ_CHECK(*found == appended);
  } else {
    FUZZ_CHECK(!found.has_value());
  }
  CheckColors(full, found);
  return 0;
}
