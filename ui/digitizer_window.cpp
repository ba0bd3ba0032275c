// The digitizer window's controls and the steps from image to trace.
#include "ui/digitizer_window.h"

#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "digitize/axes_finder.h"
#include "digitize/digitize_error.h"
#include "digitize/messages.h"
#include "digitize/tesseract_reader.h"
#include "render/image_loader.h"
#include "ui/chart_image_view.h"

namespace trimscribe {

namespace {

enum Column { kX, kY, kHz, kDb, kColumns };

QString Number(double value) {
  return QString::number(value, 'f', 1);
}

}  // namespace

DigitizerWindow::DigitizerWindow(QImage image, std::string path, Dialogs& dialogs,
                                 NumberSeparators separators, ApplyTrace apply, QWidget* parent)
    : QMainWindow(parent),
      pixels_(ToRgbaImage(image)),
      image_(reinterpret_cast<const uchar*>(pixels_.Pixels.data()), pixels_.Width, pixels_.Height,
             static_cast<qsizetype>(pixels_.Width) * 4, QImage::Format_RGBA8888),
      path_(std::move(path)),
      dialogs_(dialogs),
      separators_(std::move(separators)),
      apply_(std::move(apply)) {
  setObjectName("DigitizerWindow");
  setWindowTitle("Digitize Chart Image");

  auto* central = new QWidget(this);
  auto* layout = new QHBoxLayout(central);
  view_ = new ChartImageView(
      image_,
      {.Clicked = [this](PixelPoint pixel,
                         Qt::KeyboardModifiers modifiers) { ImageClicked(pixel, modifiers); },
       .Moved = [this](std::size_t index, PixelPoint pixel) { TracePointMoved(index, pixel); },
       .Deleted = [this](std::size_t index) { TracePointDeleted(index); }},
      central);
  layout->addWidget(view_, 1);

  auto* side = new QVBoxLayout;
  layout->addLayout(side);
  side->addWidget(new QLabel("Reference points", central));
  references_ = new QTableWidget(0, kColumns, central);
  references_->setObjectName("referenceTable");
  references_->setHorizontalHeaderLabels({"x", "y", "Hz", "dB"});
  references_->verticalHeader()->setVisible(false);
  references_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  references_->setMinimumWidth(260);
  side->addWidget(references_);
  referenceCheck_ = new QLabel(central);
  referenceCheck_->setObjectName("referenceCheck");
  referenceCheck_->setWordWrap(true);
  referenceCheck_->setVisible(false);
  side->addWidget(referenceCheck_);
  auto* removeReference = new QPushButton("Remove reference", central);
  removeReference->setObjectName("removeReferenceButton");
  side->addWidget(removeReference);
  findAxesButton_ = new QPushButton("Find Axes", central);
  findAxesButton_->setObjectName("findAxesButton");
  findAxesButton_->setToolTip(
      "Read the reference points off the chart's frame, grid lines and tick labels");
  side->addWidget(findAxesButton_);

  auto* form = new QFormLayout;
  color_ = new QLineEdit(central);
  color_->setObjectName("curveColor");
  color_->setPlaceholderText("RRGGBB or click the curve");
  form->addRow("Curve colour", color_);
  tolerance_ = new QDoubleSpinBox(central);
  tolerance_->setObjectName("tolerance");
  tolerance_->setRange(0, kMaxTolerance);
  tolerance_->setDecimals(0);
  tolerance_->setValue(kDefaultTolerance);
  tolerance_->setToolTip(
      QString("How far (0 to %1) a pixel's colour may be from the curve's").arg(kMaxTolerance));
  form->addRow("Tolerance", tolerance_);
  side->addLayout(form);
  choices_ = new QWidget(central);
  choices_->setObjectName("colourChoices");
  new QVBoxLayout(choices_);
  choices_->layout()->setContentsMargins(0, 0, 0, 0);
  choices_->setVisible(false);
  side->addWidget(choices_);

  traceButton_ = new QPushButton("Trace", central);
  traceButton_->setObjectName("traceButton");
  auto* fitButton = new QPushButton("Fit to window", central);
  fitButton->setObjectName("fitButton");
  applyButton_ = new QPushButton("Apply", central);
  applyButton_->setObjectName("applyButton");
  side->addWidget(traceButton_);
  side->addWidget(fitButton);
  auto* closeButton = new QPushButton("Close", central);
  closeButton->setObjectName("closeButton");
  side->addStretch();
  auto* endButtons = new QHBoxLayout;
  endButtons->addWidget(applyButton_);
  endButtons->addWidget(closeButton);
  side->addLayout(endButtons);
  setCentralWidget(central);

  guide_ = new QLabel(this);
  guide_->setObjectName("guide");
  statusBar()->addWidget(guide_, 1);

  connect(references_, &QTableWidget::cellChanged, this, [this] {
    calibration_.reset();
    UpdateGuide();
  });
  connect(removeReference, &QPushButton::clicked, this, [this] {
    const int row = references_->currentRow();
    if (row >= 0)
      references_->removeRow(row);
    calibration_.reset();
    UpdateGuide();
  });
  connect(findAxesButton_, &QPushButton::clicked, this, [this] { FindAxesClicked(); });
  connect(traceButton_, &QPushButton::clicked, this, [this] { TraceCurve(); });
  connect(fitButton, &QPushButton::clicked, view_, &ChartImageView::FitToWindow);
  connect(applyButton_, &QPushButton::clicked, this, [this] { ApplyClicked(); });
  connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
  // A cell being edited takes Esc for itself first.
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
          &QWidget::close);

  view_->SetTrace(&trace_);
  // As large as the picture needs, within the screen at any scale.
  resize(QSize(1100, 720).boundedTo(screen()->availableGeometry().size() * 9 / 10));
  UpdateGuide();
}

DigitizerWindow::~DigitizerWindow() = default;

DigitizerWindow::Step DigitizerWindow::CurrentStep() const {
  if (!ReadReferences(nullptr))
    return Step::References;
  return trace_.empty() ? Step::Curve : Step::Check;
}

QString DigitizerWindow::Guide() const {
  return guide_->text();
}

QString DigitizerWindow::ReferenceCheck() const {
  return referenceCheck_->text();
}

void DigitizerWindow::UpdateReferenceCheck() {
  QString text;
  bool fault = false;
  if (references_->rowCount() >= 3) {
    std::vector<PixelPoint> positions;
    for (int row = 0; row < references_->rowCount(); ++row) {
      positions.push_back({references_->item(row, kX)->text().toDouble(),
                           references_->item(row, kY)->text().toDouble()});
    }
    try {
      // Points in a row are wrong whatever values they are given.
      CheckReferencePositions(positions);
      QString problem;
      const auto points = ReadReferences(&problem);
      if (points) {
        if (!calibration_)
          calibration_.emplace(*points);
      } else {
        if (!problem.isEmpty())
          problem[0] = problem[0].toUpper();
        text = "Incomplete: " + problem;
      }
    } catch (const DigitizeError& error) {
      calibration_.reset();
      text = QString::fromUtf8(error.what());
      fault = true;
    }
  }
  referenceCheck_->setText(text);
  referenceCheck_->setProperty("fault", fault);
  referenceCheck_->setStyleSheet(fault ? "color: #b00000;" : "");
  referenceCheck_->setVisible(!text.isEmpty());
}

void DigitizerWindow::UpdateGuide() {
  std::vector<PixelPoint> marks;
  for (int row = 0; row < references_->rowCount(); ++row) {
    marks.push_back({references_->item(row, kX)->text().toDouble(),
                     references_->item(row, kY)->text().toDouble()});
  }
  view_->SetReferences(std::move(marks));
  UpdateReferenceCheck();

  QString text;
  // Points that cannot fix the axes are the next thing to mend.
  if (referenceCheck_->property("fault").toBool()) {
    guide_->setText("Step 2 of 4: " + referenceCheck_->text());
    return;
  }
  switch (CurrentStep()) {
    case Step::References: {
      const int rows = references_->rowCount();
      QString problem;
      ReadReferences(&problem);
      if (rows < 3 && problem.isEmpty()) {
        text = QString(
                   "Step 1 of 4: click reference point %1 of 3 where a grid line of known "
                   "frequency crosses one of known level.")
                   .arg(rows + 1);
      } else {
        text = "Step 2 of 4: " + problem;
      }
      break;
    }
    case Step::Curve:
      text =
          "Step 3 of 4: click the curve to pick its colour and trace it (or type its colour and "
          "press Trace). Shift+click adds a reference point.";
      break;
    case Step::Check:
      text = QString(
                 "Step 4 of 4: check the trace (%1 points): drag a point to move it, "
                 "right-click or Delete removes it, Ctrl+click adds one; then press Apply.")
                 .arg(trace_.size());
      break;
  }
  guide_->setText(text);
}

std::optional<std::vector<ReferencePoint>> DigitizerWindow::ReadReferences(QString* problem) const {
  std::vector<ReferencePoint> points;
  for (int row = 0; row < references_->rowCount(); ++row) {
    const auto read = [&](int column) -> std::optional<double> {
      const QTableWidgetItem* item = references_->item(row, column);
      const QString text = item == nullptr ? QString() : item->text().trimmed();
      const auto value = ParseGroupedFloat(text.toStdString(), separators_);
      if (!value && problem != nullptr && problem->isEmpty()) {
        *problem = QString(text.isEmpty() ? "type the %1 of reference point %2 in the table."
                                          : "the %1 of reference point %2 is not a number.")
                       .arg(column == kHz ? "frequency (Hz)" : "level (dB)")
                       .arg(row + 1);
      }
      return value;
    };
    const auto frequency = read(kHz);
    const auto level = read(kDb);
    if (!frequency || !level)
      return std::nullopt;
    points.push_back({references_->item(row, kX)->text().toDouble(),
                      references_->item(row, kY)->text().toDouble(), *frequency, *level});
  }
  if (points.size() < 3)
    return std::nullopt;
  return points;
}

bool DigitizerWindow::Calibrate(bool quiet) {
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

void DigitizerWindow::AddReference(PixelPoint pixel) {
  const QSignalBlocker block(references_);
  const int row = references_->rowCount();
  references_->insertRow(row);
  for (int column = 0; column < kColumns; ++column) {
    auto* item = new QTableWidgetItem(column == kX   ? Number(pixel.X)
                                      : column == kY ? Number(pixel.Y)
                                                     : QString());
    if (column == kX || column == kY)
      item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    references_->setItem(row, column, item);
  }
  references_->setCurrentCell(row, kHz);
  references_->editItem(references_->item(row, kHz));
  calibration_.reset();
  UpdateGuide();
}

void DigitizerWindow::ImageClicked(PixelPoint pixel, Qt::KeyboardModifiers modifiers) {
  if (pixel.X < -0.5 || pixel.Y < -0.5 || pixel.X > pixels_.Width - 0.5 ||
      pixel.Y > pixels_.Height - 0.5) {
    return;
  }
  if ((modifiers & Qt::ShiftModifier) || references_->rowCount() < 3) {
    AddReference(pixel);
    return;
  }
  if ((modifiers & Qt::ControlModifier) && !trace_.empty()) {
    trace_.push_back(pixel);
    if (Calibrate(true)) {
      std::sort(trace_.begin(), trace_.end(), [this](PixelPoint a, PixelPoint b) {
        return calibration_->ValueAt(a).U < calibration_->ValueAt(b).U;
      });
    }
    view_->SetTrace(&trace_);
    UpdateGuide();
    return;
  }
  if (!Calibrate(false))
    return;
  RunTrace(pixel);
}

void DigitizerWindow::TraceCurve() {
  if (!Calibrate(false))
    return;
  RunTrace(std::nullopt);
}

void DigitizerWindow::RunTrace(std::optional<PixelPoint> start) {
  DigitizeRequest request;
  request.References = *ReadReferences(nullptr);
  request.Tolerance = tolerance_->value();
  request.Start = start;
  const QString typed = color_->text().trimmed();
  if (!start && !typed.isEmpty()) {
    request.Color = ParseHexColor(typed.toStdString());
    if (!request.Color) {
      Show(kColorFormat);
      return;
    }
  }
  try {
    const DigitizeResult result = DigitizeChart(pixels_, request);
    const FoundCurve& curve = *result.ChosenCurve();
    color_->setText(QString::fromStdString(HexColor(curve.Color)));
    if (!request.Color && !request.Start)
      OfferColors(result);
    traced_ = result;
    trace_.clear();
    for (const TracePoint& point : curve.Trace)
      trace_.push_back({point.X, point.Y});
  } catch (const DigitizeError& error) {
    Show(error.what());
    return;
  } catch (const std::bad_alloc&) {
    Show(kOutOfMemory);
    return;
  }
  view_->SetTrace(&trace_);
  UpdateGuide();
}

void DigitizerWindow::OfferColors(const DigitizeResult& result) {
  for (QPushButton* old : ColorChoices()) {
    old->setProperty("gone", true);
    old->hide();
    old->deleteLater();
  }
  // The curve traced first, then the others found, one button per colour.
  std::vector<CurveColorChoice> all;
  const FoundCurve* chosen = result.ChosenCurve();
  if (chosen != nullptr)
    all.push_back({chosen->Color, 0});
  for (const FoundCurve& curve : result.Curves) {
    const bool listed = std::any_of(
        all.begin(), all.end(), [&](const CurveColorChoice& c) { return c.Color == curve.Color; });
    if (!listed)
      all.push_back({curve.Color, PlotShare(curve, result)});
  }
  choices_->setVisible(all.size() > 1);
  if (all.size() <= 1)
    return;
  auto* layout = choices_->layout();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const QString hex = QString::fromStdString(HexColor(all[i].Color));
    QString text = hex;
    if (i > 0)
      text += QString("  %1 % of the plot").arg(std::lround(all[i].Share * 100));
    else
      text += "  (traced)";
    QPixmap swatch(16, 16);
    swatch.fill(QColor(all[i].Color.R, all[i].Color.G, all[i].Color.B));
    auto* button = new QPushButton(QIcon(swatch), text, choices_);
    button->setObjectName("colourChoice_" + hex);
    button->setToolTip("Trace the curve drawn in this colour");
    layout->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, hex] {
      color_->setText(hex);
      TraceCurve();
    });
  }
}

std::vector<QPushButton*> DigitizerWindow::ColorChoices() const {
  std::vector<QPushButton*> buttons;
  for (QPushButton* button : choices_->findChildren<QPushButton*>()) {
    if (!button->property("gone").toBool())
      buttons.push_back(button);
  }
  return buttons;
}

void DigitizerWindow::TracePointMoved(std::size_t index, PixelPoint pixel) {
  if (index >= trace_.size())
    return;
  trace_[index] = pixel;
  view_->update();
}

void DigitizerWindow::TracePointDeleted(std::size_t index) {
  if (index >= trace_.size())
    return;
  trace_.erase(trace_.begin() + static_cast<std::ptrdiff_t>(index));
  view_->SetTrace(&trace_);
  UpdateGuide();
}

std::optional<std::vector<TracePoint>> DigitizerWindow::Trace() const {
  if (!calibration_)
    return std::nullopt;
  std::vector<TracePoint> points;
  for (const PixelPoint& pixel : trace_)
    points.push_back(
        {pixel.X, pixel.Y, calibration_->FrequencyAt(pixel), calibration_->ValueAt(pixel).V});
  return SortAndMerge(std::move(points));
}

void DigitizerWindow::ApplyClicked() {
  if (!Calibrate(false))
    return;
  if (trace_.empty()) {
    Show(kNoTrace);
    return;
  }
  const std::vector<TracePoint> trace = *Trace();
  // A trace over less than half the plot is as likely the wrong line or a
  // curve lost half-way: the user says whether to use it.
  if (traced_ && traced_->ChosenCurve() != nullptr && !trace.empty()) {
    FoundCurve now = *traced_->ChosenCurve();
    now.Trace = trace;
    now.Low = trace.front().Frequency;
    now.High = trace.back().Frequency;
    if (CoversLittle(now, *traced_) &&
        !dialogs_.Question(
            this, "Digitize Chart Image",
            QString::fromStdString(PartialTraceText(now, *traced_) + ". Apply it anyway?"))) {
      return;
    }
  }
  if (apply_(LevelPoints(trace))) {
    applied_ = true;
    close();
  }
}

void DigitizerWindow::FindAxesClicked() {
  FoundAxes found;
  try {
    if (!reader_)
      reader_ = std::make_unique<TesseractReader>();
    found = FindAxes(pixels_, *reader_);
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
    labels.push_back(shown);
  }
  view_->SetLabels(std::move(labels));
  const auto value = [this](double number) {
    QString text = QString::number(number, 'g', 10);
    return text.replace('.', QString::fromStdString(separators_.Decimal));
  };
  {
    const QSignalBlocker block(references_);
    references_->setRowCount(0);
    for (const ReferencePoint& point : found.Points) {
      const int row = references_->rowCount();
      references_->insertRow(row);
      const QString texts[kColumns] = {Number(point.X), Number(point.Y), value(point.Frequency),
                                       value(point.Level)};
      for (int column = 0; column < kColumns; ++column) {
        auto* item = new QTableWidgetItem(texts[column]);
        if (column == kX || column == kY)
          item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        references_->setItem(row, column, item);
      }
    }
  }
  calibration_.reset();
  UpdateGuide();
}

void DigitizerWindow::closeEvent(QCloseEvent* event) {
  if (!applied_ && !trace_.empty() &&
      !dialogs_.Question(this, "Digitize Chart Image",
                         "The trace has not been applied to the curve. Close the window and "
                         "discard it?")) {
    event->ignore();
    return;
  }
  event->accept();
}

void DigitizerWindow::Show(const std::string& text) {
  dialogs_.Message(this, QString::fromStdString(AboutImage(path_, text)));
}

}  // namespace trimscribe
