// Tick labels read by Tesseract with the English data installed by the
// distribution's package; nothing is downloaded.
#pragma once

#include <memory>
#include <string>

#include "digitize/label_reader.h"

namespace trimscribe {

class TesseractReader : public LabelReader {
 public:
  // Throws DigitizeError, saying which file and package are missing, when
  // the language data cannot be found or loaded. Looks in TESSDATA_PREFIX
  // when that is set, else in the package's own folder.
  TesseractReader();
  ~TesseractReader() override;
  TesseractReader(const TesseractReader&) = delete;
  TesseractReader& operator=(const TesseractReader&) = delete;

  std::string ReadLine(const GrayImage& image) override;

  // Where the language data is looked for.
  static std::string DataFolder();

 private:
  struct Engine;
  std::unique_ptr<Engine> engine_;
};

}  // namespace trimscribe
