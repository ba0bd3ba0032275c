// Files that are not text at all, told by their first bytes and their control
// characters: what a user gives a text reader by mistake (a certificate's
// PDF, a scan of its chart, a spreadsheet, a binary curve). The readers refuse
// them as what they are and name what reads them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trimscribe {

// The refusal of a PDF document. PDFs are read by the chart digitizer, so
// this points there; reading tables of values out of a PDF would replace it.
std::string PdfDocumentText();

// Why `bytes` are no text, as the sentence a reader refuses them with; nothing
// for text in ASCII, UTF-8 or a single-byte code page (UTF-16 and UTF-32 are
// left to the reader, which names them). Text ends at character 26, as it
// does for the line splitter.
std::optional<std::string> NotTextReason(std::string_view bytes);

// "UTF-16" or "UTF-32" for text in those encodings, by its byte order mark
// or, without one, by zero bytes just where the high bytes of ASCII
// characters stand; nothing for anything else.
std::optional<std::string> WideEncoding(std::string_view bytes);

// Whether a byte is a control character no text file holds: everything below
// 32 but tab, line feed, form feed and carriage return, and DEL.
bool IsStrayControl(char c);

}  // namespace trimscribe
