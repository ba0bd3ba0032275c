// The one place that talks to Tesseract.
#include "digitize/tesseract_reader.h"

#include <omp.h>
#include <tesseract/baseapi.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "digitize/digitize_error.h"

namespace trimscribe {

namespace {

// Where Debian's tesseract-ocr-eng puts its data for Tesseract 5.
constexpr const char* kPackageDataFolder = "/usr/share/tesseract-ocr/5/tessdata";

}  // namespace

// Defined here so that the header needs no Tesseract include.
struct TesseractReader::Engine {
  tesseract::TessBaseAPI Api;
};

// An empty TESSDATA_PREFIX counts as unset. The folder must hold eng.traineddata directly.
std::string TesseractReader::DataFolder() {
  if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix != nullptr && *prefix != '\0')
    return prefix;
  return kPackageDataFolder;
}

TesseractReader::TesseractReader() : engine_(std::make_unique<Engine>()) {
  const std::string folder = DataFolder();
  const std::filesystem::path data = std::filesystem::path(folder) / "eng.traineddata";
  std::error_code error;
  // With an error code the check does not throw; an unreadable path is reported as missing too.
  // Checking before Init keeps a missing file apart from one that fails to load.
  if (!std::filesystem::is_regular_file(data, error))
    throw DigitizeError("The text recognition's English language data (" + data.string() +
                        ") is missing: install the package tesseract-ocr-eng.");
  // A label is a number, not a dictionary word; the dictionaries are set at
  // start-up only.
  const std::vector<std::string> names = {"load_system_dawg", "load_freq_dawg"};
  const std::vector<std::string> values = {"0", "0"};
  // Names and values are paired by index; a nonzero result means failure.
  if (engine_->Api.Init(folder.c_str(), "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, &names,
                        &values, false) != 0)
    throw DigitizeError("The text recognition's English language data (" + data.string() +
                        ") could not be loaded: reinstall the package tesseract-ocr-eng.");
  engine_->Api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
  engine_->Api.SetVariable("tessedit_char_whitelist", kTickLabelCharacters);
  engine_->Api.SetVariable("debug_file", "/dev/null");
}

// Must stay in this file, since destroying the unique_ptr needs the complete Engine type.
TesseractReader::~TesseractReader() = default;

std::string TesseractReader::ReadLine(const GrayImage& image) {
  if (image.Width <= 0 || image.Height <= 0)
    return {};
  // A label is a few characters: starting threads for it costs more than
  // it saves, and on a busy machine idle threads spin against each other
  // (three times slower here than one thread). No active parallel level
  // runs every parallel region, whatever thread count it asks for, on the
  // calling thread alone.
  omp_set_max_active_levels(0);
  tesseract::TessBaseAPI& api = engine_->Api;
  api.SetImage(image.Pixels.data(), image.Width, image.Height, 1, image.Width);
  api.SetSourceResolution(300);
  const std::unique_ptr<char[]> text(api.GetUTF8Text());
  api.Clear();
  if (!text)
    return {};
  std::string line(text.get());
  while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
    line.pop_back();
  return line;
}

}  // namespace trimscribe
