// Writes the seed corpora of the fuzz targets: small files of each kind the
// readers meet, valid ones and the refusals and errors worth starting from.
// Usage: fuzz_make_seeds <fuzz/corpus folder>. The seeds are committed; run
// this again only to renew them (it overwrites files of the same names).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>

#include "files/analyzer_export.h"
#include "files/metafile.h"
#include "model/grid.h"
#include "tests/support/model_fixture.h"

namespace trimscribe {
namespace {

namespace fs = std::filesystem;

// Creates the folder when it is absent, replaces the file's whole content and ends the program
// with status 1 when the stream reports an error, so callers need no result to check. Seeds
// written before that stay on disk.
void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  // Binary mode keeps "\r\n", 0x1A and zero bytes as given, and truncation keeps the tail of a
  // longer earlier seed from surviving under the same name.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// Copies by iterator range, so zero bytes inside the records do not end the string early.
void Write(const fs::path& path, const Bytes& bytes) {
  Write(path, std::string(bytes.begin(), bytes.end()));
}

// Encodes the value on its own and copies it over the 24 bytes at record * 24; record 5, for
// example, takes bytes 120 to 143. Neighbouring records stay as they were.
void SetRecord(Bytes& bytes, std::size_t record, const GraphPoint& value) {
  Bytes encoded;
  AppendRecord(encoded, value);
  // A buffer too short for the record grows first, with zero bytes in any gap, so the copy below
  // never runs past the end.
  if (bytes.size() < (record + 1) * kRecordSize)
    bytes.resize((record + 1) * kRecordSize);
  std::copy(encoded.begin(), encoded.end(),
            bytes.begin() + static_cast<std::ptrdiff_t>(record * kRecordSize));
}

// A metafile at the rate with a raised grid point and `points` connection
// points spread between the end points.
Bytes Metafile(std::int32_t rate, int points = 3,
               const RulerValues& ruler = {20, 20000, 100, 10, -10, 50}) {
  testing::ModelFixture m(rate);
  (*m.state.Graph)[5].Magnitude = 2.0;
  ConnectionList& list = m.state.Connections;
  // The upper end point must be saved before the loop, which overwrites list[2] as soon as
  // `points` is 3 or more. It goes back in as the last entry; with `points` at 2 the loop does
  // nothing and the list keeps its two end points. `points` must be at least 2.
  const GraphPoint top = list[2];
  // With 5 points the loop fills entries 2 to 4 at 140, 200 and 260 Hz, and the saved end point
  // becomes entry 5.
  list.Count = points;
  for (int i = 2; i < points; ++i)
    list[i] = {20.0 + 60.0 * i, 1.0 + 0.01 * i, 0.001 * i};
  list[points] = top;
  return BuildMetafile(m.state, ruler);
}

void MetafileSeeds(const fs::path& dir) {
  Write(dir / "start-48000.mcm", Metafile(48000, 2, {}));
  Write(dir / "points-44100.mcm", Metafile(44100));
  Write(dir / "points-24000.mcm", Metafile(24000, 5));
  Bytes smooth = Metafile(48000);
  // The cuts at 312, 313 and 314 records (7488, 7512 and 7536 bytes) lie one record apart, so each
  // seed ends at a different step of what follows the graph.
  smooth.resize(312 * kRecordSize);
  Write(dir / "smooth-no-tail.kmr", smooth);
  Bytes reference = Metafile(44100);
  SetRecord(reference, 1, {-10, 2.0, 0});
  Write(dir / "reference-2.mcm", reference);
  Bytes partial = Metafile(48000);
  // One byte beyond whole records: the length is no longer a multiple of 24.
  partial.push_back(7);
  Write(dir / "one-extra-byte.mcm", partial);
  Bytes shortGraph = Metafile(48000);
  shortGraph.resize(100 * kRecordSize);
  Write(dir / "ends-in-graph.mcm", shortGraph);
  Bytes oneRuler = Metafile(48000);
  oneRuler.resize(313 * kRecordSize);
  Write(dir / "ends-after-first-ruler.mcm", oneRuler);
  Bytes empty = Metafile(48000);
  empty.resize(314 * kRecordSize);
  Write(dir / "empty-tail.mcm", empty);
  Bytes rate = Metafile(48000, 2);
  SetRecord(rate, 0, {16, 22050, 2});
  Write(dir / "rate-22050.mcm", rate);
  // Record 0 is replaced whole, so nothing of the 22050 header carries over into this second file
  // made from the same buffer.
  SetRecord(rate, 0, {16, -47999.6, 2});
  Write(dir / "rate-negative-fraction.mcm", rate);
  Bytes layout = Metafile(48000, 2);
  SetRecord(layout, 1, {0.0, 1.0, 0});
  Write(dir / "layout-mark-zero.mcm", layout);
  testing::ModelFixture analyzer(44100);
  Write(dir / "analyzer-export.kmc", BuildAnalyzerExport(analyzer.state));

  // Odd values a file may hold: NaN, infinities, zero and negative levels,
  // an end marker early in the graph, and a list longer than 320 points.
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  Bytes odd = Metafile(48000, 4);
  SetRecord(odd, 10, {kNaN, 1, 0});
  SetRecord(odd, 11, {200, kInf, -kInf});
  SetRecord(odd, 12, {210, 0, kNaN});
  SetRecord(odd, 13, {220, -1, 0});
  Write(dir / "odd-values.mcm", odd);
  // Built by hand rather than cut from a full metafile: 12000 is half the 24000 in the first
  // record, so the graph reaches half the rate at record 3 and three more records follow it.
  Bytes early;
  AppendRecord(early, {16, 24000, 2});
  AppendRecord(early, {-1, 0.5, 0});
  AppendRecord(early, {100, 1, 0});
  AppendRecord(early, {12000, 1, 0});
  AppendRecord(early, {1, 2, 3});
  AppendRecord(early, {4, 5, 6});
  AppendRecord(early, {kNaN, 1, 0});
  Write(dir / "early-end-marker.mcm", early);
  Bytes longList = Metafile(24000, 2);
  // The 330 appended records exceed 320 by themselves, whatever the metafile already holds.
  for (int i = 0; i < 330; ++i)
    AppendRecord(longList, {100.0 + i, 1, 0});
  Write(dir / "list-over-320.mcm", longList);
  Bytes noMarker;
  AppendRecord(noMarker, {16, 48000, 2});
  AppendRecord(noMarker, {-10, 1, 0});
  // The frequencies run from 10 to 340, far below 24000, half the rate in the first record, so no
  // record here can mark the end of the graph.
  for (int i = 0; i < 331; ++i)
    AppendRecord(noMarker, {10.0 + i, 3, 0});
  Write(dir / "no-end-marker.mcm", noMarker);
  Bytes oneRecord = Metafile(48000);
  oneRecord.resize(kRecordSize);
  Write(dir / "one-record.mcm", oneRecord);
}

std::string Header(std::string_view rate) {
  return std::string(rate) +
         "\r\nFQ Low\r\n20\r\nFQ High\r\n20000\r\nMM FQ\r\n100\r\nDBMax\r\n10\r\n"
         "DBMIN\r\n-10\r\nMM DB\r\n50\r\nValues: Frequency Amplitude Phase\r\n";
}

// The selector byte in front of a text seed.
std::string Sel(char selector) {
  // Built by count, because a selector of 0 passed as a C string would give an empty string.
  return std::string(1, selector);
}

void TextSeeds(const fs::path& dir) {
  // The first byte picks the separators: 0 ".", 1 ",", 2 "," with U+202F,
  // 3 "." with "'", 4 "," with a blank, 5 the Arabic pair.
  Write(dir / "end-points.txt", Sel(0) + Header("48000") + "16.11328125 0 0\r\n23625 0 0\r\n");
  Write(dir / "insert-update.txt", Sel(0) + Header("48000") + "1000 6 90\r\n1000.5 3 0\r\n");
  Write(dir / "rate-44100.txt",
        Sel(0) + Header("44100") + "100 -3.5 12.25\r\n2000 40 270\r\n5000 1E1 -1e2\r\n");
  std::string many = Sel(0) + Header("24000");
  // Gives 270 to 10020 Hz in steps of 250, below the 12000 that is half the rate, with levels from
  // -3 to 3 and phases from -180 to 171.
  for (int i = 1; i <= 40; ++i)
    many += std::to_string(20 + 250 * i) + " " + std::to_string(i % 7 - 3) + " " +
            std::to_string(i * 9 % 360 - 180) + "\r\n";
  Write(dir / "many-points.txt", many);
  Write(dir / "comma-decimal.txt", Sel(1) + Header("48000") + "1000,5 -3,25 12,5\r\n");
  Write(dir / "french-grouping.txt",
        Sel(2) + Header("48000") + "1\u202F000,5 -3,25 12,5\r\n2\u202F000 1 1\r\n");
  Write(dir / "blank-grouping.txt", Sel(4) + Header("48000") + "1000,5 -3,25  12,5 \r\n");
  Write(dir / "rate-trailing-blank.txt", Sel(0) + "44100 \r\n");
  Write(dir / "rate-96000.txt", Sel(0) + "96000\r\n");
  Write(dir / "rate-only.txt", Sel(0) + "24000\r\n");
  Write(dir / "ends-in-ruler.txt", Sel(0) + "24000\r\n20\r\n30\r\n");
  Write(dir / "line-feeds-only.txt", Sel(0) + "48000\nFQ Low\n20\n1000 6 90\n");
  Write(dir / "bad-level.txt",
        Sel(0) + Header("48000") + "1000 6 90\r\n2000  6 90\r\n3000 1 1\r\n");
  Write(dir / "bad-phase.txt", Sel(0) + Header("48000") + "1000 6 ninety\r\n");
  Write(dir / "tabs.txt", Sel(0) + Header("48000") + "1000\t6\t90\r\n");
  // The lines before "300 2 2" begin with something other than 1 to 9, which the connection text
  // target does not allow for a point. The literal is split after \x1A because a hex escape would
  // otherwise take in the digits 400.
  Write(dir / "skipped-lines.txt", Sel(0) + Header("48000") +
                                       "0 1 1\r\n-5 1 1\r\n.5 1 1\r\n 7 1 1\r\nx\r\n\r\n"
                                       "300 2 2\r\n\x1A"
                                       "400 1 1\r\n");
  // The target lets only the fourth and fifth ruler texts begin with a minus, so the leading -20
  // cannot be the first. That leaves 30, 40, 50, -10, -20 and 60 for the six places, with no
  // keywords between them.
  Write(dir / "negative-ruler.txt",
        Sel(0) + "48000\r\n-20\r\n30\r\n40\r\n50\r\n-10\r\n-20\r\n60\r\n7000 1 1\r\n");
  Write(dir / "above-half-rate.txt", Sel(0) + Header("24000") + "15000 3 45\r\n");
}

// A user.reg as Wine writes it, with the colour value in the given form.
std::string Registry(const std::string& value, std::string_view lineEnd = "\n") {
  // The value gets its own line inside the key. The key after it holds a "Display Color" too, with
  // ff,ff, so a reader that ignores key names would pick up the wrong bytes.
  std::string text =
      "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
      "#arch=win64\n\n"
      "[Software\\\\Wine\\\\Fonts] 1700000000\n#time=1d9a2b3c4d5e6f7\n"
      "\"Codepages\"=\"1252,437\"\n\n"
      "[Software\\\\Quendelware\\\\Kalvoro] 1700000001\n#time=1d9a2b3c4d5e6f8\n"
      "\"Window\"=dword:00000001\n" +
      value + "\n\n[Software\\\\Other] 1700000002\n\"Display Color\"=hex:ff,ff\n";
  // Converting after the text is joined also changes the line breaks inside `value`, such as those
  // after the backslashes from HexBytes.
  if (lineEnd != "\n") {
    std::string converted;
    for (const char c : text) {
      if (c == '\n')
        converted += lineEnd;
      else
        converted += c;
    }
    return converted;
  }
  return text;
}

// Byte i is (seed + 37 * i) modulo 256: seed 9 gives 09,2e,53. As 37 is odd, no value repeats
// within 256 bytes, so a misplaced byte shows.
std::string HexBytes(int count, int perLine, int seed) {
  std::string text;
  static const char* const kDigits = "0123456789abcdef";
  for (int i = 0; i < count; ++i) {
    const int byte = (seed + 37 * i) & 0xFF;
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
    // No comma or line break follows the last byte: 60 bytes at 20 a line break after 20 and 40
    // only. `perLine` must not be 0.
    if (i + 1 < count) {
      text += ',';
      if ((i + 1) % perLine == 0)
        text += "\\\n  ";
    }
  }
  return text;
}

void RegistrySeeds(const fs::path& dir) {
  Write(dir / "colors-60-bytes.reg", Registry("\"Display Color\"=hex:" + HexBytes(60, 19, 0)));
  Write(dir / "colors-typed.reg", Registry("\"display color\"=hex(3):" + HexBytes(24, 24, 9)));
  Write(dir / "colors-crlf.reg", Registry("\"Display Color\"=hex:" + HexBytes(60, 20, 3), "\r\n"));
  Write(dir / "colors-too-long.reg", Registry("\"Display Color\"=hex:" + HexBytes(64, 16, 5)));
  Write(dir / "colors-string.reg", Registry("\"Display Color\"=\"not binary\""));
  Write(dir / "colors-dword.reg", Registry("\"Display Color\"=dword:00ff00ff"));
  Write(dir / "colors-other-type.reg", Registry("\"Display Color\"=hex(7):41,00,00,00"));
  Write(dir / "colors-malformed.reg", Registry("\"Display Color\"=hex:1g,zz"));
  // The line break inside the argument puts two values of the same name into one key.
  Write(dir / "colors-twice.reg",
        Registry("\"Display Color\"=hex:01,02\n\"Display Color\"=hex:" + HexBytes(8, 4, 1)));
  Write(
      dir / "escaped-names.reg",
      "WINE REGISTRY Version 2\n[Software\\\\Quendelware\\\\Kalv\\x00f6ro]\n"
      "\"Display\\x0020Color\"=hex:01\n[Software\\\\Quendel\\\\\"ware\\\\Kalvoro]\n"
      "\"Disp\\\"lay\"=hex:02\n[Software\\\\Quendelware\\\\Kalvoro]\n\"Display \\\"Color\"=hex:03\n"
      "@=hex:04\n\"Display Color\"=hex:0a,0b,\\\n");
  Write(dir / "no-header.reg",
        "REGEDIT4\n[Software\\\\Quendelware\\\\Kalvoro]\n"
        "\"Display Color\"=hex:01,02\n");
  Write(dir / "header-only.reg", "WINE REGISTRY Version 2   \r\n");
}

// Takes a view with its length, so a selector byte of 0 at the front is kept; the literals passed
// here need the s suffix for the same reason.
void Seed(const fs::path& path, std::string_view text) {
  Write(path, std::string(text));
}

// Writes nine bytes: the selector with its high bit set, then the double's raw bytes in the host's
// order. The high bit sets these seeds apart from the text ones, whose first byte is 0 to 5;
// selector 2 becomes 0x82.
void Value(const fs::path& path, std::uint8_t selector, double value) {
  std::string bytes(1, static_cast<char>(selector | 0x80));
  char raw[sizeof value];
  // Copying the bytes keeps the exact pattern, which matters for negative zero, NaN and the
  // subnormal value.
  std::memcpy(raw, &value, sizeof value);
  bytes.append(raw, sizeof raw);
  Write(path, bytes);
}

void NumberSeeds(const fs::path& dir) {
  using std::string_literals::operator""s;
  // The selector is a literal of its own because \x00 directly before 1.5 would read the 1 as
  // another hex digit. The suffix applies to the joined literal.
  Seed(dir / "plain.txt",
       "\x00"
       "1.5"s);
  Seed(dir / "blanks-exponent.txt",
       "\x00"
       "  -2.5e+3 "s);
  Seed(dir / "grouped.txt",
       "\x00"
       "20,000.5"s);
  Seed(dir / "two-groups.txt",
       "\x00"
       "1,000,000"s);
  Seed(dir / "comma.txt",
       "\x01"
       "20.000,5"s);
  Seed(dir / "french.txt",
       "\x02"
       "1\u202F000,25"s);
  Seed(dir / "swiss.txt",
       "\x03"
       "1'234.5"s);
  Seed(dir / "blank-thousands.txt",
       "\x04"
       "1 000,5"s);
  Seed(dir / "arabic.txt",
       "\x05"
       "12\u066C345\u066B5"s);
  Seed(dir / "overflow.txt",
       "\x00"
       "1e400"s);
  Seed(dir / "tiny.txt",
       "\x00"
       "4.9e-324"s);
  Seed(dir / "letters.txt",
       "\x00"
       "12a"s);
  Seed(dir / "sign-only.txt",
       "\x00"
       "-"s);
  Seed(dir / "dot-only.txt",
       "\x00"
       "."s);
  // Four hundred nines are close to 1e400, beyond the largest double of about 1.8e308, this time
  // without an exponent.
  Seed(dir / "long-digits.txt", Sel(0) + std::string(400, '9') + ".5");
  Value(dir / "value-zero.bin", 0, 0.0);
  Value(dir / "value-negative-zero.bin", 1, -0.0);
  Value(dir / "value-tenth.bin", 2, 0.1);
  Value(dir / "value-large.bin", 0, 123456789.987654321);
  Value(dir / "value-max.bin", 5, std::numeric_limits<double>::max());
  Value(dir / "value-min-normal.bin", 0, std::numeric_limits<double>::min());
  Value(dir / "value-subnormal.bin", 1, std::numeric_limits<double>::denorm_min());
  Value(dir / "value-nan.bin", 0, std::numeric_limits<double>::quiet_NaN());
  Value(dir / "value-infinity.bin", 4, -std::numeric_limits<double>::infinity());
  Value(dir / "value-ruler.bin", 2, 99999.6);
}

}  // namespace
}  // namespace trimscribe

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <fuzz/corpus folder>\n", argv[0]);
    return 2;
  }
  // The folder need not exist, since Write creates the parents of each file.
  const std::filesystem::path root = argv[1];
  trimscribe::MetafileSeeds(root / "metafile");
  trimscribe::TextSeeds(root / "connection_text");
  trimscribe::RegistrySeeds(root / "registry");
  trimscribe::NumberSeeds(root / "numbers");
  return 0;
}
