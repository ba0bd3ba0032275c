/*
 * Checks how display colours are read from the text of a Wine registry file, first from strings in
 * memory and then from real files found through the environment. Helpers build a registry text
 * around a short body, and the expected colours are assembled here from the same bytes. A table
 * covers the variants of the format, fixed and mutated broken texts try the parser, and the last
 * tests write user.reg into a temporary folder and point WINEPREFIX or HOME at it. The expected
 * result is either the colours packed from the binary value or the whole default set.
 */
#include "platform/display_colors.h"
#include "platform/wine_registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace trimscribe {
namespace {

// A user.reg as Wine writes it, with `body` after the preamble.
std::string RegFile(const std::string& body, const std::string& lineEnd = "\n") {
  std::string text = "WINE REGISTRY Version 2" + lineEnd +
                     ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000" + lineEnd + lineEnd +
                     "#arch=win32" + lineEnd + lineEnd + "[Software\\\\Wine\\\\Fonts] 1700000000" +
                     lineEnd + "#time=1da0b1c2d3e4f50" + lineEnd + "\"Codepages\"=\"1252,437\"" +
                     lineEnd + lineEnd;
  std::size_t start = 0;
  // Each line of the body is cut at its newline and joined again with lineEnd, so one body serves
  // for both LF and CRLF files. A last line without a newline gets one, and an empty body adds
  // nothing.
  while (start < body.size()) {
    auto end = body.find('\n', start);
    if (end == std::string::npos)
      end = body.size();
    text += body.substr(start, end - start) + lineEnd;
    start = end + 1;
  }
  return text;
}

// Four backslashes in the source are two in the text, which is how the file writes one separator
// in a key path. The constant is a plain pointer, so joining it to a literal needs
// std::string(kKey) first.
constexpr const char* kKey =
    "[Software\\\\Quendelware\\\\Kalvoro] 1700000000\n#time=1da0b1c2d3e4f50\n";

// Hex data as Wine lays it out: comma separated, with "\" continuations.
std::string HexData(const std::vector<int>& bytes) {
  std::string text;
  char pair[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    text += pair;
    // No comma follows the last byte. The line is broken after bytes 20, 40 and so on, so 60 bytes
    // take three lines with two continuations.
    if (i + 1 < bytes.size())
      text += (i % 20 == 19) ? ",\\\n  " : ",";
  }
  return text;
}

std::vector<int> Counting(int count) {
  std::vector<int> bytes;
  for (int i = 0; i < count; ++i)
    bytes.push_back(i + 1);
  return bytes;
}

// The colours a value of `count` bytes 01 02 03 ... gives.
DisplayColors CountingColors(int count) {
  // Starts from black, then byte i goes into bits 8 * (i % 4) of word i / 4. For 7 bytes the words
  // are 0x04030201 and 0x00070605, and the rest stay 0.
  DisplayColors colors{};
  for (int i = 0; i < count; ++i)
    colors[static_cast<std::size_t>(i / 4)] |= static_cast<std::uint32_t>(i + 1) << (8 * (i % 4));
  return colors;
}

// Words not given stay 0, which is black. There must be no more words than slots, as the index is
// not checked here.
DisplayColors Colors(std::initializer_list<std::uint32_t> words) {
  DisplayColors colors{};
  std::size_t slot = 0;
  for (const auto word : words)
    colors[slot++] = word;
  return colors;
}

struct ColorsCase {
  const char* name;
  std::optional<std::string> file;
  DisplayColors expected;
};

class DisplayColorsFromRegistryTest : public ::testing::TestWithParam<ColorsCase> {};

TEST_P(DisplayColorsFromRegistryTest, GivesTheColors) {
  const ColorsCase& c = GetParam();
  // An absent file and an empty text are different inputs, so the optional is built by hand. The
  // view points into the parameter's own string, which outlives the call.
  const std::optional<std::string_view> text =
      c.file ? std::optional<std::string_view>(*c.file) : std::nullopt;
  EXPECT_EQ(DisplayColorsFromRegistry(text), c.expected);
}

// Bytes 01 02 03 00 make the little-endian word 0x00030201, and 00 00 ff 00 make 0x00FF0000.
const std::string kEightBytes = "\"Display Color\"=hex:01,02,03,00,00,00,ff,00";

// A missing key, another type, too many bytes or a bad hex digit give the whole default set, while
// a binary value that is short or even empty still counts and leaves the slots without bytes
// black. Of two lines for the same value the later one wins, unless it is malformed. The number in
// hex(n) is the registry type, where 3 is binary and 7 a multi-string.
INSTANTIATE_TEST_SUITE_P(
    Table, DisplayColorsFromRegistryTest,
    ::testing::Values(
        ColorsCase{"ByteOrderMarkBeforeTheHeader", "\xEF\xBB\xBF" + RegFile(kKey + kEightBytes),
                   Colors({0x00030201, 0x00FF0000})},
        ColorsCase{"NoFile", std::nullopt, kDefaultColors},
        ColorsCase{"EmptyFile", "", kDefaultColors},
        ColorsCase{"NoKey", RegFile(""), kDefaultColors},
        ColorsCase{"KeyWithoutTheValue", RegFile(std::string(kKey) + "\"Other\"=hex:ff,ff,ff,00"),
                   kDefaultColors},
        // Little-endian words; slots 2 to 5 stay black instead of taking defaults.
        ColorsCase{"EightBytesSetSlotsZeroAndOne", RegFile(kKey + kEightBytes),
                   Colors({0x00030201, 0x00FF0000})},
        ColorsCase{"SevenBytesFillPartOfSlotOne",
                   RegFile(std::string(kKey) + "\"Display Color\"=hex:" + HexData(Counting(7))),
                   CountingColors(7)},
        ColorsCase{"EmptyBinaryValueLeavesAllBlack",
                   RegFile(std::string(kKey) + "\"Display Color\"=hex:"), DisplayColors{}},
        ColorsCase{"SixtyBytesOverContinuationLines",
                   RegFile(std::string(kKey) + "\"Display Color\"=hex:" + HexData(Counting(60))),
                   CountingColors(60)},
        ColorsCase{"SixtyFourBytesAreTooLong",
                   RegFile(std::string(kKey) + "\"Display Color\"=hex:" + HexData(Counting(64))),
                   kDefaultColors},
        ColorsCase{
            "CrLfLineEnds",
            RegFile(std::string(kKey) + "\"Display Color\"=hex:" + HexData(Counting(60)), "\r\n"),
            CountingColors(60)},
        ColorsCase{"DwordType", RegFile(std::string(kKey) + "\"Display Color\"=dword:00000010"),
                   kDefaultColors},
        ColorsCase{"StringType", RegFile(std::string(kKey) + "\"Display Color\"=\"00,00,00\""),
                   kDefaultColors},
        ColorsCase{"ExpandStringType",
                   RegFile(std::string(kKey) + "\"Display Color\"=str(2):\"%HOME%\""),
                   kDefaultColors},
        ColorsCase{"MultiStringHexType",
                   RegFile(std::string(kKey) + "\"Display Color\"=hex(7):41,00,00,00,00,00"),
                   kDefaultColors},
        ColorsCase{"TypedHexOfTheBinaryType",
                   RegFile(std::string(kKey) + "\"Display Color\"=hex(3):01,02,03,00,00,00,ff,00"),
                   Colors({0x00030201, 0x00FF0000})},
        ColorsCase{"KeyAndValueNamesIgnoreLetterCase",
                   RegFile("[SOFTWARE\\\\quendelware\\\\KALVORO] 1700000000\n"
                           "\"DISPLAY color\"=hex:01,02,03,00,00,00,ff,00"),
                   Colors({0x00030201, 0x00FF0000})},
        ColorsCase{"SameValueUnderAnotherKey",
                   RegFile("[Software\\\\Quendelware\\\\Other] 1700000000\n" + kEightBytes +
                           "\n[Software\\\\Quendelware\\\\Kalvoro\\\\Sub] 1700000000\n" +
                           kEightBytes + "\n[Software\\\\Quendelware] 1700000000\n" + kEightBytes),
                   kDefaultColors},
        ColorsCase{"ValueAfterTheKeyHasEnded",
                   RegFile(std::string(kKey) + "\"Other\"=dword:00000001\n\n" +
                           "[Software\\\\Quendelware\\\\Other] 1700000000\n" + kEightBytes),
                   kDefaultColors},
        ColorsCase{"OtherValuesAroundIt",
                   RegFile(std::string(kKey) + "@=\"default\"\n\"Colors\"=hex(7):41,00,\\\n" +
                           "  00,00\n" + kEightBytes + "\n\"Window\"=dword:00000010"),
                   Colors({0x00030201, 0x00FF0000})},
        ColorsCase{"LaterLineReplacesEarlier",
                   RegFile(std::string(kKey) + "\"Display Color\"=hex:ff\n" + kEightBytes),
                   Colors({0x00030201, 0x00FF0000})},
        ColorsCase{"MalformedLaterLineIsIgnored",
                   RegFile(std::string(kKey) + kEightBytes + "\n\"Display Color\"=hex:01,zz"),
                   Colors({0x00030201, 0x00FF0000})},
        ColorsCase{"MalformedHexData",
                   RegFile(std::string(kKey) + "\"Display Color\"=hex:01,02,1ff"), kDefaultColors},
        ColorsCase{"ContinuationAtTheEndOfTheText",
                   RegFile(std::string(kKey) + "\"Display Color\"=hex:01,02,\\"), kDefaultColors},
        ColorsCase{"NotARegistryFile",
                   "[Software\\\\Quendelware\\\\Kalvoro]\n" + kEightBytes + "\n", kDefaultColors}),
    [](const ::testing::TestParamInfo<ColorsCase>& info) { return std::string(info.param.name); });

TEST(ReadBinaryValue, DecodesEscapedNames) {
  // Wine escapes characters beyond ASCII as \x.... and a quote as \".
  const std::string text = RegFile(
      "[Software\\\\M\\x00fcller] 1700000000\n"
      "\"Say \\\"hi\\\"\"=hex:0a,0B\n");
  // The lookup takes plain UTF-8 names and ignores letter case: the escape 00fc in the file
  // matches the two bytes C3 BC of the path. A u without the dots is another letter and finds
  // nothing.
  const auto bytes = ReadBinaryValue(text, "software\\m\xC3\xBCller", "say \"HI\"");
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{0x0A, 0x0B}));
  EXPECT_FALSE(ReadBinaryValue(text, "Software\\Muller", "Say \"hi\"").has_value());
}

// Inputs that once looked likely to trip a hand-written parser; each must be
// read without fault and give the defaults.
TEST(DisplayColorsFromRegistry, SurvivesMalformedText) {
  // With a valid first line the texts get past the header check, so the parser meets the damage
  // further on.
  const std::string header = "WINE REGISTRY Version 2\n";
  // An array and not a pointer, so that sizeof counts the NUL inside the name; built from a
  // pointer alone, the string would end there.
  static const char kWithNul[] = "[Software\\\\Quendelware\\\\Kalvoro]\n\"Display\0Color\"=hex:01";
  const std::vector<std::string> inputs = {
      header + "[",
      header + "[Software\\",
      header + "[Software\\\\Quendelware\\\\Kalvoro\\",
      header + "[Software\\\\Quendelware\\\\Kalvoro]\n\"",
      header + "[Software\\\\Quendelware\\\\Kalvoro]\n\"Display Color",
      header + "[Software\\\\Quendelware\\\\Kalvoro]\n\"Display Color\\",
      header + "[Software\\\\Quendelware\\\\Kalvoro]\n\"Display Color\"",
      header + "[Software\\\\Quendelware\\\\Kalvoro]\n\"Display Color\"=",
      header + "[Software\\\\Quendelware\\\\Kalvoro]\n\"Display Color\"=hex(",
      header + "[Software\\\\Quendelware\\\\Kalvoro]\n\"Display Color\"=hex(ffffffffffffffffff):",
      header +
          "[Software\\\\Quendelware\\\\Kalvoro]\n\"Display Color\"=hex:" + std::string(1000, 'f'),
      header +
          "[Software\\\\Quendelware\\\\Kalvoro]\n\"Display Color\"=hex:" + std::string(200, '\\'),
      header + "[Software\\\\Quendelware\\\\Kalvoro\\x]\n\"Display\\777 Color\\x\"=hex:01",
      header + "[\xF4\x8F\xBF\xBF\xF0\x9F\xE2\x82\xC3]\n\"\xFF\xFE\"=hex:01",
      header + std::string(kWithNul, sizeof kWithNul - 1),
      header + "\n\n\r\r\n\\\n",
  };
  for (const auto& input : inputs)
    EXPECT_EQ(DisplayColorsFromRegistry(input), kDefaultColors) << input;
}

// A cheap stand-in for fuzzing in every build: byte flips and truncations of
// a valid file must never fault (the sanitizer build turns a fault into a
// failure), and the colours are either the defaults or exactly the words of
// the binary value that the mutated file still holds.
TEST(DisplayColorsFromRegistry, SurvivesMutatedFiles) {
  const std::string valid =
      RegFile(std::string(kKey) + "\"Display Color\"=hex:" + HexData(Counting(60)));
  // Mostly characters that mean something in the format, so a flip is likely to break the
  // structure and not only a name. The last two are bytes beyond ASCII.
  const std::string alphabet = "\\\"[]=,:@#()\r\n x0f\x80\xC3";
  // A fixed seed makes each run try the same texts, so a failing round can be repeated. The
  // arithmetic is unsigned and may wrap.
  unsigned state = 12345;
  for (int round = 0; round < 3000; ++round) {
    std::string text = valid;
    for (int flips = 0; flips < 4; ++flips) {
      state = state * 1103515245 + 12345;
      // The low bits of this kind of generator repeat after a few steps, so position and character
      // are taken from higher ones.
      const std::size_t at = (state >> 8) % text.size();
      text[at] = alphabet[(state >> 20) % alphabet.size()];
    }
    state = state * 1103515245 + 12345;
    // Cuts 0 to 63 bytes off the end, which can reach into the hex data.
    text.resize(text.size() - (state >> 8) % 64);
    const DisplayColors colors = DisplayColorsFromRegistry(text);
    // The same parser gives the reference here, so this compares how the bytes become colours and
    // when the defaults apply. Whether the bytes themselves were parsed rightly is left to the
    // table above.
    const auto value = ReadBinaryValue(text, kColorsKeyPath, kColorsValueName);
    if (!value || value->size() > kColorsMaxBytes) {
      EXPECT_EQ(colors, kDefaultColors) << round;
      continue;
    }
    DisplayColors expected{};
    for (std::size_t i = 0; i < value->size(); ++i)
      expected[i / 4] |= std::uint32_t{(*value)[i]} << (8 * (i % 4));
    EXPECT_EQ(colors, expected) << round;
  }
}

// Sets or clears one environment variable for the life of the object.
class EnvironmentVariable {
 public:
  // A null value removes the variable, while an empty string sets it to an empty text. The old
  // value is copied before the change, since the pointer from getenv may not stay valid after
  // setenv.
  EnvironmentVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name))
      old_ = old;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvironmentVariable() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

 private:
  const char* name_;
  // No value means the variable was not set before, which is not the same as set but empty.
  std::optional<std::string> old_;
};

class ReadDisplayColorsTest : public ::testing::Test {
 protected:
  void Write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read. Binary mode keeps the line ends as given.
    std::ofstream(path, std::ios::binary) << text;
  }

  testing::TempFolder temp_;
  // Bound to temp_ while the fixture is constructed, so it has to be declared after it.
  const std::filesystem::path& folder_ = temp_.path();
};

TEST_F(ReadDisplayColorsTest, ReadsUserRegUnderWinePrefix) {
  Write(folder_ / "user.reg", RegFile(kKey + kEightBytes));
  EnvironmentVariable prefix("WINEPREFIX", folder_.c_str());
  EXPECT_EQ(UserRegistryPath(), (folder_ / "user.reg").string());
  EXPECT_EQ(ReadDisplayColors(), Colors({0x00030201, 0x00FF0000}));
}

TEST_F(ReadDisplayColorsTest, DefaultPrefixIsDotWineInHome) {
  Write(folder_ / ".wine" / "user.reg", RegFile(kKey + kEightBytes));
  // An empty WINEPREFIX counts as none, so the path falls back to .wine under HOME.
  EnvironmentVariable prefix("WINEPREFIX", "");
  EnvironmentVariable home("HOME", folder_.c_str());
  EXPECT_EQ(ReadDisplayColors(), Colors({0x00030201, 0x00FF0000}));
}

TEST_F(ReadDisplayColorsTest, NoReadableFileGivesDefaults) {
  EnvironmentVariable prefix("WINEPREFIX", folder_.c_str());
  EXPECT_EQ(ReadDisplayColors(), kDefaultColors);  // no user.reg at all

  std::filesystem::create_directory(folder_ / "user.reg");
  EXPECT_EQ(ReadDisplayColors(), kDefaultColors);  // a folder of that name
  std::filesystem::remove(folder_ / "user.reg");

  // A FIFO nobody writes to must not hang start-up.
  ASSERT_EQ(mkfifo((folder_ / "user.reg").c_str(), 0600), 0);
  EXPECT_EQ(ReadDisplayColors(), kDefaultColors);
}

TEST_F(ReadDisplayColorsTest, FileOverTheLimitGivesDefaults) {
  EnvironmentVariable prefix("WINEPREFIX", folder_.c_str());
  // The padding below brings the file to exactly kRegistryFileLimit bytes, which is still read.
  // The one byte appended afterwards takes it over the limit, although the value itself has not
  // changed.
  const std::string text = RegFile(kKey + kEightBytes);
  // Padded with blank lines after the value: sparse would read as NUL bytes.
  Write(folder_ / "user.reg", text + std::string(kRegistryFileLimit - text.size(), '\n'));
  EXPECT_EQ(ReadDisplayColors(), Colors({0x00030201, 0x00FF0000}));
  std::ofstream(folder_ / "user.reg", std::ios::binary | std::ios::app) << '\n';
  EXPECT_EQ(ReadDisplayColors(), kDefaultColors);
}

TEST_F(ReadDisplayColorsTest, UnreadableFileGivesDefaults) {
  if (geteuid() == 0)
    GTEST_SKIP() << "root reads files regardless of their mode";
  Write(folder_ / "user.reg", RegFile(kKey + kEightBytes));
  std::filesystem::permissions(folder_ / "user.reg", std::filesystem::perms::none);
  EnvironmentVariable prefix("WINEPREFIX", folder_.c_str());
  EXPECT_EQ(ReadDisplayColors(), kDefaultColors);
}

}  // namespace
}  // namespace trimscribe
