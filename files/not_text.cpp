// Binary files told from text.
#include "files/not_text.h"

#include <cstddef>

namespace trimscribe {

namespace {

using namespace std::string_view_literals;

struct Signature {
  std::string_view Start;
  std::string_view What;  // "a PNG image"
};

// Pictures the digitizer opens, by their first bytes.
constexpr Signature kImages[] = {
    {"\x89PNG\r\n\x1A\n"sv, "a PNG image"},
    {"\xFF\xD8\xFF"sv, "a JPEG image"},
    {"GIF87a"sv, "a GIF image"},
    {"GIF89a"sv, "a GIF image"},
    {"II*\0"sv, "a TIFF image"},
    {"MM\0*"sv, "a TIFF image"},
    {"BM"sv, "a BMP image"},
};

// More than one byte in this many a control character, and a few of them at
// least, and it is no text: a stray NUL in a text file is a damaged line,
// which the reader names.
constexpr std::size_t kControlShare = 20;
constexpr std::size_t kFewControls = 4;

}  // namespace

std::optional<std::string> WideEncoding(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE\0\0"sv) || bytes.starts_with("\0\0\xFE\xFF"sv))
    return "UTF-32";
  if (bytes.starts_with("\xFF\xFE"sv) || bytes.starts_with("\xFE\xFF"sv))
    return "UTF-16";
  const std::string_view head = bytes.substr(0, 256);
  if (head.size() < 4)
    return std::nullopt;
  // Zero bytes at each position modulo 4.
  std::size_t zeros[4] = {};
  for (std::size_t i = 0; i < head.size(); ++i)
    zeros[i % 4] += head[i] == 0 ? 1 : 0;
  const std::size_t quarter = head.size() / 4;
  const auto all = [&](int at) { return zeros[at] >= quarter; };
  const auto none = [&](int at) { return zeros[at] == 0; };
  if ((all(1) && all(2) && all(3) && none(0)) || (all(0) && all(1) && all(2) && none(3)))
    return "UTF-32";
  if ((all(1) && all(3) && none(0) && none(2)) || (all(0) && all(2) && none(1) && none(3)))
    return "UTF-16";
  return std::nullopt;
}

std::string PdfDocumentText() {
  return "The file is a PDF document, not a text of calibration points; to read a chart in it, "
         "open it in the chart digitizer.";
}

bool IsStrayControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 32 && c != '\t' && c != '\n' && c != '\f' && c != '\r') || byte == 127;
}

std::optional<std::string> NotTextReason(std::string_view bytes) {
  if (bytes.starts_with("%PDF-"))
    return PdfDocumentText();
  const auto picture = [](std::string_view what) {
    return "The file is " + std::string(what) +
           ", not a text of calibration points; to read the chart on it, open it in the chart "
           "digitizer.";
  };
  for (const Signature& image : kImages) {
    // "BM" alone could begin a text; a BMP's size field follows it.
    if (bytes.starts_with(image.Start) &&
        (image.Start != "BM" || (bytes.size() > 14 && bytes.substr(6, 4) == "\0\0\0\0"sv)))
      return picture(image.What);
  }
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP")
    return picture("a WebP image");
  if (bytes.starts_with("PK\x03\x04"sv)) {
    return "The file is a ZIP archive (a spreadsheet or an office document is one), not a text "
           "of calibration points; save its table as text (CSV) and read that.";
  }
  if (WideEncoding(bytes))
    return std::nullopt;
  // An SVG drawing is text, but a chart rather than a table.
  const std::string_view head = bytes.substr(0, 1024);
  const std::size_t start = head.find_first_not_of(" \t\r\n");
  if (start != std::string_view::npos && head[start] == '<' &&
      head.find("<svg") != std::string_view::npos)
    return picture("an SVG drawing");
  const std::string_view text = bytes.substr(0, bytes.find('\x1A'));
  std::size_t controls = 0;
  for (char c : text)
    controls += IsStrayControl(c) ? 1 : 0;
  if (controls >= kFewControls && controls * kControlShare > text.size()) {
    return "The file is not text: it holds binary data (" + std::to_string(controls) +
           " control characters in " + std::to_string(text.size()) + " bytes).";
  }
  return std::nullopt;
}

}  // namespace trimscribe
