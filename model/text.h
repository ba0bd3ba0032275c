// Plain-text helpers the file readers and the settings readers share: lines,
// blanks, the "Line N: " prefix of a message, and UTF-8 characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace trimscribe {

// Lines end at CR, CR LF or LF; character 26 ends the text. A last line
// without a line end counts; nothing after the last line end does. A UTF-8
// byte order mark at the start, which editors on Windows put there, is
// skipped.
std::vector<std::string_view> SplitTextLines(std::string_view text);

// The text without a UTF-8 byte order mark in front.
std::string_view WithoutByteOrderMark(std::string_view text);

// Blanks are spaces and tabs.
bool IsBlank(char c);
std::string_view TrimLeft(std::string_view text);
std::string_view Trim(std::string_view text);
// ASCII letters compared without their case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// "Line 12: ", the start of a message about one line of a text file.
std::string LinePrefix(int line);

// The length in bytes of the well-formed UTF-8 character at the front of the
// text (a lead byte from C2 to F4 followed by its continuation bytes, or an
// ASCII byte); 0 for an empty text or a front that is no such character.
std::size_t Utf8CharacterLength(std::string_view text);

}  // namespace trimscribe
