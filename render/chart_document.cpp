// PDF pages through the PDF binding, SVG charts through QSvgRenderer, both
// drawn into PageRecorder for their paths and text.
#include "render/chart_document.h"

#include <poppler/qt6/poppler-qt6.h>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "digitize/digitize_error.h"
#include "render/image_checks.h"
#include "render/image_loader.h"
#include "render/page_recorder.h"
#include "render/svg_text.h"

namespace trimscribe {

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
  if (text.size() < end.size())
    return false;
  return std::equal(end.rbegin(), end.rend(), text.rbegin(),
                    [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

// The binding reports every oddity of a file in its own words on the
// terminal; the refusal says what matters.
void QuietBinding() {
  static std::once_flag once;
  std::call_once(once, [] {
    Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
  });
}

using Clock = std::chrono::steady_clock;

QVariant DeadlineVariant(Clock::time_point deadline) {
  return QVariant::fromValue<qint64>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count());
}

bool PastDeadline(const QVariant& closure) {
  return Clock::now().time_since_epoch() > std::chrono::nanoseconds(closure.value<qint64>());
}

std::string Mib(long long bytes) {
  return std::to_string(bytes >> 20) + " MiB";
}

// The SVG renderer's complaints (a <use> of a <symbol> it does not draw)
// stay off the terminal.
class QuietSvg {
 public:
  QuietSvg()
      : previous_(
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {})) {}
  QuietSvg(const QuietSvg&) = delete;
  QuietSvg& operator=(const QuietSvg&) = delete;
  ~QuietSvg() { qInstallMessageHandler(previous_); }

 private:
  QtMessageHandler previous_;
};

// The SVG text of a file, expanded from gzip for SVGZ, after the image
// loader's bounds on size and nesting.
QByteArray SvgMarkup(const std::string& path) {
  RequireBoundedSvg(path);
  QByteArray text = SmallSvgText(path, QFileInfo(QString::fromStdString(path)).size());
  if (text.isEmpty())
    throw DigitizeError("Cannot open " + path + ": the file cannot be read.");
  return text;
}

}  // namespace

bool IsPdfFile(const std::string& path) {
  // Only a regular file is looked into: opening a pipe would wait for it.
  QFile file(QString::fromStdString(path));
  if (QFileInfo(file).isFile() && file.open(QIODevice::ReadOnly) && file.peek(5) == "%PDF-")
    return true;
  return EndsWith(path, ".pdf");
}

bool IsSvgFile(const std::string& path) {
  return EndsWith(path, ".svg") || EndsWith(path, ".svgz");
}

bool IsChartDocument(const std::string& path) {
  return IsSvgFile(path) || IsPdfFile(path);
}

ChartDocument::ChartDocument(const std::string& path, std::chrono::milliseconds readTime,
                             DocumentFormat format)
    : path_(path), readTime_(readTime) {
  const QString name = QString::fromStdString(path);
  const QFileInfo info(name);
  if (!info.exists())
    throw DigitizeError("Cannot open " + path + ": the file does not exist.");
  if (!info.isFile())
    throw DigitizeError("Cannot open " + path + ": it is not a file.");
  if (info.size() == 0)
    throw DigitizeError(path + " is empty: it holds no document.");
  if (format == DocumentFormat::Detect && !IsPdfFile(path)) {
    RequireBoundedSvg(path);
    return;
  }
  if (info.size() > kMaxDocumentBytes) {
    throw DigitizeError(path + " is larger than " + Mib(kMaxDocumentBytes) +
                        ", more than any certificate needs: refused before reading it.");
  }
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly))
    throw DigitizeError("Cannot open " + path + ": " + file.errorString().toStdString() + ".");
  const QByteArray bytes = file.readAll();
  if (bytes.size() != info.size())
    throw DigitizeError("Cannot read " + path + ": the file changed or could not be read whole.");
  QuietBinding();
  pdf_ = Poppler::Document::loadFromData(bytes);
  if (!pdf_)
    throw DigitizeError("Cannot read " + path + ": the PDF document is damaged or not a PDF.");
  if (pdf_->isLocked()) {
    throw DigitizeError("Cannot read " + path +
                        ": the PDF document is encrypted with a password; save it without "
                        "one first.");
  }
  const int pages = pdf_->numPages();
  if (pages <= 0)
    throw DigitizeError("Cannot read " + path + ": the PDF document is damaged: it has no pages.");
  if (pages > kMaxDocumentPages) {
    throw DigitizeError(path + " has " + std::to_string(pages) + " pages, more than the " +
                        std::to_string(kMaxDocumentPages) + " a document may have here.");
  }
}

ChartDocument::~ChartDocument() = default;
ChartDocument::ChartDocument(ChartDocument&&) noexcept = default;
ChartDocument& ChartDocument::operator=(ChartDocument&&) noexcept = default;

int ChartDocument::PageCount() const {
  return pdf_ ? pdf_->numPages() : 1;
}

std::string ChartDocument::PageName(int page) const {
  if (PageCount() == 1)
    return path_;
  return path_ + " page " + std::to_string(page + 1);
}

void ChartDocument::RequirePage(int page) const {
  if (page < 0 || page >= PageCount()) {
    throw DigitizeError(path_ + " has " + std::to_string(PageCount()) +
                        (PageCount() == 1 ? " page" : " pages") + ": there is no page " +
                        std::to_string(page + 1) + ".");
  }
}

VectorPage ChartDocument::ReadPage(int page) const {
  RequirePage(page);
  const Clock::time_point deadline = Clock::now() + readTime_;
  const std::string tooLong = PageName(page) + ": reading the drawing took longer than " +
                              std::to_string(readTime_.count() / 1000) +
                              " s, more than any chart needs: stopped.";
  if (!pdf_) {
    const QByteArray markup = SvgMarkup(path_);
    QSvgRenderer renderer(markup);
    if (!renderer.isValid())
      throw DigitizeError("Cannot read " + path_ + ": the SVG document is damaged.");
    // Drawn in the view box's own units, where the markup places its text.
    QRectF box = renderer.viewBoxF();
    if (box.isEmpty())
      box = QRectF(QPointF(0, 0), QSizeF(renderer.defaultSize()));
    if (box.isEmpty() || box.width() > 1e6 || box.height() > 1e6)
      throw DigitizeError("Cannot read " + path_ + ": the SVG document has no usable size.");
    PageRecorder recorder(box.width(), box.height(), deadline);
    {
      const QuietSvg quiet;
      QPainter painter(&recorder);
      renderer.render(&painter, QRectF(0, 0, box.width(), box.height()));
    }
    if (recorder.Stopped()) {
      if (Clock::now() > deadline)
        throw DigitizeError(tooLong);
      throw DigitizeError(PageName(page) + ": " + *recorder.Stopped() +
                          ", more than any chart needs: stopped.");
    }
    VectorPage result = std::move(recorder.Page());
    result.Texts = ReadSvgTexts(markup);
    return result;
  }

  const std::unique_ptr<Poppler::Page> source(pdf_->page(page));
  if (!source)
    throw DigitizeError("Cannot read " + PageName(page) + ": the page is damaged.");
  const QSizeF size = source->pageSizeF();
  if (!(size.width() > 0 && size.height() > 0) || size.width() > 14400 || size.height() > 14400) {
    throw DigitizeError("Cannot read " + PageName(page) + ": the page has no usable size.");
  }
  // The painter back end cannot be stopped part-way; the text pass can,
  // and runs through the same content (forms nested to draw each other
  // billions of times included) without rasterising it: a page that does
  // not run through within the time is found by it first. Its words are the
  // page's text, as glyphs reach the painter as shapes without their
  // characters.
  const auto words =
      source->textList(Poppler::Page::Rotate0, &PastDeadline, DeadlineVariant(deadline));
  if (Clock::now() > deadline)
    throw DigitizeError(tooLong);
  // The painter back end falls over a font that is neither embedded nor
  // found on this system (a damaged font entry): such a page's drawing is
  // not read through it.
  if (const auto fonts = pdf_->newFontIterator(page); fonts && fonts->hasNext()) {
    for (const Poppler::FontInfo& font : fonts->next()) {
      if (!font.isEmbedded() && (font.file().isEmpty() || font.name().isEmpty())) {
        throw DigitizeError(
            "Cannot read " + PageName(page) + ": it uses a font (" +
            (font.name().isEmpty() ? std::string("with no name") : font.name().toStdString()) +
            ") that is neither in the document nor on this system.");
      }
    }
  }
  pdf_->setRenderBackend(Poppler::Document::QPainterBackend);
  PageRecorder recorder(size.width(), size.height(), deadline);
  {
    QPainter painter(&recorder);
    source->renderToPainter(&painter, 72, 72, -1, -1, -1, -1, Poppler::Page::Rotate0,
                            Poppler::Page::DontSaveAndRestore);
  }
  if (recorder.Stopped()) {
    if (Clock::now() > deadline)
      throw DigitizeError(tooLong);
    throw DigitizeError(PageName(page) + ": " + *recorder.Stopped() +
                        ", more than any chart needs: stopped.");
  }
  if (Clock::now() > deadline)
    throw DigitizeError(tooLong);
  VectorPage result = std::move(recorder.Page());
  result.Texts.clear();
  for (const auto& word : words) {
    const QString text = word->text().trimmed();
    if (text.isEmpty())
      continue;
    const QRectF box = word->boundingBox();
    result.Texts.push_back(
        {text.toStdString(), {box.left(), box.top(), box.right(), box.bottom()}});
  }
  return result;
}

double ScannedImageDpi(const VectorPage& page) {
  const double pageArea = page.Width * page.Height;
  for (const VectorImage& image : page.Images) {
    const double width = image.Box.Width();
    const double height = image.Box.Height();
    if (width <= 0 || height <= 0 || image.PixelWidth <= 0 || width * height < 0.25 * pageArea)
      continue;
    return std::max(image.PixelWidth / (width / 72), image.PixelHeight / (height / 72));
  }
  return 0;
}

QImage ChartDocument::RenderPage(int page, double* dpiUsed) const {
  RequirePage(page);
  if (!pdf_) {
    if (dpiUsed)
      *dpiUsed = 96;
    return LoadChartImage(path_);
  }
  const std::unique_ptr<Poppler::Page> source(pdf_->page(page));
  if (!source)
    throw DigitizeError("Cannot read " + PageName(page) + ": the page is damaged.");
  double dpi = kRenderDpi;
  const double scanned = ScannedImageDpi(ReadPage(page));
  if (scanned > 0)
    dpi = std::clamp(scanned, 72.0, 1200.0);
  const QSizeF size = source->pageSizeF();
  const double pixels = size.width() * size.height() * dpi * dpi / (72.0 * 72.0);
  if (pixels > static_cast<double>(kMaxChartPixels))
    dpi *= std::sqrt(static_cast<double>(kMaxChartPixels) / pixels) * 0.999;
  pdf_->setRenderBackend(Poppler::Document::SplashBackend);
  pdf_->setRenderHint(Poppler::Document::Antialiasing, true);
  pdf_->setRenderHint(Poppler::Document::TextAntialiasing, true);
  const QImage image =
      source->renderToImage(dpi, dpi, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr, nullptr,
                            &PastDeadline, DeadlineVariant(Clock::now() + readTime_));
  if (image.isNull())
    throw DigitizeError("Cannot read " + PageName(page) + ": the page could not be rendered.");
  if (dpiUsed)
    *dpiUsed = dpi;
  return image;
}

QImage LoadChartPage(const std::string& path, int page, double* dpi) {
  if (!IsPdfFile(path)) {
    QImage image = LoadChartImage(path);
    if (dpi) {
      // An SVG's drawing is read in its view box's units, which the picture
      // scales to its own size; an image has no page.
      *dpi = 72;
      if (IsSvgFile(path)) {
        const QuietSvg quiet;
        const QSvgRenderer renderer(QString::fromStdString(path));
        if (const QRectF box = renderer.viewBoxF(); box.width() > 0)
          *dpi = 72 * image.width() / box.width();
      }
    }
    return image;
  }
  return ChartDocument(path).RenderPage(page, dpi);
}

int ChartPageCount(const std::string& path) {
  return IsPdfFile(path) ? ChartDocument(path).PageCount() : 1;
}

}  // namespace trimscribe
