// The digitizer window's controls and the steps from image to trace.
#include "ui/digitizer_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <numbers>
#include <string>

#include "digitize/axes_finder.h"
#include "digitize/digitize_error.h"
#include "digitize/inks.h"
#include "digitize/messages.h"
#include "digitize/tesseract_reader.h"
#include "files/command_error.h"
#include "files/file_io.h"
#include "render/chart_document.h"
#include "render/document_curves.h"
#include "render/image_loader.h"
#include "ui/background_work.h"
#include "ui/chart_image_view.h"

namespace trimscribe {

namespace {

// Turns a chart picture into frequency and level points. Read loads the pixels in a background
// step; the reference table's text gives calibration_, the map between pixels and values; a search
// or trace fills curves_, and ShowCurve copies one entry into trace_, which the user edits and
// then applies, overlays or saves. The table is the source for the reference points and
// calibration_ is a cache of it, so code that changes a row resets the cache, then calls
// UpdateGuide to rebuild what depends on it, then Commit to record an undo step. Background steps
// work on captured copies, and their second function changes the window.
enum Column { kX, kY, kHz, kDb, kResidual, kColumns };
// The columns before kResidual hold what the user gives. The residual is computed from them, so it
// stays out of Rows, and with that out of undo snapshots and the test for a stale trace.
constexpr int kValueColumns = 4;

// How far from a click, in screen pixels, its curve may be.
constexpr double kClickReach = 7;
// A reference point does not fit the others from the calibration's misfit
// residual, or from this share of the image's diagonal on a large scan.
constexpr double kMisfitShare = 0.004;
// How far from right angles the frequency and level lines may cross before
// the map is named as sheared: more than any scan's skew or photo's
// keystone over a chart.
constexpr double kMostShearDegrees = 12;

// One decimal, with "." whatever the locale, because QString::number ignores it. 12.34 is written
// as "12.3", and PixelCell tries this same form first when it reads the cell back.
QString Number(double value) {
  return QString::number(value, 'f', 1);
}

// A pixel position as the cells write it ("." always) or as the user types
// it.
std::optional<double> PixelCell(const QString& text, const NumberSeparators& separators) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if (ok && std::isfinite(value))
    return value;
  return ParseGroupedFloat(text.trimmed().toStdString(), separators);
}

// Three significant digits, as much as a reading off a chart can stand
// behind.
QString Hz(double frequency, const NumberSeparators& separators) {
  // Written as a negated comparison so that NaN is caught together with zero and negative values,
  // before log10 sees them.
  if (!(frequency > 0) || !std::isfinite(frequency))
    return "? Hz";
  // The scale is the place value of the third digit. For 1234 it is 10, giving 123.4, then 123,
  // then 1230; for 56.78 it is 0.1, giving 568 and then 56.8.
  const double scale = std::pow(10.0, std::floor(std::log10(frequency)) - 2);
  const double rounded = std::nearbyint(frequency / scale) * scale;
  // The decimals follow the rounded value, not the one passed in: 9.996 rounds up to 10 and so
  // prints as 10.0, still three digits.
  const int decimals = rounded < 10 ? 2 : rounded < 100 ? 1 : 0;
  return QString::fromStdString(FormatGrouped(rounded, 15, decimals, separators)) + " Hz";
}

// The hyphen is swapped for the true minus sign U+2212, so this text is meant for labels and
// messages rather than for the table's cells.
QString Db(double level, const NumberSeparators& separators) {
  return QString::fromStdString(FormatGrouped(level, 4, 1, separators)).replace('-', "\u2212") +
         " dB";
}

// The part of an image inside a rectangle.
RgbaImage Crop(const RgbaImage& image, const QRect& area) {
  // The caller must pass a rectangle that lies inside the image, since no row or column is checked
  // below; WorkArea returns such a rectangle. The whole image comes back as a plain copy.
  if (area == QRect(0, 0, image.Width, image.Height))
    return image;
  RgbaImage part(area.width(), area.height());
  for (int y = 0; y < area.height(); ++y) {
    // The offset is multiplied out in size_t because a large scan's row times width can pass the
    // range of int.
    const auto from = image.Pixels.begin() +
                      static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y + area.top()) *
                                                      static_cast<std::size_t>(image.Width) +
                                                  static_cast<std::size_t>(area.left()));
    std::copy(from, from + area.width(),
              part.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * area.width());
  }
  return part;
}

// Degrees by which the map's frequency and level lines miss crossing at a
// right angle in the image.
double ShearDegrees(const AxisCalibration& map, ChartValue at) {
  // Takes a short step along each axis, a tenth of a decade and one decibel, and measures the
  // angle between the two directions in pixels. Steps of (10, 0) and (0, -5) give 0 degrees; (10,
  // 0) and (2, -5) meet at about 68 degrees and give about 22.
  const PixelPoint o = map.PixelAt(at);
  const PixelPoint u = map.PixelAt({at.U + 0.1, at.V});
  const PixelPoint v = map.PixelAt({at.U, at.V + 1});
  const double ax = u.X - o.X, ay = u.Y - o.Y, bx = v.X - o.X, by = v.Y - o.Y;
  const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
  // A step that covers no distance, or a NaN one, has no direction. It gets 90, the largest result
  // possible, so such a map ranks as badly sheared.
  if (!(la > 0) || !(lb > 0))
    return 90;
  // Rounding can leave the quotient a hair outside -1 to 1, where acos returns NaN; the clamp
  // prevents that.
  const double cosine = std::clamp((ax * bx + ay * by) / (la * lb), -1.0, 1.0);
  return std::abs(90 - std::acos(cosine) * 180 / std::numbers::pi);
}

const char* kStaleTrace =
    "The trace was made from the reference points as they were before the last change: trace "
    "the curve again (Trace, or click it) before Apply.";

}  // namespace

// The suffix decides first, in either letter case, without opening the file. With a suffix on
// neither list, Qt looks at the file itself, and one whose image format it cannot tell is not a
// chart.
bool IsChartFile(const QString& path) {
  static const QStringList kCharts = {"png", "jpg", "jpeg", "bmp", "tif", "tiff", "webp",
                                      "gif", "svg", "svgz", "pdf", "ppm", "pgm",  "pbm"};
  static const QStringList kCurves = {"mcm", "kmr", "kmc", "kcd", "txt", "frd", "cal", "csv"};
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (kCharts.contains(suffix))
    return true;
  if (kCurves.contains(suffix))
    return false;
  return !QImageReader::imageFormat(path).isEmpty();
}

// The text reader is slow to start and not to be used by two steps at once:
// a cancelled step may still be reading when the next begins.
struct DigitizerWindow::SharedReader {
  // Held for as long as a step uses the reader, its creation included, so two overlapping searches
  // take turns.
  std::mutex Lock;
  // Empty until the first axis search makes it. The step captures the shared pointer to this
  // struct, so the reader and its lock stay alive even if the window is gone before a cancelled
  // step ends.
  std::unique_ptr<LabelReader> Reader;
};

// Builds the controls and connects them but reads nothing: Open starts the first step. The dialogs
// are held by reference, so they must outlive the window.
DigitizerWindow::DigitizerWindow(std::string path, Dialogs& dialogs, NumberSeparators separators,
                                 Actions actions, QWidget* parent)
    : QMainWindow(parent),
      path_(std::move(path)),
      dialogs_(dialogs),
      separators_(std::move(separators)),
      actions_(std::move(actions)),
      reader_(std::make_shared<SharedReader>()),
      work_(new BackgroundWork(this)) {
  setObjectName("DigitizerWindow");
  setWindowTitle(QFileInfo(QString::fromStdString(path_)).fileName() +
                 " \u2014 Digitize Chart Image");

  auto* central = new QWidget(this);
  auto* layout = new QHBoxLayout(central);
  // The view reports gestures and this window changes the data. The two move callbacks change it
  // without committing, and EditFinished commits, so however many moves come before it they make
  // one undo step.
  view_ = new ChartImageView(
      image_,
      {.Clicked = [this](PixelPoint pixel,
                         Qt::KeyboardModifiers modifiers) { ImageClicked(pixel, modifiers); },
       .Moved = [this](std::size_t index, PixelPoint pixel) { TracePointMoved(index, pixel); },
       .Deleted = [this](std::size_t index) { TracePointDeleted(index); },
       .ReferenceMoved = [this](std::size_t index,
                                PixelPoint pixel) { ReferenceMoved(index, pixel); },
       .ReferenceDeleted = [this](std::size_t index) { ReferenceDeleted(index); },
       .ReferenceSelected =
           [this](std::size_t index) {
             // Without the blocker, currentCellChanged would call SelectReference on the view that
             // has just reported the selection.
             const QSignalBlocker block(references_);
             references_->setCurrentCell(static_cast<int>(index), kHz);
           },
       .EditFinished = [this] { Commit(); },
       .Pointer =
           [this](std::optional<PixelPoint> pixel) {
             pointer_ = pixel;
             UpdateReadout();
           },
       .ZoomChanged =
           [this](double zoom) {
             // Below a tenth a whole percentage is too coarse, so one decimal is kept: 0.053 shows
             // as 5.3 % and 0.5 as 50 %.
             zoom_->setText(QString("Zoom %1 %").arg(zoom * 100, 0, 'f', zoom < 0.1 ? 1 : 0));
           },
       .PanelDrawn = [this](QRectF panel) { SetPanel(panel); }},
      central);
  layout->addWidget(view_, 1);

  // The column of controls: the steps' controls scroll rather than being
  // cut off in a small window; the buttons that end a step stay in view.
  side_ = new QWidget(central);
  side_->setObjectName("controls");
  side_->setFixedWidth(320);
  layout->addWidget(side_);
  auto* column = new QVBoxLayout(side_);
  column->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(side_);
  scroll->setObjectName("controlsScroll");
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* steps = new QWidget(scroll);
  scroll->setWidget(steps);
  column->addWidget(scroll, 1);
  auto* side = new QVBoxLayout(steps);
  side->setContentsMargins(0, 0, 4, 0);

  guide_ = new QLabel(side_);
  guide_->setObjectName("guide");
  guide_->setWordWrap(true);
  guide_->setFrameShape(QFrame::StyledPanel);
  guide_->setMargin(4);
  guide_->setTextFormat(Qt::PlainText);
  side->addWidget(guide_);

  // Shown for a document of several pages only.
  pageRow_ = new QWidget(side_);
  auto* pageLayout = new QHBoxLayout(pageRow_);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  pageLayout->addWidget(new QLabel("Page", pageRow_));
  pageBox_ = new QSpinBox(pageRow_);
  pageBox_->setObjectName("pageBox");
  // With tracking off, valueChanged waits until the number is finished; otherwise typing 12 would
  // first open page 1.
  pageBox_->setKeyboardTracking(false);
  pageBox_->setToolTip("The document's page to digitize");
  pageLayout->addWidget(pageBox_, 1);
  pageRow_->setVisible(false);
  side->addWidget(pageRow_);
  // The box counts pages from 1, while page_ and OpenPage count from 0.
  connect(pageBox_, &QSpinBox::valueChanged, this, [this](int page) { OpenPage(page - 1); });

  side->addWidget(new QLabel("Reference points", side_));
  references_ = new QTableWidget(0, kColumns, side_);
  references_->setObjectName("referenceTable");
  references_->setHorizontalHeaderLabels({"x", "y", "Hz", "dB", "\u00b1 px"});
  references_->horizontalHeaderItem(kResidual)->setToolTip(
      "How far, in pixels, the point lies from the map the other points make");
  references_->verticalHeader()->setVisible(false);
  references_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  references_->setMinimumHeight(100);
  references_->verticalHeader()->setDefaultSectionSize(references_->fontMetrics().height() + 6);
  side->addWidget(references_);
  referenceCheck_ = new QLabel(side_);
  referenceCheck_->setObjectName("referenceCheck");
  referenceCheck_->setWordWrap(true);
  referenceCheck_->setVisible(false);
  side->addWidget(referenceCheck_);
  evidence_ = new QLabel(side_);
  evidence_->setObjectName("axesEvidence");
  evidence_->setWordWrap(true);
  evidence_->setVisible(false);
  evidence_->setStyleSheet("color: #006030;");
  side->addWidget(evidence_);
  auto* referenceButtons = new QHBoxLayout;
  auto* removeReference = new QPushButton("Remove reference", side_);
  removeReference->setObjectName("removeReferenceButton");
  referenceButtons->addWidget(removeReference);
  findAxesButton_ = new QPushButton("Find Axes", side_);
  findAxesButton_->setObjectName("findAxesButton");
  findAxesButton_->setToolTip(
      "Read the reference points off the chart's frame, grid lines and tick labels");
  referenceButtons->addWidget(findAxesButton_);
  side->addLayout(referenceButtons);

  auto* viewButtons = new QGridLayout;
  gridBox_ = new QCheckBox("Show fitted grid", side_);
  gridBox_->setObjectName("gridBox");
  gridBox_->setToolTip(
      "Draw the frequency and level lines the reference points make over the image: they "
      "should lie on the chart's own");
  viewButtons->addWidget(gridBox_, 0, 0, 1, 2);
  panelButton_ = new QPushButton("Limit to Panel", side_);
  panelButton_->setObjectName("panelButton");
  panelButton_->setCheckable(true);
  panelButton_->setToolTip("Drag a rectangle over one panel of the chart: every step keeps to it");
  wholeButton_ = new QPushButton("Whole Image", side_);
  wholeButton_->setObjectName("wholeImageButton");
  wholeButton_->setEnabled(false);
  viewButtons->addWidget(panelButton_, 1, 0);
  viewButtons->addWidget(wholeButton_, 1, 1);
  side->addLayout(viewButtons);

  auto* form = new QFormLayout;
  color_ = new QLineEdit(side_);
  color_->setObjectName("curveColor");
  color_->setPlaceholderText("RRGGBB or click the curve");
  color_->setToolTip("The curve's colour; Enter traces it");
  form->addRow("Curve colour", color_);
  tolerance_ = new QDoubleSpinBox(side_);
  tolerance_->setObjectName("tolerance");
  tolerance_->setRange(0, kMaxTolerance);
  tolerance_->setDecimals(0);
  tolerance_->setValue(kDefaultTolerance);
  tolerance_->setToolTip(
      QString("How far (0 to %1) a pixel's colour may be from the curve's").arg(kMaxTolerance));
  form->addRow("Tolerance", tolerance_);
  side->addLayout(form);

  side->addWidget(new QLabel("Curves found", side_));
  curveList_ = new QListWidget(side_);
  curveList_->setObjectName("curveList");
  curveList_->setMinimumHeight(60);
  curveList_->setWordWrap(true);
  curveList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  curveList_->setToolTip("Click a curve to show and trace it");
  side->addWidget(curveList_, 1);

  auto* traceButtons = new QHBoxLayout;
  traceButton_ = new QPushButton("Trace", side_);
  traceButton_->setObjectName("traceButton");
  auto* fitButton = new QPushButton("Fit to window", side_);
  fitButton->setObjectName("fitButton");
  traceButtons->addWidget(traceButton_);
  traceButtons->addWidget(fitButton);
  column->addLayout(traceButtons);
  auto* curveButtons = new QHBoxLayout;
  overlayButton_ = new QPushButton("Add as Overlay", side_);
  overlayButton_->setObjectName("overlayButton");
  overlayButton_->setToolTip("Show the curve shown here over the editor's chart");
  saveButton_ = new QPushButton("Save Curve...", side_);
  saveButton_->setObjectName("saveCurveButton");
  saveButton_->setToolTip("Write the curve shown here to a text file of frequencies and levels");
  curveButtons->addWidget(overlayButton_);
  curveButtons->addWidget(saveButton_);
  column->addLayout(curveButtons);
  // Only on a chart with a phase axis in degrees.
  phaseButton_ = new QPushButton("Use as Phase Curve", side_);
  phaseButton_->setObjectName("phaseButton");
  phaseButton_->setToolTip(
      "Read the curve shown on the chart's axis in degrees as the phase of the curve applied");
  phaseButton_->setVisible(false);
  column->addWidget(phaseButton_);
  applyButton_ = new QPushButton("Apply", side_);
  applyButton_->setObjectName("applyButton");
  applyButton_->setToolTip("Make the curve shown here the editor's curve");
  auto* closeButton = new QPushButton("Close", side_);
  closeButton->setObjectName("closeButton");
  auto* endButtons = new QHBoxLayout;
  endButtons->addWidget(applyButton_);
  endButtons->addWidget(closeButton);
  column->addLayout(endButtons);
  setCentralWidget(central);

  status_ = new QLabel(this);
  status_->setObjectName("status");
  statusBar()->addWidget(status_, 1);
  cancelButton_ = new QPushButton("Cancel", this);
  cancelButton_->setObjectName("cancelButton");
  cancelButton_->setVisible(false);
  statusBar()->addWidget(cancelButton_);
  readout_ = new QLabel(this);
  readout_->setObjectName("readout");
  readout_->setMinimumWidth(180);
  statusBar()->addPermanentWidget(readout_);
  zoom_ = new QLabel(this);
  zoom_->setObjectName("zoomLevel");
  statusBar()->addPermanentWidget(zoom_);

  // cellChanged fires for each item set, whether by the user or by code. Cells being restored and
  // the computed column are ignored; any other change drops the cached map, refreshes and then
  // commits. The reset has to come before UpdateGuide, which would otherwise check the new values
  // against the old map.
  connect(references_, &QTableWidget::cellChanged, this, [this](int, int column) {
    if (restoring_ || column >= kValueColumns)
      return;
    calibration_.reset();
    UpdateGuide();
    Commit();
  });
  // Qt reports row -1 when no cell is current, which clears the selection in the view.
  connect(references_, &QTableWidget::currentCellChanged, this, [this](int row) {
    view_->SelectReference(row >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(row))
                                    : std::nullopt);
  });
  connect(removeReference, &QPushButton::clicked, this, [this] {
    const int row = references_->currentRow();
    if (row >= 0)
      ReferenceDeleted(static_cast<std::size_t>(row));
  });
  connect(findAxesButton_, &QPushButton::clicked, this, [this] { FindAxesClicked(); });
  connect(gridBox_, &QCheckBox::toggled, this, [this](bool on) { ShowGrid(on); });
  connect(panelButton_, &QPushButton::toggled, view_, &ChartImageView::SetPanelMode);
  connect(wholeButton_, &QPushButton::clicked, this, [this] { SetPanel(std::nullopt); });
  connect(color_, &QLineEdit::returnPressed, this, [this] { TraceCurve(); });
  connect(curveList_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { ShowCurve(curveList_->row(item)); });
  connect(traceButton_, &QPushButton::clicked, this, [this] { TraceCurve(); });
  connect(fitButton, &QPushButton::clicked, view_, &ChartImageView::FitToWindow);
  connect(applyButton_, &QPushButton::clicked, this, [this] { ApplyClicked(); });
  connect(overlayButton_, &QPushButton::clicked, this, [this] { OverlayClicked(); });
  connect(saveButton_, &QPushButton::clicked, this, [this] { SaveCurveClicked(); });
  connect(phaseButton_, &QPushButton::clicked, this, [this] { PhaseClicked(); });
  connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
  connect(cancelButton_, &QPushButton::clicked, this, [this] { CancelClicked(); });
  // A cell being edited takes Esc for itself first; a running step is
  // cancelled before the window closes.
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] {
    if (Busy())
      CancelClicked();
    else
      close();
  });
  // One action per command, so the platform's keys and Ctrl+Shift+Z do not
  // compete as separate shortcuts.
  auto* undo = new QAction("Undo", this);
  undo->setObjectName("digitizerUndo");
  undo->setShortcuts(QKeySequence::Undo);
  auto* redo = new QAction("Redo", this);
  redo->setObjectName("digitizerRedo");
  QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
  if (!redoKeys.contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)))
    redoKeys << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
  redo->setShortcuts(redoKeys);
  addAction(undo);
  addAction(redo);
  connect(undo, &QAction::triggered, this, [this] { Undo(); });
  connect(redo, &QAction::triggered, this, [this] { Redo(); });

  // This disables the column of controls but not the image, so the handlers for clicks and drags
  // on the image check Busy themselves.
  connect(work_, &BackgroundWork::Started, this, [this](const QString& step) {
    side_->setEnabled(false);
    status_->setText(step + "\u2026");
  });
  // Cancel becomes visible on this signal rather than on Started. It sits in the status bar,
  // outside the disabled column, so it can take the focus.
  connect(work_, &BackgroundWork::ShowBusy, this, [this](const QString& step) {
    status_->setText(step + "\u2026");
    cancelButton_->setVisible(true);
    cancelButton_->setFocus();
    // The pointer still points: the magnifier follows it throughout.
    side_->setCursor(Qt::BusyCursor);
    view_->setCursor(Qt::BusyCursor);
  });
  connect(work_, &BackgroundWork::Finished, this, [this](bool cancelled) {
    side_->setEnabled(true);
    side_->unsetCursor();
    view_->SetPanelMode(panelButton_->isChecked());
    cancelButton_->setVisible(false);
    status_->setText(cancelled ? "Cancelled: nothing was changed." : QString());
    // Cancelling the very first read leaves nothing to show, so the window closes. closing_ marks
    // that closeEvent is itself cancelling the step, in which case close() must not be entered
    // again.
    if (cancelled && !Loaded() && !closing_)
      close();
  });

  // The view gets a pointer to trace_, not a list of its own, so the code that replaces, adds or
  // removes points calls SetTrace again afterwards, and a moved point needs just a repaint.
  view_->SetTrace(&trace_);
  setMinimumSize(720, 520);
  // As large as the picture needs, within the screen at any scale.
  resize(QSize(1180, 760).boundedTo(screen()->availableGeometry().size() * 9 / 10));
  UpdateGuide();
}

DigitizerWindow::~DigitizerWindow() {
  // The view is a child widget, so Qt destroys it in the base class destructor, after this
  // window's members are gone. Its callbacks and its trace pointer refer to those members, so it
  // has to be detached here, while they still exist.
  view_->Detach();
}

bool DigitizerWindow::Busy() const {
  return work_->Busy();
}

void DigitizerWindow::CancelClicked() {
  work_->Cancel();
}

void DigitizerWindow::Open() {
  Read(page_);
}

// Reads a page, counted from 0, in two parts. The first function works on copies of the path and
// page number and fills Opened without touching the window; the second moves the outcome into the
// members. page_, pageCount_ and phase_ change after get() has returned, so a page that fails to
// read leaves them alone.
void DigitizerWindow::Read(int page) {
  const std::string path = path_;
  struct Opened {
    std::shared_ptr<const RgbaImage> Pixels;
    Rgb Paper;
    int Pages = 1;
    std::optional<DocumentReading> Document;
    std::optional<PhaseScale> Phase;  // the chart's axis in degrees, in pixels
    bool Table = false;               // the page holds a table of values and no chart
  };
  work_->Start<Opened>(
      "Opening " + QFileInfo(QString::fromStdString(path_)).fileName(),
      [path, page] {
        Opened read;
        // An ordinary picture keeps the defaults: one page, no drawing to read curves from and no
        // phase scale.
        if (!IsChartDocument(path)) {
          read.Pixels = std::make_shared<const RgbaImage>(LoadChartPixels(path));
        } else {
          // The page drawn as the window shows it, and, where its chart is
          // drawn as paths, its curves read from them.
          double dpi = 0;
          read.Pixels =
              std::make_shared<const RgbaImage>(ToRgbaImage(LoadChartPage(path, page, &dpi)));
          if (IsPdfFile(path))
            read.Pages = ChartPageCount(path);
          try {
            DocumentReading reading = ReadDocumentCurves(path, page);
            read.Table = reading.Source == CurveSource::Table;
            if (reading.Source == CurveSource::Paths) {
              if (reading.Phase) {
                // Its degrees are over page points, which lie half a pixel
                // in from the rendered pixels' centres.
                const double k = 72 / dpi;
                // The matrix turns a pixel's y into page points and passes x through. At 144 dpi k
                // is 0.5, so pixel row 10 becomes 5 + 0.25 = 5.25 points, the middle of that row
                // on the page.
                read.Phase = PhaseScale{
                    {1, 0, 0, 0, k, 0.5 * k, 0, 0, 1}, reading.Phase->Slope, reading.Phase->Offset};
              }
              ToRenderedPixels(reading, dpi);
              read.Document = std::move(reading);
            }
          } catch (const DigitizeError&) {
            // A page whose drawing holds no chart that reads is taken as its
            // pixels alone.
          }
        }
        // The paper colour is worked out once with the read and kept in paper_; InkNear measures
        // every pixel's contrast against it.
        read.Paper = PaperColor(*read.Pixels);
        return read;
      },
      [this, page](const std::function<Opened()>& get) {
        std::string failure;
        try {
          // get() hands over the step's result or throws what the step threw, which is why the
          // failures of the background work are caught here.
          Opened read = get();
          page_ = page;
          pageCount_ = read.Pages;
          phase_ = read.Phase;
          Loaded(std::move(read.Pixels), read.Paper, read.Document ? &*read.Document : nullptr);
          // This comes after Loaded, which writes its own text to the status line and would
          // replace the notice.
          if (read.Table)
            status_->setText(
                "The page holds a table of values: File > Import Calibration File "
                "reads it exactly.");
          return;
        } catch (const DigitizeError& error) {
          failure = error.what();
        } catch (const std::bad_alloc&) {
          failure = kOutOfMemory;
        }
        Show(failure);
        // Another page that cannot be read leaves the one shown.
        if (Loaded()) {
          // The box still shows the page that was asked for. It is set back with its signals
          // blocked, so the correction does not itself ask for a page.
          const QSignalBlocker block(pageBox_);
          pageBox_->setValue(page_ + 1);
        } else {
          // Without a picture from an earlier read the window has nothing to work on, so it closes
          // after the message.
          close();
        }
      });
}

// Switches to another page, counted from 0. A page out of range or already open is ignored; a
// running step, or the user's wish to keep an unused trace, puts the page box back to the page
// shown.
void DigitizerWindow::OpenPage(int page) {
  if (page == page_ || page < 0 || page >= pageCount_)
    return;
  const auto keep = [this] {
    const QSignalBlocker block(pageBox_);
    pageBox_->setValue(page_ + 1);
  };
  if (Busy() ||
      (TraceNotUsed() && !dialogs_.Question(this, "Digitize Chart Image",
                                            "The trace has not been applied to the "
                                            "curve. Open another page and discard it?"))) {
    keep();
    return;
  }
  // Nothing read off one page belongs to another.
  curves_.clear();
  shown_ = -1;
  trace_.clear();
  tracedWith_.clear();
  searchedWith_.clear();
  axesRows_.clear();
  calibration_.reset();
  phase_.reset();
  // The scan and its area go as well: RunTrace reuses a scan whose area matches, and two pages of
  // the same size would match.
  scan_.reset();
  scanArea_ = QRect();
  SetPanel(std::nullopt);
  SetRows({});
  evidence_->clear();
  view_->SetLabels({});
  view_->SetAxisMarks({});
  view_->SetTrace(&trace_);
  UpdateCurveList();
  // The histories are emptied and the cleared state becomes the new baseline, so Undo cannot bring
  // back reference points or a trace that were measured on the page just left.
  undo_.clear();
  redo_.clear();
  committed_ = Take();
  Read(page);
}

void DigitizerWindow::Loaded(std::shared_ptr<const RgbaImage> pixels, Rgb paper,
                             DocumentReading* document) {
  pixels_ = std::move(pixels);
  paper_ = paper;
  // The QImage wraps the pixel buffer without copying it, so pixels_ has to stay alive for as long
  // as image_ is in use. The row length is given outright as four bytes a pixel.
  image_ =
      QImage(reinterpret_cast<const uchar*>(pixels_->Pixels.data()), pixels_->Width,
             pixels_->Height, static_cast<qsizetype>(pixels_->Width) * 4, QImage::Format_RGBA8888);
  view_->ImageChanged();
  emit ImageOpened(QString::fromStdString(path_));
  const QString name = QFileInfo(QString::fromStdString(path_)).fileName();
  setWindowTitle((pageCount_ > 1 ? QString("%1 page %2").arg(name).arg(page_ + 1) : name) +
                 " \u2014 Digitize Chart Image");
  {
    // Setting the range or the value can emit valueChanged, which would call OpenPage from within
    // the loading of a page.
    const QSignalBlocker block(pageBox_);
    pageBox_->setRange(1, pageCount_);
    pageBox_->setSuffix(QString(" of %1").arg(pageCount_));
    pageBox_->setValue(page_ + 1);
  }
  pageRow_->setVisible(pageCount_ > 1);
  status_->setText(QString("%1 \u00d7 %2 pixels").arg(pixels_->Width).arg(pixels_->Height));
  if (document != nullptr) {
    // The frame's corners as reference points and every curve as drawn.
    std::vector<Row> rows;
    for (const ReferencePoint& point : document->References)
      rows.push_back(
          {Number(point.X), Number(point.Y), ValueCell(point.Frequency), ValueCell(point.Level)});
    // The rows must be in the table before Traced is called, because the curves are tagged with
    // the text read back from Rows(); a later change to any value cell then marks them as out of
    // date.
    SetRows(rows);
    Commit();
    DigitizeResult& result = document->Result;
    ChooseCurve(result, {});
    // Counted before the result is moved into Traced, which leaves nothing here to count.
    const std::size_t count = result.Curves.size();
    Traced(std::move(result), true, std::nullopt, Rows(), true);
    status_->setText(count == 1 ? QString("Read from the page's drawing: 1 curve, with the values "
                                          "of its points; the frame's corners are the reference "
                                          "points.")
                                : QString("Read from the page's drawing: %1 curves, with the "
                                          "values of their points; the frame's corners are the "
                                          "reference points.")
                                      .arg(count));
  }
  UpdateGuide();
}

// Uses the user's decimal mark, so the cell looks as if it had been typed: 31.25 becomes "31,25"
// where the mark is a comma. ParseFrequency and ParseLevel read it with the same separators.
QString DigitizerWindow::ValueCell(double number) const {
  // Six digits: finer than any pixel of the chart.
  QString text = QString::number(number, 'g', 6);
  return text.replace('.', QString::fromStdString(separators_.Decimal));
}

// The step is worked out afresh from the pixels, the table and the trace rather than stored, so
// undo, deletions and page changes cannot leave it behind.
DigitizerWindow::Step DigitizerWindow::CurrentStep() const {
  if (!Loaded())
    return Step::Opening;
  if (!ReadReferences(nullptr))
    return Step::References;
  return trace_.empty() ? Step::Curve : Step::Check;
}

QString DigitizerWindow::Guide() const {
  return guide_->text();
}

QString DigitizerWindow::Status() const {
  return status_->text();
}

QString DigitizerWindow::ReferenceCheck() const {
  return referenceCheck_->text();
}

QString DigitizerWindow::Readout() const {
  return readout_->text();
}

// A cell's text as a tick label prints it, with the user's decimal mark made a
// point.
static QString AsTickLabel(const QString& trimmed, const NumberSeparators& separators) {
  QString label = trimmed;
  if (separators.Decimal != ".")
    label.replace(QString::fromStdString(separators.Decimal), ".");
  return label;
}

// The user's own number format is tried first, then the forms printed on charts. Superscripts are
// turned into a caret and plain digits before ParseTickLabel sees the text.
std::optional<double> DigitizerWindow::ParseFrequency(const QString& text,
                                                      const NumberSeparators& separators) {
  const QString trimmed = text.trimmed();
  if (const auto value = ParseGroupedFloat(trimmed.toStdString(), separators))
    return value;
  // As a tick label prints it, a superscript exponent written out.
  const QString label = AsTickLabel(trimmed, separators);
  static const QString kSuperscripts =
      QString::fromUtf8("\u2070\u00b9\u00b2\u00b3\u2074\u2075\u2076\u2077\u2078\u2079");
  QString plain;
  bool inExponent = false;
  for (const QChar c : label) {
    // The digits stand in order in kSuperscripts, so the index found is the digit's value. U+207B
    // is the superscript minus.
    const qsizetype digit = kSuperscripts.indexOf(c);
    if (digit >= 0 || c == QChar(0x207B)) {
      // The caret is written once, at the first character of a run: 10 with a raised minus and a
      // raised 2 becomes "10^-2". An ordinary character ends the run.
      if (!inExponent)
        plain += '^';
      inExponent = true;
      plain += digit >= 0 ? QChar('0' + static_cast<int>(digit)) : QChar('-');
    } else {
      inExponent = false;
      plain += c;
    }
  }
  return ParseTickLabel(plain.toStdString());
}

std::optional<double> DigitizerWindow::ParseLevel(const QString& text,
                                                  const NumberSeparators& separators) {
  const QString trimmed = text.trimmed();
  if (const auto value = ParseGroupedFloat(trimmed.toStdString(), separators))
    return value;
  return ParseTickLabel(AsTickLabel(trimmed, separators).toStdString());
}

// Returns the text of the value cells, not numbers. The same rows serve as the mark of what a
// curve was traced with, so a value retyped in another form, "100.0" for "100", counts as a
// change.
std::vector<DigitizerWindow::Row> DigitizerWindow::Rows() const {
  std::vector<Row> rows;
  for (int row = 0; row < references_->rowCount(); ++row) {
    Row cells;
    for (int column = 0; column < kValueColumns; ++column) {
      const QTableWidgetItem* item = references_->item(row, column);
      cells[static_cast<std::size_t>(column)] = item == nullptr ? QString() : item->text();
    }
    rows.push_back(cells);
  }
  return rows;
}

// Replaces every row. Signals are blocked, so the handler that drops the map and commits does not
// run; a caller has to see to calibration_, UpdateGuide and Commit as its case needs. The table
// owns the new items.
void DigitizerWindow::SetRows(const std::vector<Row>& rows) {
  const QSignalBlocker block(references_);
  references_->setRowCount(static_cast<int>(rows.size()));
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
    for (int column = 0; column < kColumns; ++column) {
      auto* item = new QTableWidgetItem(
          column < kValueColumns
              ? rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]
              : QString());
      // The residual is a result, so the user cannot type into its cell.
      if (column == kResidual)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      references_->setItem(row, column, item);
    }
  }
}

// With both ends of both ranges given, std::equal also compares the lengths. Coordinates are
// compared exactly, which is enough to tell a changed trace from an untouched copy.
bool DigitizerWindow::Snapshot::operator==(const Snapshot& other) const {
  return Rows == other.Rows && TracedWith == other.TracedWith &&
         std::equal(Trace.begin(), Trace.end(), other.Trace.begin(), other.Trace.end(),
                    [](PixelPoint a, PixelPoint b) { return a.X == b.X && a.Y == b.Y; });
}

DigitizerWindow::Snapshot DigitizerWindow::Take() const {
  return {Rows(), trace_, tracedWith_};
}

// Puts the table and trace back. restoring_ keeps the cell handler and Commit from recording the
// restored state as a new edit, and the map is dropped because it was made from the rows just
// replaced. The curve list and the choice in it are not part of a snapshot.
void DigitizerWindow::Restore(const Snapshot& snapshot) {
  restoring_ = true;
  SetRows(snapshot.Rows);
  trace_ = snapshot.Trace;
  tracedWith_ = snapshot.TracedWith;
  restoring_ = false;
  calibration_.reset();
  view_->SetTrace(&trace_);
  UpdateGuide();
}

// Call this after a change, not before it. The state is compared with the last one recorded, so a
// call with nothing changed adds no step. Going from A to B puts A on the undo stack and makes B
// the recorded state; states undone before that can no longer be redone.
void DigitizerWindow::Commit() {
  if (restoring_)
    return;
  Snapshot now = Take();
  if (now == committed_)
    return;
  undo_.push_back(std::move(committed_));
  committed_ = std::move(now);
  redo_.clear();
}

// The recorded state goes to the redo stack and the last undo state takes its place. Nothing
// happens during a step, whose result is tied to the rows it started with.
void DigitizerWindow::Undo() {
  if (Busy() || undo_.empty())
    return;
  redo_.push_back(committed_);
  committed_ = undo_.back();
  undo_.pop_back();
  Restore(committed_);
  status_->setText("Undone.");
}

void DigitizerWindow::Redo() {
  if (Busy() || redo_.empty())
    return;
  undo_.push_back(committed_);
  committed_ = redo_.back();
  redo_.pop_back();
  Restore(committed_);
  status_->setText("Redone.");
}

// Compares the table's text now with the text the trace was made from. An empty trace, or one
// without recorded rows, is not stale.
bool DigitizerWindow::TraceStale() const {
  return !trace_.empty() && !tracedWith_.empty() && tracedWith_ != Rows();
}

// Checks the reference points against each other, fills the residual column and, where the points
// allow it, builds calibration_. The "fault" property it leaves on the label is the verdict that
// UpdateGuide and Calibrate read, so it has to run after any change to the rows. Fewer than three
// rows leave no message and no fault.
void DigitizerWindow::UpdateReferenceCheck() {
  QString text;
  bool fault = false;
  std::vector<QString> residuals(static_cast<std::size_t>(references_->rowCount()));
  if (references_->rowCount() >= 3) {
    std::vector<PixelPoint> positions;
    for (const Row& row : Rows()) {
      // An unreadable position becomes NaN rather than 0, so it cannot pass for a point at the
      // image's edge.
      positions.push_back({PixelCell(row[kX], separators_).value_or(std::nan("")),
                           PixelCell(row[kY], separators_).value_or(std::nan(""))});
    }
    try {
      // Points in a row are wrong whatever values they are given.
      CheckReferencePositions(positions);
      QString problem;
      const auto points = ReadReferences(&problem);
      if (points) {
        if (!calibration_)
          calibration_.emplace(*points);
        // Each point against the map the others make: a typed value a
        // decade off, or a click on the wrong line, shows at once.
        const double diagonal = pixels_ ? std::hypot(pixels_->Width, pixels_->Height) : 1000.0;
        // The larger limit holds. A scan of 3000 by 4000 pixels has a diagonal of 5000, so its
        // share comes to 20 pixels.
        const double limit = std::max(kMisfitPixels, kMisfitShare * diagonal);
        struct LeftOut {
          std::size_t Index;
          double Residual;
          double Score;
          AxisCalibration Map;
        };
        std::vector<LeftOut> fits;
        bool misfit = false;
        // Leaving one point out must still leave the three that a map needs, so this test starts
        // at four points. With three, each residual cell shows a dash.
        if (points->size() >= 4) {
          for (std::size_t i = 0; i < points->size(); ++i) {
            std::vector<ReferencePoint> others = *points;
            others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
            try {
              AxisCalibration map(others);
              const ReferencePoint& p = (*points)[i];
              const PixelPoint where = map.PixelAt({std::log10(p.Frequency), p.Level});
              const double residual = std::hypot(where.X - p.X, where.Y - p.Y);
              residuals[i] = QString::number(residual, 'f', 1);
              misfit = misfit || residual > limit;
              // The point left out is the odd one when the others agree
              // among themselves and make a right-angled map.
              const ChartValue middle = map.ValueAt(positions[i]);
              // The score weighs shear against misfit: every 4 degrees of shear count as much as
              // one full limit. With a limit of 20 pixels, others that agree to 1 pixel but cross
              // 8 degrees off square score 41. The lowest score marks the point whose removal
              // leaves the best map.
              fits.push_back(
                  {i, residual, map.WorstResidual() + ShearDegrees(map, middle) * limit / 4, map});
            } catch (const DigitizeError&) {
            }
          }
        } else {
          for (QString& residual : residuals)
            residual = "\u2013";
        }
        if (misfit && !fits.empty()) {
          // The point blamed is the one with the lowest score, not the largest residual, since one
          // wrong point also spoils the maps that the good points are tested against.
          const auto odd = std::min_element(
              fits.begin(), fits.end(),
              [](const LeftOut& a, const LeftOut& b) { return a.Score < b.Score; });
          const ReferencePoint& p = (*points)[odd->Index];
          const ChartValue there = odd->Map.ValueAt({p.X, p.Y});
          const double decadePixels =
              std::abs(std::log10(p.Frequency) - there.U) * odd->Map.PixelsPerDecade();
          const double levelPixels = std::abs(p.Level - there.V) * odd->Map.PixelsPerDb();
          const Row row = Rows()[odd->Index];
          // Both errors are put into pixels so they can be compared. With 200 pixels a decade and
          // 5 a decibel, 1000 Hz typed where the others put 100 is off by 200 pixels and a level 1
          // dB off by 5, so the message names the frequency.
          if (decadePixels >= levelPixels) {
            text = QString(
                       "point %1: %2 Hz sits where the others put %3. Check its value and "
                       "where it was clicked.")
                       .arg(odd->Index + 1)
                       .arg(row[kHz].trimmed())
                       .arg(Hz(std::pow(10.0, there.U), separators_));
          } else {
            text = QString(
                       "point %1: %2 dB sits where the others put %3. Check its value and "
                       "where it was clicked.")
                       .arg(odd->Index + 1)
                       .arg(row[kDb].trimmed())
                       .arg(Db(there.V, separators_));
          }
          fault = true;
        } else {
          // Reached when no point stands out, and so also with exactly three points, where none
          // can be left out. Values that fit together may still give a skewed map, and a shear of
          // 20 degrees is reported as lines crossing at 70.
          const ReferencePoint& first = points->front();
          const double shear =
              ShearDegrees(*calibration_, {std::log10(first.Frequency), first.Level});
          if (shear > kMostShearDegrees) {
            text = QString(
                       "The reference points make the frequency and level lines cross at "
                       "%1\u00b0 instead of at right angles: check their values (a frequency "
                       "off by a factor of ten?) and where they were clicked.")
                       .arg(std::lround(90 - shear));
            fault = true;
          }
        }
      } else {
        // A missing or unreadable cell is work still to do, not a contradiction, so fault stays
        // false and the guide asks for the cell instead.
        if (!problem.isEmpty())
          problem[0] = problem[0].toUpper();
        text = "Incomplete: " + problem;
      }
    } catch (const DigitizeError& error) {
      // A map cached earlier could otherwise outlive the points that have just been rejected.
      calibration_.reset();
      text = QString::fromUtf8(error.what());
      fault = true;
    }
  }
  {
    const QSignalBlocker block(references_);
    for (int row = 0; row < references_->rowCount(); ++row) {
      if (QTableWidgetItem* item = references_->item(row, kResidual))
        item->setText(residuals[static_cast<std::size_t>(row)]);
    }
  }
  referenceCheck_->setText(text);
  referenceCheck_->setProperty("fault", fault);
  referenceCheck_->setStyleSheet(fault ? "color: #b00000;" : "");
  referenceCheck_->setVisible(!text.isEmpty());
}

// Refreshes everything that depends on the table, the trace or the curve shown. The order matters:
// UpdateReferenceCheck rebuilds calibration_ and the fault mark, which the grid, the readout and
// the guide's text then use.
void DigitizerWindow::UpdateGuide() {
  std::vector<PixelPoint> marks;
  for (const Row& row : Rows()) {
    // An unreadable position is drawn at 0 rather than left out, so that mark number and row
    // number stay the same for selecting, moving and deleting.
    marks.push_back(
        {PixelCell(row[kX], separators_).value_or(0), PixelCell(row[kY], separators_).value_or(0)});
  }
  view_->SetReferences(std::move(marks));
  // The axes finder's evidence stands for the points it gave, not for
  // points changed since.
  evidence_->setVisible(!evidence_->text().isEmpty() && axesRows_ == Rows());
  UpdateReferenceCheck();
  view_->SetTraceStale(TraceStale());
  UpdateGrid();
  UpdateReadout();
  UpdateEnabled();

  QString text;
  // Points that cannot fix the axes are the next thing to mend.
  if (referenceCheck_->property("fault").toBool()) {
    guide_->setText("Step 2 of 4: " + referenceCheck_->text());
    return;
  }
  switch (CurrentStep()) {
    case Step::Opening:
      text = "Opening the image\u2026";
      break;
    case Step::References: {
      const int rows = references_->rowCount();
      QString problem;
      ReadReferences(&problem);
      // An empty problem with fewer than three rows means that the rows present are complete, so
      // the next click is asked for: two rows give "point 3 of 3". An unfinished row is named
      // before another click is requested.
      if (rows < 3 && problem.isEmpty()) {
        text = QString(
                   "Step 1 of 4: click reference point %1 of 3 where a grid line of known "
                   "frequency crosses one of known level (or press Find Axes).")
                   .arg(rows + 1);
      } else {
        text = "Step 2 of 4: " + problem;
      }
      break;
    }
    case Step::Curve:
      text =
          "Step 3 of 4: click the curve to pick its colour and trace it (or type its colour and "
          "press Enter). Shift+click adds a reference point; drag a cross to move it.";
      break;
    case Step::Check:
      if (TraceStale()) {
        text = kStaleTrace;
      } else if (shown_ >= 0 && !curves_[static_cast<std::size_t>(shown_)].Done.isEmpty()) {
        text = QString(
                   "Done: the curve was %1. %2 more found: pick one in the list to add it as an "
                   "overlay or save it, or Close.")
                   .arg(curves_[static_cast<std::size_t>(shown_)].Done)
                   .arg(RemainingCurves());
      } else {
        text = QString(
                   "Step 4 of 4: check the trace (%1 points): drag a point to move it, arrow keys "
                   "nudge it (Shift: 10 px), right-click or Delete removes it, Ctrl+click adds "
                   "one; then press Apply.")
                   .arg(trace_.size());
      }
      break;
  }
  guide_->setText(text);
}

// Apply and Trace need just a loaded image: with points or a trace missing, their handlers say
// what is wanted. Overlay also needs a callback, so a caller that gives none leaves the button
// disabled.
void DigitizerWindow::UpdateEnabled() {
  const bool traced = !trace_.empty();
  applyButton_->setEnabled(Loaded());
  overlayButton_->setEnabled(traced && static_cast<bool>(actions_.Overlay));
  saveButton_->setEnabled(traced);
  phaseButton_->setVisible(phase_.has_value());
  phaseButton_->setEnabled(traced && shown_ >= 0);
  phaseButton_->setText(shown_ >= 0 && curves_[static_cast<std::size_t>(shown_)].Phase
                            ? "Not the Phase Curve"
                            : "Use as Phase Curve");
  traceButton_->setEnabled(Loaded());
  findAxesButton_->setEnabled(Loaded());
}

void DigitizerWindow::UpdateReadout() {
  QString text;
  // Reads calibration_ without a check, so each use below tests it first.
  const auto values = [this](PixelPoint pixel) {
    const ChartValue value = calibration_->ValueAt(pixel);
    return Hz(std::pow(10.0, value.U), separators_) + ", " + Db(value.V, separators_);
  };
  const auto selected = view_->selectedTracePoint();
  // The pointer goes before the selected point, and without a map its pixel position is shown
  // instead. The selected index is checked against the trace because the view may still hold one
  // past the end of a shorter trace.
  if (pointer_ && Loaded()) {
    text = calibration_
               ? values(*pointer_)
               : QString("x %1, y %2").arg(pointer_->X, 0, 'f', 0).arg(pointer_->Y, 0, 'f', 0);
  } else if (selected && *selected < trace_.size() && calibration_) {
    text = QString("Point %1: ").arg(*selected + 1) + values(trace_[*selected]);
  }
  readout_->setText(text);
}

void DigitizerWindow::ShowGrid(bool on) {
  gridShown_ = on;
  // The call may come from the box itself or from code. The box is brought into line with its
  // signal blocked, so ShowGrid does not call itself.
  if (gridBox_->isChecked() != on) {
    const QSignalBlocker block(gridBox_);
    gridBox_->setChecked(on);
  }
  UpdateGrid();
}

void DigitizerWindow::UpdateGrid() {
  if (!gridShown_ || !calibration_ || !Loaded()) {
    view_->SetGrid({});
    return;
  }
  // The grid over the values the image's corners take, a few decades and a
  // few dozen level lines at most.
  double uLow = 1e9, uHigh = -1e9, vLow = 1e9, vHigh = -1e9;
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}}) {
    const ChartValue at =
        calibration_->ValueAt({x * (pixels_->Width - 1), y * (pixels_->Height - 1)});
    uLow = std::min(uLow, at.U);
    uHigh = std::max(uHigh, at.U);
    vLow = std::min(vLow, at.V);
    vHigh = std::max(vHigh, at.V);
  }
  if (!std::isfinite(uLow + uHigh + vLow + vHigh))
    return view_->SetGrid({});
  // The left edge is held at 0.001 Hz or above and the width at eight decades, which bounds the
  // loop below when the map stretches far beyond the chart.
  uLow = std::max(uLow, -3.0);
  uHigh = std::min(std::max(uHigh, uLow), uLow + 8);
  double step = 1;
  // Takes the first step that divides the range into at most 24 parts. A range of 60 dB gives 60
  // parts at 1, 30 at 2 and 24 at 2.5, so the lines lie 2.5 dB apart.
  for (const double candidate : {1.0, 2.0, 2.5, 5.0, 10.0, 20.0, 25.0, 50.0, 100.0}) {
    step = candidate;
    if ((vHigh - vLow) / step <= 24)
      break;
  }
  std::vector<ChartImageView::GridLine> lines;
  const auto line = [&](ChartValue a, ChartValue b, bool major, QString label) {
    const PixelPoint from = calibration_->PixelAt(a);
    const PixelPoint to = calibration_->PixelAt(b);
    lines.push_back({QPointF(from.X, from.Y), QPointF(to.X, to.Y), major, std::move(label)});
  };
  for (int decade = static_cast<int>(std::floor(uLow)); decade <= std::ceil(uHigh); ++decade) {
    for (int m = 1; m <= 9; ++m) {
      // Each decade has lines at 1 to 9 times its power of ten, so decade 2 gives 100, 200 and on
      // to 900 Hz. The first of them is the major, labelled line.
      const double u = decade + std::log10(m);
      if (u < uLow || u > uHigh)
        continue;
      const double f = std::pow(10.0, u);
      const QString label =
          m == 1 ? (f >= 1000 ? QString("%1k").arg(f / 1000) : QString::number(f)) : QString();
      line({u, vLow}, {u, vHigh}, m == 1, label);
    }
  }
  // Starts at the first multiple of the step inside the range. The steps in the list are exact in
  // binary, so adding them up does not drift, and every second multiple is major: with a step of
  // 2.5 the labels fall on 5, 10 and 15.
  for (double v = std::ceil(vLow / step) * step; v <= vHigh; v += step) {
    const bool major = std::fmod(std::abs(v), step * 2) < 1e-9;
    line({uLow, v}, {uHigh, v}, major,
         major ? QString::number(v).replace('-', QChar(0x2212)) + " dB" : QString());
  }
  view_->SetGrid(std::move(lines));
}

// Gives the points when every cell reads and there are at least three rows. When it gives nothing,
// `problem` tells the cases apart: it names the first bad cell, or stays empty when there are just
// too few rows. Pass null to skip the wording.
std::optional<std::vector<ReferencePoint>> DigitizerWindow::ReadReferences(QString* problem) const {
  std::vector<ReferencePoint> points;
  const std::vector<Row> rows = Rows();
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const auto read = [&](int column) -> std::optional<double> {
      const QString text = rows[row][static_cast<std::size_t>(column)].trimmed();
      const auto value = column == kHz   ? ParseFrequency(text, separators_)
                         : column == kDb ? ParseLevel(text, separators_)
                                         : PixelCell(text, separators_);
      // The first fault found is kept. Cells are read in the order x, y, Hz, dB and reading stops
      // after a bad row, so the message names the leftmost bad cell of the topmost bad row.
      if (!value && problem != nullptr && problem->isEmpty()) {
        const QString what = column == kHz   ? "frequency (Hz)"
                             : column == kDb ? "level (dB)"
                             : column == kX  ? "x position"
                                             : "y position";
        *problem = QString(text.isEmpty() ? "type the %1 of reference point %2 in the table."
                                          : "the %1 of reference point %2 is not a number.")
                       .arg(what)
                       .arg(row + 1);
      }
      return value;
    };
    const auto x = read(kX);
    const auto y = read(kY);
    const auto frequency = read(kHz);
    const auto level = read(kDb);
    if (!x || !y || !frequency || !level)
      return std::nullopt;
    points.push_back({*x, *y, *frequency, *level});
  }
  if (points.size() < 3)
    return std::nullopt;
  return points;
}

// True means that calibration_ holds a map, so handlers call this before they use one. `quiet`
// leaves out the message where the map is a convenience rather than a need.
bool DigitizerWindow::Calibrate(bool quiet) {
  // Tested before the cached map, because a map can exist while one of its points is at odds with
  // the others. Such a fault therefore stops tracing, applying, overlaying and saving.
  if (referenceCheck_->property("fault").toBool()) {
    if (!quiet)
      Show(referenceCheck_->text().toStdString());
    return false;
  }
  if (calibration_)
    return true;
  QString problem;
  const auto points = ReadReferences(&problem);
  if (!points) {
    if (!quiet) {
      Show(problem.isEmpty() ? std::string(kReferencesFirst)
                             : "Reference points: " + problem.toStdString());
    }
    return false;
  }
  try {
    calibration_.emplace(*points);
  } catch (const DigitizeError& error) {
    if (!quiet)
      Show(error.what());
    return false;
  }
  return true;
}

// Adds a row with the position filled in and opens its frequency cell for typing. The point is
// committed straight away, so Undo can take back the click separately from the values typed
// afterwards.
void DigitizerWindow::AddReference(PixelPoint pixel) {
  {
    const QSignalBlocker block(references_);
    const int row = references_->rowCount();
    references_->insertRow(row);
    for (int column = 0; column < kColumns; ++column) {
      auto* item = new QTableWidgetItem(column == kX   ? Number(pixel.X)
                                        : column == kY ? Number(pixel.Y)
                                                       : QString());
      if (column == kResidual)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      references_->setItem(row, column, item);
    }
    references_->setCurrentCell(row, kHz);
    references_->editItem(references_->item(row, kHz));
  }
  // The table's signals were blocked while the row was added, so the view has to be told about the
  // selection directly.
  view_->SelectReference(static_cast<std::size_t>(references_->rowCount() - 1));
  calibration_.reset();
  UpdateGuide();
  Commit();
}

void DigitizerWindow::ReferenceMoved(std::size_t index, PixelPoint pixel) {
  // What a running step works from stays as it was until it is done.
  if (Busy())
    return;
  if (index >= static_cast<std::size_t>(references_->rowCount()) || !Loaded())
    return;
  // A cross dragged off the picture stops at the outermost pixel. The move is not committed here,
  // since EditFinished does that once for the whole drag.
  pixel.X = std::clamp(pixel.X, 0.0, pixels_->Width - 1.0);
  pixel.Y = std::clamp(pixel.Y, 0.0, pixels_->Height - 1.0);
  {
    const QSignalBlocker block(references_);
    references_->item(static_cast<int>(index), kX)->setText(Number(pixel.X));
    references_->item(static_cast<int>(index), kY)->setText(Number(pixel.Y));
  }
  calibration_.reset();
  UpdateGuide();
}

void DigitizerWindow::ReferenceDeleted(std::size_t index) {
  // What a running step works from stays as it was until it is done.
  if (Busy())
    return;
  if (index >= static_cast<std::size_t>(references_->rowCount()))
    return;
  {
    const QSignalBlocker block(references_);
    references_->removeRow(static_cast<int>(index));
  }
  // The rows below the removed one move up, so the old index would now select a different point.
  view_->SelectReference(std::nullopt);
  calibration_.reset();
  UpdateGuide();
  Commit();
}

// Finds the pixel of ink that a click was meant for, or nothing. Candidates within reach are
// scored by contrast and nearness, then the darkest core beside the winner is taken. The image
// must be loaded.
std::optional<PixelPoint> DigitizerWindow::InkNear(PixelPoint click) const {
  // A few screen pixels at the zoom shown, however large the scan.
  const double reach = std::clamp(kClickReach / view_->Zoom(), 1.5, 400.0);
  const int cx = static_cast<int>(std::lround(click.X));
  const int cy = static_cast<int>(std::lround(click.Y));
  const int r = static_cast<int>(std::ceil(reach));
  std::optional<PixelPoint> best;
  double bestScore = 0;
  for (int y = std::max(0, cy - r); y <= std::min(pixels_->Height - 1, cy + r); ++y) {
    for (int x = std::max(0, cx - r); x <= std::min(pixels_->Width - 1, cx + r); ++x) {
      const double distance = std::hypot(x - click.X, y - click.Y);
      if (distance > reach)
        continue;
      // Not the frame, a grid line, the legend or lettering, as the scan
      // sorted them.
      if (scan_) {
        // The scan covers scanArea_ and counts from its corner. Pixels outside the area are not
        // sorted and stay candidates.
        const int sx = x - scanArea_.left(), sy = y - scanArea_.top();
        if (scan_->Contains(sx, sy) &&
            (scan_->LayersAt(sx, sy) & (kOnHorizontalLine | kOnVerticalLine | kInTextBox)) != 0)
          continue;
      }
      // Ink stands out from the paper by more than the paper's own grain
      // and a scan's haze.
      const double contrast =
          std::sqrt(static_cast<double>(DistanceSquared(OverPaper(pixels_->At(x, y)), paper_)));
      if (contrast < 60)
        continue;
      // Distance lowers the score but cannot bring it to zero: with a reach of 7, a pixel at the
      // rim keeps 8/15 of its contrast. Contrast 250 at the rim scores 133 and beats contrast 100
      // right under the click.
      const double score = contrast * (1 - distance / (2 * reach + 1));
      if (score > bestScore) {
        bestScore = score;
        best = PixelPoint{static_cast<double>(x), static_cast<double>(y)};
      }
    }
  }
  if (!best)
    return best;
  // The line's core rather than its pale edge, which a tracer can reject as
  // a blend with the paper.
  PixelPoint core = *best;
  double strongest = 0;
  for (int y = static_cast<int>(best->Y) - 2; y <= static_cast<int>(best->Y) + 2; ++y) {
    for (int x = static_cast<int>(best->X) - 2; x <= static_cast<int>(best->X) + 2; ++x) {
      if (!pixels_->Contains(x, y))
        continue;
      const double contrast =
          std::sqrt(static_cast<double>(DistanceSquared(OverPaper(pixels_->At(x, y)), paper_)));
      if (contrast > strongest) {
        strongest = contrast;
        core = {static_cast<double>(x), static_cast<double>(y)};
      }
    }
  }
  return core;
}

// The tests run in order of precedence. Reference points come first, then a point added to the
// trace, then a listed curve near the click, then a search when the current points have had none,
// and last the ink under the click.
void DigitizerWindow::ImageClicked(PixelPoint pixel, Qt::KeyboardModifiers modifiers) {
  if (!Loaded() || Busy())
    return;
  // Whole numbers are pixel centres, so the picture reaches half a pixel beyond its first and last
  // centre.
  if (pixel.X < -0.5 || pixel.Y < -0.5 || pixel.X > pixels_->Width - 0.5 ||
      pixel.Y > pixels_->Height - 0.5) {
    return;
  }
  // Until there are three rows a click places a reference point whatever key is held, because
  // nothing can be traced before that.
  if ((modifiers & Qt::ShiftModifier) || references_->rowCount() < 3) {
    AddReference(pixel);
    return;
  }
  if ((modifiers & Qt::ControlModifier) && !trace_.empty()) {
    trace_.push_back(pixel);
    // The new point goes in at its place by frequency. Without a usable map there is no frequency
    // to sort by, so it stays at the end, and no message interrupts the edit.
    if (Calibrate(true)) {
      std::sort(trace_.begin(), trace_.end(), [this](PixelPoint a, PixelPoint b) {
        return calibration_->ValueAt(a).U < calibration_->ValueAt(b).U;
      });
    }
    view_->SetTrace(&trace_);
    UpdateGuide();
    Commit();
    return;
  }
  if (!Calibrate(false))
    return;
  // A curve of the list within reach is shown as it is; without a list for
  // these reference points, every curve is looked for first, then the one
  // nearest the click is shown.
  if (const int nearest = NearestListedCurve(pixel); nearest >= 0) {
    if (nearest != shown_)
      ShowCurve(nearest);
    return;
  }
  if (searchedWith_ != Rows()) {
    RunTrace(std::nullopt, std::nullopt, pixel);
    return;
  }
  TraceInkNear(pixel);
}

// Index in curves_ of the curve that passes nearest the click, within the same screen distance as
// InkNear uses, or -1. Curves traced with other reference points are passed over.
int DigitizerWindow::NearestListedCurve(PixelPoint click) const {
  const double reach = kClickReach / view_->Zoom();
  const std::vector<Row> rows = Rows();
  int nearest = -1;
  double best = reach;
  for (std::size_t i = 0; i < curves_.size(); ++i) {
    const ListedCurve& curve = curves_[i];
    if (!curve.Pixels || curve.Pixels->empty() || curve.TracedWith != rows)
      continue;
    const std::vector<PixelPoint>& line = *curve.Pixels;
    for (std::size_t k = 0; k < line.size(); ++k) {
      // To the segment from this point to the next, so a steep flank with
      // points far apart is found along its length.
      const PixelPoint a = line[k];
      const PixelPoint b = k + 1 < line.size() ? line[k + 1] : a;
      const double dx = b.X - a.X, dy = b.Y - a.Y;
      const double length2 = dx * dx + dy * dy;
      // t is how far along the segment the closest point lies, held between its ends. From (0, 0)
      // to (10, 0) a click at (4, 3) gives t = 0.4 and a distance of 3. The last point pairs with
      // itself, has no length and is measured as a point.
      const double t =
          length2 > 0
              ? std::clamp(((click.X - a.X) * dx + (click.Y - a.Y) * dy) / length2, 0.0, 1.0)
              : 0.0;
      const double distance = std::hypot(a.X + t * dx - click.X, a.Y + t * dy - click.Y);
      if (distance <= best) {
        best = distance;
        nearest = static_cast<int>(i);
      }
    }
  }
  return nearest;
}

void DigitizerWindow::TraceInkNear(PixelPoint click) {
  const auto ink = InkNear(click);
  if (!ink) {
    Show(
        "No curve near the point clicked: click on the curve's line, or zoom in (+ or "
        "Ctrl+wheel) to place the click.");
    return;
  }
  RunTrace(*ink, std::nullopt);
}

void DigitizerWindow::TraceCurve() {
  if (!Loaded() || Busy() || !Calibrate(false))
    return;
  const QString typed = color_->text().trimmed();
  std::optional<Rgb> color;
  // An empty colour field is not an error: RunTrace then gets neither a start nor a colour, which
  // makes it a search for every curve.
  if (!typed.isEmpty()) {
    color = ParseHexColor(typed.toStdString());
    if (!color) {
      Show(kColorFormat);
      return;
    }
  }
  RunTrace(std::nullopt, color);
}

QRect DigitizerWindow::WorkArea() const {
  const QRect whole(0, 0, pixels_->Width, pixels_->Height);
  if (!panel_)
    return whole;
  // The panel is widened to whole pixels and cut to the image, so Crop never reads outside it.
  // What is left under 16 pixels either way is too small to work on, and the whole image is used.
  const QRect area = panel_->toAlignedRect().intersected(whole);
  return area.width() >= 16 && area.height() >= 16 ? area : whole;
}

// Starts the tracing step. With a start point or a colour it follows that curve; with neither it
// searches. `near` is the click that set off a search, handed on so that the curve under it can be
// shown.
void DigitizerWindow::RunTrace(std::optional<PixelPoint> start, std::optional<Rgb> color,
                               std::optional<PixelPoint> near) {
  const QRect area = WorkArea();
  const double dx = area.left(), dy = area.top();
  DigitizeRequest request;
  // Read without a check, so the caller must have had Calibrate succeed with the same rows.
  request.References = *ReadReferences(nullptr);
  for (ReferencePoint& point : request.References) {
    // The tracer counts pixels from the corner of the work area. With the area at (100, 50), a
    // reference point at (150, 80) goes in as (50, 30), and the points of each curve found get the
    // same offset added back.
    point.X -= dx;
    point.Y -= dy;
  }
  request.Tolerance = tolerance_->value();
  if (start)
    request.Start = PixelPoint{start->X - dx, start->Y - dy};
  request.Color = color;
  // The step holds its own share of the pixels, so they stay valid if the window opens another
  // page or closes in the meantime.
  std::shared_ptr<const RgbaImage> pixels = pixels_;
  // The scan is made once per image (or panel) and handed to every trace.
  std::shared_ptr<const ChartScan> scan = scanArea_ == area ? scan_ : nullptr;
  const bool search = !start && !color;
  work_->Start<DigitizeResult>(
      search ? "Finding the curves" : "Tracing the curve",
      [pixels, scan, area, request, dx, dy] {
        DigitizeResult result =
            scan ? DigitizeChart(scan, request) : DigitizeChart(Crop(*pixels, area), request);
        for (FoundCurve& curve : result.Curves) {
          for (TracePoint& point : curve.Trace) {
            point.X += dx;
            point.Y += dy;
          }
        }
        return result;
      },
      [this, search, near, area, rows = Rows()](const std::function<DigitizeResult()>& get) {
        try {
          DigitizeResult result = get();
          // Kept before the result is moved on, and before Traced runs, because Traced may call
          // InkNear, which consults the scan.
          scan_ = result.Scan;
          scanArea_ = area;
          Traced(std::move(result), search, near, rows);
        } catch (const DigitizeError& error) {
          // A click that found no curve in the search may still be on ink
          // the search set aside.
          if (near)
            TraceInkNear(*near);
          else
            Show(error.what());
        } catch (const std::bad_alloc&) {
          Show(kOutOfMemory);
        }
      });
}

// Files the curves of a result in curves_ and decides which to show: the one near the click, the
// one the result chose, or none. `tracedWith` is the table's text the result stands on, and
// `exact` says that the points carry values of their own, not readings through the map.
void DigitizerWindow::Traced(DigitizeResult found, bool search, std::optional<PixelPoint> near,
                             const std::vector<Row>& tracedWith, bool exact) {
  // The entries share the result, so its verdicts and messages stay available to ApplyClicked. Its
  // address also tells find which entries belong to it.
  const auto result = std::make_shared<const DigitizeResult>(std::move(found));
  // A search lists every curve of the chart afresh (keeping those already
  // used); a curve traced by its colour or a click takes its entry.
  if (search) {
    std::erase_if(curves_, [](const ListedCurve& curve) { return curve.Done.isEmpty(); });
    // Removing entries shifts the indexes, so the old choice no longer means anything.
    shown_ = -1;
    searchedWith_ = tracedWith;
  }
  // A curve of this result never takes the entry of another of it: two
  // curves of one colour are two entries.
  const auto find = [this, &result](Rgb color) {
    for (std::size_t i = 0; i < curves_.size(); ++i) {
      // The distance is squared, so the limit is too: (200, 30, 30) and (210, 40, 30) differ by
      // 200, below 900, and count as one colour.
      if (curves_[i].Result != result && DistanceSquared(curves_[i].Color, color) < 30 * 30)
        return static_cast<int>(i);
    }
    return -1;
  };
  int chosen = -1;
  for (std::size_t i = 0; i < result->Curves.size(); ++i) {
    const FoundCurve& curve = result->Curves[i];
    ListedCurve listed;
    listed.Color = curve.Color;
    listed.Summary = QString::fromStdString(CurveSummary(curve));
    if (curve.Verdict == CurveVerdict::Partial)
      listed.Summary += ", partial";
    else if (curve.Verdict == CurveVerdict::Refused)
      listed.Summary += ", not to be used";
    listed.Why = QString::fromStdString(curve.Message);
    std::vector<PixelPoint> pixels;
    for (const TracePoint& point : curve.Trace)
      pixels.push_back({point.X, point.Y});
    listed.Pixels = std::move(pixels);
    if (exact)
      listed.Exact = curve.Trace;
    listed.Result = result;
    listed.Index = i;
    listed.TracedWith = tracedWith;
    int index = find(curve.Color);
    if (index < 0) {
      curves_.push_back(std::move(listed));
      index = static_cast<int>(curves_.size()) - 1;
    } else {
      curves_[static_cast<std::size_t>(index)] = std::move(listed);
    }
    // The result's own index is turned into an index in curves_, which differs when older entries
    // remain or one was taken over.
    if (result->Chosen && *result->Chosen == i)
      chosen = index;
  }
  if (near) {
    // The curve the click was near; else ink there the search did not list.
    const int nearest = NearestListedCurve(*near);
    // The list is filled before going on, since ShowCurve may return early and TraceInkNear may
    // end in a message without touching it.
    UpdateCurveList();
    if (nearest >= 0)
      ShowCurve(nearest);
    else
      TraceInkNear(*near);
    return;
  }
  if (chosen < 0) {
    // Several comparable curves and nothing to choose by: the user picks.
    shown_ = -1;
    trace_.clear();
    tracedWith_.clear();
    view_->SetTrace(&trace_);
    UpdateCurveList();
    UpdateGuide();
    status_->setText(QString::fromStdString(result->ChoiceText));
    Commit();
    return;
  }
  ShowCurve(chosen);
}

// Rebuilds the list with one row per entry in the order of curves_, because a clicked row is used
// directly as an index. The curve shown is left out of the lines handed to the view, which draws
// it from trace_ already.
void DigitizerWindow::UpdateCurveList() {
  curveList_->clear();
  std::vector<ChartImageView::OtherCurve> others;
  for (std::size_t i = 0; i < curves_.size(); ++i) {
    const ListedCurve& curve = curves_[i];
    const bool shown = static_cast<int>(i) == shown_;
    QPixmap swatch(16, 16);
    swatch.fill(QColor(curve.Color.R, curve.Color.G, curve.Color.B));
    QString text = QString("%1. ").arg(i + 1) + curve.Summary;
    if (!curve.Done.isEmpty())
      text += " \u2014 " + curve.Done;
    else if (curve.Phase)
      text += " \u2014 phase";
    if (shown)
      text = "\u25b6 " + text + " (shown)";
    auto* item = new QListWidgetItem(QIcon(swatch), text, curveList_);
    item->setToolTip(curve.Why.isEmpty() ? QString("Show this curve") : curve.Why);
    QFont font = item->font();
    font.setBold(shown);
    item->setFont(font);
    if (!shown && curve.Pixels) {
      QPolygonF line;
      for (const PixelPoint& point : *curve.Pixels)
        line << QPointF(point.X, point.Y);
      others.push_back({line, QColor(curve.Color.R, curve.Color.G, curve.Color.B)});
    }
  }
  view_->SetOtherCurves(std::move(others));
}

void DigitizerWindow::ShowCurve(int index) {
  if (index < 0 || index >= static_cast<int>(curves_.size()) || Busy())
    return;
  const ListedCurve& curve = curves_[static_cast<std::size_t>(index)];
  // The points have changed since this curve was traced, so it is traced again by its colour
  // instead of being shown with a map it does not belong to.
  if (!curve.Pixels || curve.TracedWith != Rows()) {
    if (Calibrate(false))
      RunTrace(std::nullopt, curve.Color);
    return;
  }
  shown_ = index;
  color_->setText(QString::fromStdString(HexColor(curve.Color)));
  // A copy: editing the trace leaves the entry as it was found, and choosing the curve again
  // brings it back unedited.
  trace_ = *curve.Pixels;
  tracedWith_ = curve.TracedWith;
  view_->SetTrace(&trace_);
  UpdateCurveList();
  UpdateGuide();
  Commit();
}

int DigitizerWindow::RemainingCurves() const {
  int remaining = 0;
  for (const ListedCurve& curve : curves_)
    remaining += curve.Done.isEmpty() ? 1 : 0;
  return remaining;
}

void DigitizerWindow::TracePointMoved(std::size_t index, PixelPoint pixel) {
  // What a running step works from stays as it was until it is done.
  if (Busy())
    return;
  if (index >= trace_.size())
    return;
  // The number of points stays the same, so a repaint is enough. The undo step is recorded when
  // EditFinished arrives.
  trace_[index] = pixel;
  view_->update();
  UpdateReadout();
}

void DigitizerWindow::TracePointDeleted(std::size_t index) {
  // What a running step works from stays as it was until it is done.
  if (Busy())
    return;
  if (index >= trace_.size())
    return;
  trace_.erase(trace_.begin() + static_cast<std::ptrdiff_t>(index));
  view_->SetTrace(&trace_);
  UpdateGuide();
  Commit();
}

// Has a value whenever a map exists, so the handlers that have passed Calibrate use the result
// without testing it.
std::optional<std::vector<TracePoint>> DigitizerWindow::Trace() const {
  if (!calibration_)
    return std::nullopt;
  return Values(shown_ >= 0 ? &curves_[static_cast<std::size_t>(shown_)] : nullptr, trace_);
}

// Gives the points' values in order of frequency. The drawing's own values are used while the
// pixels and the reference rows are as they were read; one dragged point or one edited cell sends
// the whole trace through the map instead. The map must exist in that case.
std::vector<TracePoint> DigitizerWindow::Values(const ListedCurve* curve,
                                                const std::vector<PixelPoint>& pixels) const {
  if (curve != nullptr && !curve->Exact.empty() && curve->Pixels == pixels &&
      curve->TracedWith == Rows())
    return SortAndMerge(curve->Exact);
  std::vector<TracePoint> points;
  for (const PixelPoint& pixel : pixels)
    points.push_back(
        {pixel.X, pixel.Y, calibration_->FrequencyAt(pixel), calibration_->ValueAt(pixel).V});
  return SortAndMerge(std::move(points));
}

// The level points, joined with the phase of the marked curve if there is one and the chart has a
// phase scale. An empty result means that the user has already been told why, so the caller just
// stops.
std::optional<std::vector<LevelPoint>> DigitizerWindow::WithMarkedPhase(
    const std::vector<TracePoint>& trace) {
  const auto marked = std::find_if(curves_.begin(), curves_.end(),
                                   [](const ListedCurve& curve) { return curve.Phase; });
  if (marked == curves_.end() || !marked->Pixels || !phase_)
    return LevelPoints(trace);
  if (marked->Result && marked->Index < marked->Result->Curves.size()) {
    const FoundCurve& found = marked->Result->Curves[marked->Index];
    // A doubtful phase curve is refused outright, whereas ApplyClicked lets the user accept a
    // doubtful level curve.
    if (found.Verdict != CurveVerdict::Done) {
      Show("The phase curve cannot be stood behind: " + found.Message + ".");
      return std::nullopt;
    }
  }
  try {
    return WithPhaseOf(LevelPoints(trace), Values(&*marked, *marked->Pixels), *phase_);
  } catch (const DigitizeError& error) {
    Show(error.what());
    return std::nullopt;
  }
}

void DigitizerWindow::PhaseClicked() {
  if (Busy() || shown_ < 0 || !phase_)
    return;
  // Read before the marks are cleared. At most one curve bears the mark, so marking one takes it
  // off another, and pressing the button on the marked curve leaves none.
  const bool mark = !curves_[static_cast<std::size_t>(shown_)].Phase;
  for (ListedCurve& curve : curves_)
    curve.Phase = false;
  curves_[static_cast<std::size_t>(shown_)].Phase = mark;
  status_->setText(
      mark ? QString("Curve %1 is the phase: show the level curve and press Apply.").arg(shown_ + 1)
           : QString("No curve is the phase: the editor settles it at Apply."));
  UpdateCurveList();
  UpdateEnabled();
}

// Checks the map, the trace and its age, then asks about doubts, adds a marked phase and hands the
// points over. The curve is marked as used after the callback accepts, so a refusal at any stage
// leaves the window as it was.
void DigitizerWindow::ApplyClicked() {
  if (Busy() || !Loaded() || !Calibrate(false))
    return;
  if (trace_.empty()) {
    Show(kNoTrace);
    return;
  }
  if (TraceStale()) {
    Show(kStaleTrace);
    return;
  }
  const std::vector<TracePoint> trace = *Trace();
  // What the checks found against the curve (a lost end, a stretch along a
  // grid line, too little of its own ink), while its range is as traced, or
  // a trace over too little of the plot: applied only when the user says so.
  const ListedCurve* shown = shown_ >= 0 ? &curves_[static_cast<std::size_t>(shown_)] : nullptr;
  if (shown != nullptr && shown->Phase) {
    Show(
        "The curve shown is the phase curve: show the level curve to apply it, or take the "
        "mark off with Not the Phase Curve.");
    return;
  }
  if (shown != nullptr && shown->Result && shown->Index < shown->Result->Curves.size() &&
      !trace.empty()) {
    const DigitizeResult& result = *shown->Result;
    const FoundCurve& traced = result.Curves[shown->Index];
    // A copy of the traced curve carrying the trace as it stands, so that the coverage test judges
    // what would really be applied.
    FoundCurve now = traced;
    now.Trace = trace;
    now.Low = trace.front().Frequency;
    now.High = trace.back().Frequency;
    // The points are sorted by frequency, so first and last are the ends. While both ends equal
    // the traced ones, the tracer's own message still applies; once an end has been edited, just
    // the coverage is judged.
    const bool unchanged = traced.Low == now.Low && traced.High == now.High;
    std::string doubt;
    if (unchanged && traced.Verdict != CurveVerdict::Done && !traced.Message.empty())
      doubt = traced.Message;
    else if (CoversLittle(now, result))
      doubt = PartialTraceText(now, result);
    if (!doubt.empty() &&
        !dialogs_.Question(this, "Digitize Chart Image",
                           QString::fromStdString(doubt + ". Apply it anyway?"))) {
      return;
    }
  }
  const auto levels = WithMarkedPhase(trace);
  if (!levels)
    return;
  const auto marked = std::find_if(curves_.begin(), curves_.end(),
                                   [](const ListedCurve& curve) { return curve.Phase; });
  const bool withPhase = marked != curves_.end() && phase_;
  if (!actions_.Apply(*levels, withPhase))
    return;
  // Set before close() below, so that closeEvent does not ask about a trace already handed over.
  applied_ = true;
  if (shown_ >= 0)
    curves_[static_cast<std::size_t>(shown_)].Done = "applied";
  if (withPhase)
    marked->Done = "the applied curve's phase";
  // The chart's other curves stay within reach: the window stays while any
  // remain.
  if (RemainingCurves() == 0) {
    close();
    return;
  }
  UpdateCurveList();
  UpdateGuide();
}

// Sends the shown curve to the editor's chart with zero as each point's phase. The overlay is
// named after the file and the colour field: "chart.png" with C00000 gives "chart C00000".
void DigitizerWindow::OverlayClicked() {
  if (Busy() || trace_.empty() || !actions_.Overlay || !Calibrate(false))
    return;
  if (TraceStale()) {
    Show(kStaleTrace);
    return;
  }
  std::vector<LevelPoint> points;
  const std::vector<TracePoint> trace = *Trace();
  for (const TracePoint& point : trace)
    points.push_back({point.Frequency, point.Level, 0});
  const std::string name =
      QFileInfo(QString::fromStdString(path_)).completeBaseName().toStdString() + " " +
      color_->text().trimmed().toStdString();
  if (!actions_.Overlay(name, points))
    return;
  // A curve already marked keeps its mark, so one that was applied still reads as applied after it
  // is also overlaid.
  if (shown_ >= 0 && curves_[static_cast<std::size_t>(shown_)].Done.isEmpty())
    curves_[static_cast<std::size_t>(shown_)].Done = "overlaid";
  status_->setText(QString::fromStdString("Shown over the editor's chart as \"" + name + "\"."));
  UpdateCurveList();
  UpdateGuide();
}

void DigitizerWindow::SaveCurveClicked() {
  if (Busy() || trace_.empty() || !Calibrate(false))
    return;
  if (TraceStale()) {
    Show(kStaleTrace);
    return;
  }
  // The suggested name joins the file's stem and the colour, so curves of different colours from
  // one chart get different names.
  const QString stem =
      QFileInfo(QString::fromStdString(path_)).completeBaseName() + "-" + color_->text().trimmed();
  const auto chosen = dialogs_.ChooseFile(this,
                                          {.Dialog = FileDialog::Save,
                                           .Title = "Save Curve",
                                           .Filter = "Curve Text|*.TXT|All Files|*",
                                           .DefaultExtension = "TXT"},
                                          stem + ".txt");
  if (!chosen)
    return;
  // Frequency and level, one point a line, with a decimal point whatever the
  // user's locale: the editor's and other tools' text readers take it.
  std::string text = "* Frequency (Hz)\tLevel (dB), read from " +
                     QFileInfo(QString::fromStdString(path_)).fileName().toStdString() + "\n";
  const std::vector<TracePoint> trace = *Trace();
  for (const TracePoint& point : trace) {
    char line[64];
    std::snprintf(line, sizeof line, "%.6g\t%.3f\n", point.Frequency, point.Level);
    text += line;
  }
  try {
    SaveWholeFile(chosen->toStdString(),
                  std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  } catch (const CommandError& error) {
    // A failed write ends here, before the curve is marked as saved, so it still counts as unused
    // when the window closes.
    dialogs_.Message(this, QString::fromUtf8(error.what()));
    return;
  }
  if (shown_ >= 0 && curves_[static_cast<std::size_t>(shown_)].Done.isEmpty())
    curves_[static_cast<std::size_t>(shown_)].Done = "saved";
  status_->setText("Saved to " + *chosen + ".");
  UpdateCurveList();
  UpdateGuide();
}

// Scans the work area, reads its labels and replaces the reference rows with the points found. A
// failure shows a message and leaves the rows as they were.
void DigitizerWindow::FindAxesClicked() {
  if (!Loaded() || Busy())
    return;
  const QRect area = WorkArea();
  std::shared_ptr<const RgbaImage> pixels = pixels_;
  std::shared_ptr<SharedReader> reader = reader_;
  std::shared_ptr<const ChartScan> cached = scanArea_ == area ? scan_ : nullptr;
  using Found = std::pair<FoundAxes, std::shared_ptr<const ChartScan>>;
  work_->Start<Found>(
      "Finding the axes",
      [pixels, area, reader, cached] {
        // The scan made here serves the traces after it.
        std::shared_ptr<const ChartScan> scan =
            cached ? cached : std::make_shared<const ChartScan>(ScanChart(Crop(*pixels, area)));
        // Taken after the scan, so that waiting for another step's reading does not hold up the
        // scan.
        const std::lock_guard lock(reader->Lock);
        if (!reader->Reader)
          reader->Reader = std::make_unique<TesseractReader>();
        FoundAxes found = FindAxes(*scan, *reader->Reader);
        // Everything found counts from the area's corner and is moved to whole-image pixels here,
        // the form in which the table and the view hold positions.
        for (ReferencePoint& point : found.Points) {
          point.X += area.left();
          point.Y += area.top();
        }
        for (FoundLabel& label : found.Labels) {
          for (PixelPoint& corner : label.Corners) {
            corner.X += area.left();
            corner.Y += area.top();
          }
        }
        for (FoundAxis& axis : found.Axes) {
          for (PixelPoint& line : axis.Lines) {
            line.X += area.left();
            line.Y += area.top();
          }
        }
        return Found{std::move(found), std::move(scan)};
      },
      [this, area](const std::function<Found()>& get) {
        FoundAxes found;
        try {
          auto [axes, scan] = get();
          found = std::move(axes);
          scan_ = std::move(scan);
          scanArea_ = area;
        } catch (const DigitizeError& error) {
          Show(error.what());
          return;
        } catch (const std::bad_alloc&) {
          Show(kOutOfMemory);
          return;
        }
        std::vector<ChartImageView::ReadLabel> labels;
        for (const FoundLabel& label : found.Labels) {
          ChartImageView::ReadLabel shown;
          std::copy(std::begin(label.Corners), std::end(label.Corners), std::begin(shown.Corners));
          shown.Text = QString::fromStdString(label.Text);
          shown.Used = label.Used;
          shown.Frequency = label.Side == FrameSide::Bottom;
          labels.push_back(shown);
        }
        view_->SetLabels(std::move(labels));
        std::vector<ChartImageView::AxisMark> marks;
        for (const FoundAxis& axis : found.Axes) {
          // The pattern flags may be fewer than the lines; a line without a flag counts as off the
          // pattern.
          for (std::size_t i = 0; i < axis.Lines.size(); ++i)
            marks.push_back({axis.Lines[i], i < axis.OnPattern.size() && axis.OnPattern[i]});
        }
        view_->SetAxisMarks(std::move(marks));
        phase_ = found.Phase;
        if (phase_) {
          // Found on the work area: its degrees are over that area's pixels.
          Homography& h = phase_->ToFrame;
          const double left = area.left(), top = area.top();
          h[2] -= left * h[0] + top * h[1];
          h[5] -= left * h[3] + top * h[4];
          h[8] -= left * h[6] + top * h[7];
        }
        UpdateEnabled();
        QStringList evidence;
        for (const std::string& line : AxesEvidence(found))
          evidence << QString::fromStdString(line);
        if (!found.PhaseRefusal.empty())
          evidence << QString::fromStdString(found.PhaseRefusal);
        std::vector<Row> rows;
        for (const ReferencePoint& point : found.Points)
          rows.push_back({Number(point.X), Number(point.Y), ValueCell(point.Frequency),
                          ValueCell(point.Level)});
        SetRows(rows);
        // Recorded before UpdateGuide, which shows the evidence while the table still equals these
        // rows and hides it once one is edited.
        axesRows_ = rows;
        evidence_->setText(evidence.join('\n'));
        calibration_.reset();
        UpdateGuide();
        Commit();
        status_->setText(QString("Axes found: %1 reference points from the labels and lines read.")
                             .arg(found.Points.size()));
      });
}

void DigitizerWindow::SetPanel(std::optional<QRectF> panel) {
  // A drag this short is taken as a slip or a click, and clears the limit rather than setting a
  // tiny one.
  if (panel && (panel->width() < 16 || panel->height() < 16))
    panel.reset();
  panel_ = panel;
  view_->SetPanel(panel);
  {
    // Unchecking the button would emit toggled. That is blocked, and the view's panel mode is
    // switched off directly below, whichever way this was called.
    const QSignalBlocker block(panelButton_);
    panelButton_->setChecked(false);
  }
  view_->SetPanelMode(false);
  wholeButton_->setEnabled(panel.has_value());
  status_->setText(panel ? QString("Finding the axes and tracing keep to the panel of %1 \u00d7 %2 "
                                   "pixels.")
                               .arg(std::lround(panel->width()))
                               .arg(std::lround(panel->height()))
                         : QString("Finding the axes and tracing use the whole image."));
}

// A curve that was applied, overlaid, saved or used as the phase counts as used. A trace without
// an entry in the list has no such mark and counts as unused.
bool DigitizerWindow::TraceNotUsed() const {
  return !trace_.empty() &&
         !(shown_ >= 0 && !curves_[static_cast<std::size_t>(shown_)].Done.isEmpty());
}

void DigitizerWindow::closeEvent(QCloseEvent* event) {
  // Asked before anything is cancelled, so declining leaves a running step to go on.
  if (!applied_ && TraceNotUsed() &&
      !dialogs_.Question(this, "Digitize Chart Image",
                         "The trace has not been applied to the curve. Close the window and "
                         "discard it?")) {
    event->ignore();
    return;
  }
  // Cancel can lead to the Finished handler, which closes the window when nothing is loaded. The
  // flag, up for just this call, keeps that from re-entering closeEvent.
  closing_ = true;
  work_->Cancel();
  closing_ = false;
  event->accept();
}

void DigitizerWindow::Show(const std::string& text) {
  dialogs_.Message(this, QString::fromStdString(AboutImage(path_, text)));
}

}  // namespace trimscribe
