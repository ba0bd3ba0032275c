// The digitizer window: a chart image with its reference points and the
// traced curve over it. The user clicks three reference points and types
// their values, clicks the curve, checks the trace (drag, delete or add
// points) and presses Apply, which hands the trace to the editor.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "digitize/axis_calibration.h"
#include "digitize/label_reader.h"
#include "digitize/pipeline.h"
#include "model/units.h"
#include "ui/dialogs.h"

class QDoubleSpinBox;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace trimscribe {

class ChartImageView;

class DigitizerWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Applies a trace (ascending in frequency) to the editor; true when the
  // curve was replaced.
  using ApplyTrace = std::function<bool(const std::vector<LevelPoint>&)>;

  // `path` is the image's file, which every refusal names.
  DigitizerWindow(QImage image, std::string path, Dialogs& dialogs, NumberSeparators separators,
                  ApplyTrace apply, QWidget* parent = nullptr);
  ~DigitizerWindow() override;

  // The step-by-step guide in the status line.
  QString Guide() const;
  // What is wrong with the reference points, shown under their table as soon
  // as three are clicked: empty while fewer or when they fix the axes.
  QString ReferenceCheck() const;
  ChartImageView* view() const { return view_; }
  const std::vector<PixelPoint>& tracePixels() const { return trace_; }
  // The trace in values, ascending in frequency; nothing without a
  // calibration.
  std::optional<std::vector<TracePoint>> Trace() const;

  // What a click on the image does, in image pixels (the view calls these).
  void ImageClicked(PixelPoint pixel, Qt::KeyboardModifiers modifiers);
  void TracePointMoved(std::size_t index, PixelPoint pixel);
  void TracePointDeleted(std::size_t index);

  void TraceCurve();
  void ApplyClicked();
  // The colours offered when more than one draws a curve (the first is the
  // one traced); clicking one traces that curve.
  std::vector<QPushButton*> ColorChoices() const;
  // Finds the axes from the chart's frame, grid and tick labels: fills the
  // reference table with the points found and shows the labels read; on a
  // failure says why and leaves the table as it was.
  void FindAxesClicked();

 protected:
  // A trace not applied is lost on closing: the user is asked first.
  void closeEvent(QCloseEvent* event) override;

 private:
  enum class Step { References, Curve, Check };

  void AddReference(PixelPoint pixel);
  // The reference table read as points; the first unreadable cell's text on
  // failure.
  std::optional<std::vector<ReferencePoint>> ReadReferences(QString* problem) const;
  // Builds the calibration from the table, or shows why it cannot.
  bool Calibrate(bool quiet);
  void RunTrace(std::optional<PixelPoint> start);
  void UpdateGuide();
  void UpdateReferenceCheck();
  Step CurrentStep() const;
  // Shows a refusal, naming the image.
  void Show(const std::string& text);
  void OfferColors(const DigitizeResult& result);

  // The picture's one copy: the view draws from a QImage laid over it.
  RgbaImage pixels_;
  QImage image_;
  std::string path_;
  Dialogs& dialogs_;
  NumberSeparators separators_;
  ApplyTrace apply_;
  std::optional<AxisCalibration> calibration_;
  std::vector<PixelPoint> trace_;
  // The last trace's result, for the coverage question before Apply.
  std::optional<DigitizeResult> traced_;
  std::unique_ptr<LabelReader> reader_;  // started on first use
  // Set when Apply has handed the trace to the editor.
  bool applied_ = false;

  ChartImageView* view_ = nullptr;
  QTableWidget* references_ = nullptr;
  QLineEdit* color_ = nullptr;
  QDoubleSpinBox* tolerance_ = nullptr;
  QPushButton* findAxesButton_ = nullptr;
  QPushButton* traceButton_ = nullptr;
  QPushButton* applyButton_ = nullptr;
  QLabel* guide_ = nullptr;
  QLabel* referenceCheck_ = nullptr;
  QWidget* choices_ = nullptr;
};

}  // namespace trimscribe
