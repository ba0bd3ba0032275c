/*
 * Splits, trims, compares and measures text in place. The views handed back point into the
 * caller's text, so that text must outlive them. Case and blank tests look at single ASCII bytes
 * and do not depend on the locale.
 */
#include "model/text.h"

namespace trimscribe {

namespace {

constexpr char kTextEnd = 26;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Bytes outside A to Z come back unchanged, so the bytes of longer UTF-8 characters must match
// exactly.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

}  // namespace

std::vector<std::string_view> SplitTextLines(std::string_view text) {
  text = WithoutByteOrderMark(text);
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  std::size_t pos = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == kTextEnd)
      break;
    if (c == '\r' || c == '\n') {
      lines.push_back(text.substr(start, pos - start));
      // Steps over the LF of a CR LF pair; otherwise "a\r\nb" would give an empty line between a
      // and b.
      if (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n')
        ++pos;
      start = pos + 1;
    }
  }
  if (pos > start)
    lines.push_back(text.substr(start, pos - start));
  return lines;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  if (text.starts_with(kByteOrderMark))
    text.remove_prefix(kByteOrderMark.size());
  return text;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  return text;
}

std::string_view Trim(std::string_view text) {
  text = TrimLeft(text);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size())
    return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(text[i]) != Lower(prefix[i]))
      return false;
  }
  return true;
}

std::string LinePrefix(int line) {
  return "Line " + std::to_string(line) + ": ";
}

std::size_t Utf8CharacterLength(std::string_view text) {
  if (text.empty())
    return 0;
  // Plain char may be signed, which would make bytes from 80 up negative and let them pass as
  // ASCII.
  const auto lead = static_cast<unsigned char>(text.front());
  const std::size_t length = lead < 0x80   ? 1
                             : lead < 0xC2 ? 0
                             : lead < 0xE0 ? 2
                             : lead < 0xF0 ? 3
                             : lead < 0xF5 ? 4
                                           : 0;
  // A character cut off by the end of the text gives 0, which also keeps the loop below from
  // reading past it.
  if (length == 0 || text.size() < length)
    return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
      return 0;
  }
  return length;
}

}  // namespace trimscribe
