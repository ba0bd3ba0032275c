// Reads one binary value out of Wine's registry text the way Wine's own
// loader would see it, so the editor shows the colours the analyzer shows.
// The file is only read; malformed lines are skipped, never fatal.
#include "platform/wine_registry.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "model/text.h"

namespace trimscribe {
namespace {

constexpr std::string_view kRegistryHeader = "WINE REGISTRY Version 2";

bool IsRegistrySpace(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned HexValue(char c) {
  if (c >= '0' && c <= '9')
    return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f')
    return static_cast<unsigned>(c - 'a' + 10);
  return static_cast<unsigned>(c - 'A' + 10);
}

void SkipBlanks(std::string_view& text) {
  while (!text.empty() && IsRegistrySpace(text.front()))
    text.remove_prefix(1);
}

bool ConsumePrefix(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix))
    return false;
  text.remove_prefix(prefix.size());
  return true;
}

// Splits the text at line feeds; a carriage return before the feed belongs
// to the line end.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : rest_(text) {}

  bool Next(std::string_view& line) {
    if (done_)
      return false;
    const auto feed = rest_.find('\n');
    if (feed == std::string_view::npos) {
      line = rest_;
      done_ = true;
      if (line.empty())
        return false;  // the text ended with a line end
    } else {
      line = rest_.substr(0, feed);
      rest_.remove_prefix(feed + 1);
    }
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    return true;
  }

 private:
  std::string_view rest_;
  bool done_ = false;
};

// Names are compared as code points with ASCII letters folded, which is how
// the keys and values this reader looks for are spelled.
using FoldedName = std::u32string;

char32_t Fold(char32_t c) {
  return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
}

// Takes one UTF-8 encoded character off the front; a byte that does not start
// a well-formed sequence stands for itself.
char32_t TakeCharacter(std::string_view& text) {
  const auto lead = static_cast<unsigned char>(text.front());
  const std::size_t length = Utf8CharacterLength(text);
  if (length > 1) {
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
      value = (value << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    text.remove_prefix(length);
    return value;
  }
  text.remove_prefix(1);
  return lead;
}

FoldedName FoldPlain(std::string_view text) {
  FoldedName name;
  while (!text.empty())
    name.push_back(Fold(TakeCharacter(text)));
  return name;
}

// Reads an escaped name up to its unescaped closing character and leaves
// `text` after it. Wine writes a backslash before "\", the delimiters and
// control characters, and \x.... for characters beyond ASCII.
std::optional<FoldedName> TakeEscapedName(std::string_view& text, char close) {
  FoldedName name;
  while (!text.empty()) {
    const char c = text.front();
    if (c == close) {
      text.remove_prefix(1);
      return name;
    }
    if (c != '\\') {
      name.push_back(Fold(TakeCharacter(text)));
      continue;
    }
    text.remove_prefix(1);
    if (text.empty())
      return std::nullopt;
    const char escaped = text.front();
    text.remove_prefix(1);
    switch (escaped) {
      case 'a':
        name.push_back(U'\a');
        break;
      case 'b':
        name.push_back(U'\b');
        break;
      case 'e':
        name.push_back(U'\x1B');
        break;
      case 'f':
        name.push_back(U'\f');
        break;
      case 'n':
        name.push_back(U'\n');
        break;
      case 'r':
        name.push_back(U'\r');
        break;
      case 't':
        name.push_back(U'\t');
        break;
      case 'v':
        name.push_back(U'\v');
        break;
      case 'x': {
        char32_t value = 0;
        int digits = 0;
        for (; digits < 4 && !text.empty() && IsHexDigit(text.front()); ++digits) {
          value = value * 16 + HexValue(text.front());
          text.remove_prefix(1);
        }
        name.push_back(digits == 0 ? U'x' : Fold(value));
        break;
      }
      default:
        if (escaped >= '0' && escaped <= '7') {
          char32_t value = static_cast<char32_t>(escaped - '0');
          for (int digits = 1;
               digits < 3 && !text.empty() && text.front() >= '0' && text.front() <= '7';
               ++digits) {
            value = value * 8 + static_cast<char32_t>(text.front() - '0');
            text.remove_prefix(1);
          }
          name.push_back(value);
        } else {
          name.push_back(Fold(static_cast<unsigned char>(escaped)));
        }
    }
  }
  return std::nullopt;
}

// Reads comma-separated hex bytes, following "\" continuations onto the next
// lines. Returns false for data that does not parse; the lines consumed stay
// consumed, as in Wine's loader.
bool TakeHexData(std::string_view line, LineReader& lines, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  for (;;) {
    while (!line.empty() && IsHexDigit(line.front())) {
      unsigned value = 0;
      while (!line.empty() && IsHexDigit(line.front())) {
        value = value * 16 + HexValue(line.front());
        if (value > 0xFF)
          return false;
        line.remove_prefix(1);
      }
      bytes.push_back(static_cast<std::uint8_t>(value));
      SkipBlanks(line);
      if (!line.empty() && line.front() == ',')
        line.remove_prefix(1);
      SkipBlanks(line);
    }
    if (line.empty())
      return true;
    if (line.front() != '\\' || !lines.Next(line))
      return false;
    SkipBlanks(line);
  }
}

enum class ValueKind { Binary, Other, Malformed };

// Parses the data part of a value line (after "="), consuming continuation
// lines of hex data of any type.
ValueKind TakeValueData(std::string_view data, LineReader& lines,
                        std::vector<std::uint8_t>& bytes) {
  if (ConsumePrefix(data, "hex:"))
    return TakeHexData(data, lines, bytes) ? ValueKind::Binary : ValueKind::Malformed;
  if (ConsumePrefix(data, "hex(")) {
    // Typed hex data: the registry type number in hex. Type 3 is binary.
    unsigned long type = 0;
    bool anyDigit = false;
    while (!data.empty() && IsHexDigit(data.front())) {
      anyDigit = true;
      if (type <= 0xFFFFFFFFul)
        type = type * 16 + HexValue(data.front());
      data.remove_prefix(1);
    }
    if (!anyDigit || !ConsumePrefix(data, "):"))
      return ValueKind::Malformed;
    if (!TakeHexData(data, lines, bytes))
      return ValueKind::Malformed;
    return type == 3 ? ValueKind::Binary : ValueKind::Other;
  }
  if (data.starts_with("\"") || data.starts_with("str:\"") || data.starts_with("str(2):\"") ||
      data.starts_with("str(7):\"") || data.starts_with("dword:"))
    return ValueKind::Other;
  return ValueKind::Malformed;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadBinaryValue(std::string_view regFileText,
                                                         std::string_view keyPath,
                                                         std::string_view valueName) {
  // A UTF-8 byte order mark, as a Windows editor may leave, is no part of the
  // header line.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (regFileText.starts_with(kByteOrderMark))
    regFileText.remove_prefix(kByteOrderMark.size());
  LineReader lines(regFileText);
  std::string_view line;
  if (!lines.Next(line))
    return std::nullopt;
  while (!line.empty() && IsRegistrySpace(line.back()))
    line.remove_suffix(1);
  if (line != kRegistryHeader)
    return std::nullopt;  // Wine would not load such a file either

  const FoldedName wantedKey = FoldPlain(keyPath);
  const FoldedName wantedValue = FoldPlain(valueName);
  bool inWantedKey = false;
  std::optional<std::vector<std::uint8_t>> found;
  std::vector<std::uint8_t> bytes;
  while (lines.Next(line)) {
    SkipBlanks(line);
    if (line.empty())
      continue;
    if (line.front() == '[') {
      line.remove_prefix(1);
      const auto key = TakeEscapedName(line, ']');
      inWantedKey = key.has_value() && *key == wantedKey;
      continue;
    }
    std::optional<FoldedName> name;
    if (line.front() == '@') {
      line.remove_prefix(1);
      name.emplace();  // the key's default value has the empty name
    } else if (line.front() == '"') {
      line.remove_prefix(1);
      name = TakeEscapedName(line, '"');
    } else {
      continue;  // options (#...), comments (;...) and anything unrecognised
    }
    if (!name)
      continue;
    SkipBlanks(line);
    if (!ConsumePrefix(line, "="))
      continue;
    SkipBlanks(line);
    // Values of every key are parsed so that their continuation lines are
    // consumed the same way whichever key is wanted.
    const ValueKind kind = TakeValueData(line, lines, bytes);
    if (!inWantedKey || *name != wantedValue || kind == ValueKind::Malformed)
      continue;
    // A later line for the same value replaces an earlier one.
    if (kind == ValueKind::Binary)
      found = bytes;
    else
      found.reset();
  }
  return found;
}

std::string UserRegistryPath() {
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix != nullptr && *prefix != '\0')
    return std::string(prefix) + "/user.reg";
  std::string home;
  if (const char* fromEnvironment = std::getenv("HOME"); fromEnvironment != nullptr)
    home = fromEnvironment;
  if (home.empty()) {
    // Wine itself falls back to the password database.
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384, '\0');
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 &&
        result != nullptr && result->pw_dir != nullptr)
      home = result->pw_dir;
  }
  if (home.empty())
    return {};
  return home + "/.wine/user.reg";
}

}  // namespace trimscribe
