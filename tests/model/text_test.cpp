// The text helpers the readers share: line ends, byte order mark, blanks,
// UTF-8 characters.
#include "model/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trimscribe {
namespace {

// The text is a std::string so that a case can hold a NUL byte, and the name becomes the suffix of
// the test's name.
struct SplitCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};

class TextLines : public ::testing::TestWithParam<SplitCase> {};

TEST_P(TextLines, EndAtCrCrLfOrLfAndStopAtCharacter26) {
  // The result is a list of views. GetParam() returns a reference that outlives the test body, so
  // views into its text stay valid until they are copied for the comparison.
  const std::vector<std::string_view> lines = SplitTextLines(GetParam().text);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), GetParam().lines);
}

// CR followed by LF is one line end, but LF followed by CR is two, so "a\n\rb" has an empty line
// in the middle. Character 26 ends a line that has begun, as with "b", and adds no empty line when
// it comes right after a line end. Some literals are split because a hex escape takes in the hex
// digits after it: "\x1a" "b" in one piece would read as \x1ab. The explicit length 5 keeps the
// text after the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextLines,
    ::testing::Values(SplitCase{"Empty", "", {}}, SplitCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
                      SplitCase{"CrAlone", "a\rb\r", {"a", "b"}},
                      SplitCase{"LfAlone", "a\nb\n", {"a", "b"}},
                      SplitCase{"LfThenCrIsTwoLineEnds", "a\n\rb", {"a", "", "b"}},
                      SplitCase{"NoFinalLineEnd", "a\r\nb", {"a", "b"}},
                      SplitCase{"BlankLinesCount", "a\r\n\r\n\nb", {"a", "", "", "b"}},
                      SplitCase{"Character26EndsTheText", "a\r\nb\x1a\r\nc", {"a", "b"}},
                      SplitCase{"Character26AfterALineEnd",
                                "a\r\n\x1a"
                                "b",
                                {"a"}},
                      SplitCase{"ByteOrderMarkIsSkipped",
                                "\xEF\xBB\xBF"
                                "48000\r\nFQ Low",
                                {"48000", "FQ Low"}},
                      SplitCase{"ByteOrderMarkOnlyAtTheStart",
                                "a\r\n\xEF\xBB\xBF"
                                "b",
                                {"a",
                                 "\xEF\xBB\xBF"
                                 "b"}},
                      SplitCase{"TabsAndNulStayInTheLine",
                                std::string("a\tb\0c", 5),
                                {std::string("a\tb\0c", 5)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextHelpers, ByteOrderMarkAndBlanks) {
  EXPECT_EQ(WithoutByteOrderMark("\xEF\xBB\xBF"
                                 "20 1"),
            "20 1");
  // A mark that is not at the start is ordinary text and stays.
  EXPECT_EQ(WithoutByteOrderMark("20 \xEF\xBB\xBF"), "20 \xEF\xBB\xBF");
  EXPECT_EQ(Trim(" \t a b\t "), "a b");
  EXPECT_EQ(TrimLeft(" \ta "), "a ");
  EXPECT_TRUE(StartsWithNoCase("Sens FACTOR =1", "sens factor"));
  // A text shorter than the prefix is no match, even though it agrees as far as it goes.
  EXPECT_FALSE(StartsWithNoCase("Sens", "sens factor"));
  EXPECT_EQ(LinePrefix(12), "Line 12: ");
}

// A length of 0 stands for an empty text as well as for a front that is not valid UTF-8.
struct Utf8Case {
  const char* name;
  std::string text;
  std::size_t length;
};

class Utf8Characters : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Characters, LengthOfTheFrontCharacter) {
  EXPECT_EQ(Utf8CharacterLength(GetParam().text), GetParam().length);
}

// C0 80 would be a two-byte form of NUL, which UTF-8 forbids, and F5 would lead to values above
// U+10FFFF. A0 is a blank in Latin-1 but a continuation byte here, so it cannot start a character.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8Characters,
                         ::testing::Values(Utf8Case{"Empty", "", 0}, Utf8Case{"Ascii", "ab", 1},
                                           Utf8Case{"TwoBytes", "\u00B0C", 2},
                                           Utf8Case{"NarrowNoBreakSpace", "\u202F", 3},
                                           Utf8Case{"FourBytes", "\U0001F600", 4},
                                           Utf8Case{"LoneContinuationByte", "\x80", 0},
                                           Utf8Case{"OverlongLead", "\xC0\x80", 0},
                                           Utf8Case{"Latin1NoBreakSpace", "\xA0", 0},
                                           Utf8Case{"CutShort", "\xE2\x80", 0},
                                           Utf8Case{"BadContinuation", "\xC3x", 0},
                                           Utf8Case{"BeyondUnicode", "\xF5\x80\x80\x80", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trimscribe
