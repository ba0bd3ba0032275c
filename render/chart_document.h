// Chart documents for the digitizer and the calibration import: PDF files
// (certificates, data sheets) through the PDF binding, and SVG charts through
// QSvgRenderer. Each page can be rendered to pixels for the window and the
// image pipeline, or read as its drawing (paths, text items, placed images)
// for the vector chart and table readers.
#pragma once

#include <QImage>
#include <chrono>
#include <memory>
#include <string>

#include "digitize/vector_page.h"

namespace Poppler {
class Document;
}

namespace trimscribe {

// Bounds on what a document may hold before it is read: its bytes and
// pages, and the time one page's reading may take.
inline constexpr long long kMaxDocumentBytes = 64LL << 20;
inline constexpr int kMaxDocumentPages = 2000;
inline constexpr std::chrono::milliseconds kPageReadTime{10'000};
// The resolution pages are rendered at, unless a page is one scanned image.
inline constexpr double kRenderDpi = 300;

// Whether the file is read as a document rather than an image: PDF by its
// first bytes, SVG and SVGZ by their name.
bool IsPdfFile(const std::string& path);
bool IsSvgFile(const std::string& path);
bool IsChartDocument(const std::string& path);

// How a file is taken: by its first bytes and name, or as PDF whatever
// they say.
enum class DocumentFormat { Detect, Pdf };

class ChartDocument {
 public:
  // Throws DigitizeError naming the file when it is missing, over the
  // bounds, encrypted with a password, damaged or not a document. SVG needs
  // the application object (for its fonts).
  explicit ChartDocument(const std::string& path,
                         std::chrono::milliseconds readTime = kPageReadTime,
                         DocumentFormat format = DocumentFormat::Detect);
  ~ChartDocument();
  ChartDocument(ChartDocument&&) noexcept;
  ChartDocument& operator=(ChartDocument&&) noexcept;

  const std::string& Path() const { return path_; }
  bool IsPdf() const { return pdf_ != nullptr; }
  int PageCount() const;

  // The page's drawing in points; page is 0-based. Throws DigitizeError
  // naming the file and page when the drawing is over the recorder's limits
  // or its reading runs past the time limit.
  VectorPage ReadPage(int page) const;

  // The page in pixels: at kRenderDpi, or at the embedded image's own
  // resolution when the page is one scanned image, held to the image
  // loader's pixel limit. The resolution used is returned in dpi.
  QImage RenderPage(int page, double* dpi = nullptr) const;

  // "CERT.pdf page 2" for a document of several pages, else the name.
  std::string PageName(int page) const;

 private:
  void RequirePage(int page) const;

  std::string path_;
  std::unique_ptr<Poppler::Document> pdf_;
  std::chrono::milliseconds readTime_;
};

// What the digitizer window shows for a file: an image or SVG as the image
// loader reads it, a PDF's page (0-based) rendered as RenderPage does, with
// the refusals of either. Page points (an SVG's view box units) map to its
// pixels by `*dpi` / 72.
QImage LoadChartPage(const std::string& path, int page = 0, double* dpi = nullptr);
// How many pages the window offers: a PDF's, else 1.
int ChartPageCount(const std::string& path);

// The resolution, in dpi, of the one image that covers most of the page
// (a scan saved as PDF), or 0 when the page is not one.
double ScannedImageDpi(const VectorPage& page);

}  // namespace trimscribe
