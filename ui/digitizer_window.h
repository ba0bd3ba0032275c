// The digitizer window: a chart image with its reference points and the
// curves found on it. The user clicks (or finds) the reference points and
// types their values, clicks a curve or presses Trace, checks the trace
// (drag, nudge, delete or add points) and presses Apply, which hands it to
// the editor; other curves of the chart can then be added as overlays or
// saved. Slow steps run off the GUI thread with their name in the status
// line and a Cancel button; every edit in the window is undone with Ctrl+Z.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QRect>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "digitize/axes_finder.h"
#include "digitize/axis_calibration.h"
#include "digitize/image.h"
#include "digitize/label_reader.h"
#include "digitize/pipeline.h"
#include "model/curve_tools.h"
#include "model/units.h"
#include "ui/dialogs.h"

class QCheckBox;
class QDoubleSpinBox;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace trimscribe {

class BackgroundWork;
class ChartImageView;
struct DocumentReading;

// Whether a file is a chart for the digitizer (an image or a vector
// document) rather than a curve or connection file: by its suffix, or, for
// a suffix no curve file has, by what an image reader sees in it.
bool IsChartFile(const QString& path);

class DigitizerWindow : public QMainWindow {
  Q_OBJECT

 public:
  struct Actions {
    // Applies a trace (ascending in frequency) to the editor, with its
    // points' phase when `withPhase` (else the phase is the editor's to
    // settle); true when the curve was replaced.
    std::function<bool(const std::vector<LevelPoint>&, bool withPhase)> Apply;
    // Shows a trace over the editor's chart under a name; true when shown.
    std::function<bool(const std::string&, const std::vector<LevelPoint>&)> Overlay;
  };

  // `path` is the image's file, which the title and every refusal name.
  // Open() then reads it.
  DigitizerWindow(std::string path, Dialogs& dialogs, NumberSeparators separators, Actions actions,
                  QWidget* parent = nullptr);
  ~DigitizerWindow() override;

  // Reads the image off the GUI thread; a file that cannot be read is shown
  // as a message and the window closes. A document's page whose chart is
  // drawn as paths is read from them too: its curves are listed with the
  // values of their vertices, and its frame's corners fill the reference
  // table.
  void Open();
  const std::string& path() const { return path_; }
  // A document's page shown (0-based), and how many it has.
  int page() const { return page_; }
  int pageCount() const { return pageCount_; }
  // Shows another page of the document, after asking about a trace not
  // applied; everything read off the page before is left.
  void OpenPage(int page);
  // Whether the image has been read.
  bool Loaded() const { return pixels_ != nullptr; }
  // A slow step is running.
  bool Busy() const;
  BackgroundWork& work() const { return *work_; }
  // Stops the running step; nothing it would have changed is changed.
  void CancelClicked();

  // The step-by-step guide above the controls.
  QString Guide() const;
  // The status line: the step running, or the last thing done.
  QString Status() const;
  // What is wrong with the reference points, shown under their table as soon
  // as three are clicked: empty while fewer or when they fix the axes.
  QString ReferenceCheck() const;
  // Hz and dB under the pointer (or at the selected trace point).
  QString Readout() const;
  ChartImageView* view() const { return view_; }
  const std::vector<PixelPoint>& tracePixels() const { return trace_; }
  // The trace was made from reference points that have changed since.
  bool TraceStale() const;
  // The trace in values, ascending in frequency; nothing without a
  // calibration.
  std::optional<std::vector<TracePoint>> Trace() const;

  // What a click on the image does, in image pixels (the view calls these).
  void ImageClicked(PixelPoint pixel, Qt::KeyboardModifiers modifiers);
  void TracePointMoved(std::size_t index, PixelPoint pixel);
  void TracePointDeleted(std::size_t index);
  void ReferenceMoved(std::size_t index, PixelPoint pixel);
  void ReferenceDeleted(std::size_t index);

  void TraceCurve();
  void ApplyClicked();
  // Marks the curve shown as the phase curve, read on the chart's axis in
  // degrees for the curve applied next (or takes the mark off it).
  void PhaseClicked();
  void OverlayClicked();
  void SaveCurveClicked();
  // The curves found on the chart, one list entry each; the entry of the
  // curve shown is marked. Clicking one shows (tracing) that curve.
  QListWidget* curveList() const { return curveList_; }
  // Finds the axes from the chart's frame, grid and tick labels: fills the
  // reference table with the points found and shows the labels read; on a
  // failure says why and leaves the table as it was.
  void FindAxesClicked();
  // The fitted frequency and level grid over the image.
  void ShowGrid(bool on);
  // Limits every step to a rectangle of the image (nothing: the whole).
  void SetPanel(std::optional<QRectF> panel);

  // Undo and redo of the window's own edits (references, trace).
  void Undo();
  void Redo();
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }

  // Parses a frequency as the cells take it: a plain number with the user's
  // separators, or as tick labels print it ("1k", "2.5k", "10²", "1 kHz").
  static std::optional<double> ParseFrequency(const QString& text,
                                              const NumberSeparators& separators);
  static std::optional<double> ParseLevel(const QString& text, const NumberSeparators& separators);

 signals:
  // The image has been read: it can go to Recent Files.
  void ImageOpened(const QString& path);

 protected:
  // A trace not applied is lost on closing: the user is asked first.
  void closeEvent(QCloseEvent* event) override;

 private:
  enum class Step { Opening, References, Curve, Check };
  using Row = std::array<QString, 4>;
  // What Undo brings back.
  struct Snapshot {
    std::vector<Row> Rows;
    std::vector<PixelPoint> Trace;
    std::vector<Row> TracedWith;
    bool operator==(const Snapshot& other) const;
  };
  // A curve of the list: its colour, what the list says of it, and its
  // trace once made.
  struct ListedCurve {
    Rgb Color;
    QString Summary;
    std::optional<std::vector<PixelPoint>> Pixels;
    // The pipeline's result the curve came from, and its place there.
    std::shared_ptr<const DigitizeResult> Result;
    std::size_t Index = 0;
    std::vector<Row> TracedWith;  // the reference table it was traced with
    QString Why;                  // what the checks hold against it
    QString Done;                 // "applied", "overlaid", "saved"
    // A curve read from a document's paths: its vertices' own values, used
    // while its trace is left as read.
    std::vector<TracePoint> Exact;
    bool Phase = false;  // marked as the phase curve
  };

  // A curve's trace in values: its own where it is as read from a document,
  // else its pixels through the calibration.
  std::vector<TracePoint> Values(const ListedCurve* curve,
                                 const std::vector<PixelPoint>& pixels) const;
  // The level trace with the phase of the curve marked as the phase curve;
  // nothing (the refusal shown) when it cannot be read.
  std::optional<std::vector<LevelPoint>> WithMarkedPhase(const std::vector<TracePoint>& trace);
  // Reads the page (0-based) of the file off the GUI thread.
  void Read(int page);
  void Loaded(std::shared_ptr<const RgbaImage> pixels, Rgb paper, DocumentReading* document);
  // A number of the reference table's value cells: six digits, the user's
  // decimal mark.
  QString ValueCell(double number) const;
  void AddReference(PixelPoint pixel);
  std::vector<Row> Rows() const;
  void SetRows(const std::vector<Row>& rows);
  Snapshot Take() const;
  void Restore(const Snapshot& snapshot);
  // Records the window's state as one step when it changed since the last.
  void Commit();
  // The reference table read as points; the first unreadable cell's text on
  // failure.
  std::optional<std::vector<ReferencePoint>> ReadReferences(QString* problem) const;
  // Builds the calibration from the table, or shows why it cannot.
  bool Calibrate(bool quiet);
  // Traces the curve through `start` or of `color`, or, with neither, finds
  // every curve; `near` is a click whose curve is then shown.
  void RunTrace(std::optional<PixelPoint> start, std::optional<Rgb> color,
                std::optional<PixelPoint> near = std::nullopt);
  // The curve of the list within a few screen pixels of a click, or -1.
  int NearestListedCurve(PixelPoint click) const;
  // Traces from the ink nearest a click, or says there is none.
  void TraceInkNear(PixelPoint click);
  // A trace's curves into the list; `search` when the request named no
  // curve (every curve of the chart was looked for).
  // `tracedWith` is the reference table the request was made from.
  void Traced(DigitizeResult found, bool search, std::optional<PixelPoint> near,
              const std::vector<Row>& tracedWith, bool exact = false);
  void ShowCurve(int index);
  void UpdateCurveList();
  void UpdateGuide();
  void UpdateReferenceCheck();
  void UpdateGrid();
  void UpdateReadout();
  void UpdateEnabled();
  Step CurrentStep() const;
  // Shows a refusal, naming the image.
  void Show(const std::string& text);
  // The ink nearest a click within a few screen pixels, never the paper.
  std::optional<PixelPoint> InkNear(PixelPoint click) const;
  // The image, or the panel of it, every step works on, and where it lies.
  QRect WorkArea() const;
  int RemainingCurves() const;
  // A trace is shown that was neither applied nor otherwise used.
  bool TraceNotUsed() const;

  std::string path_;
  int page_ = 0;
  int pageCount_ = 1;
  Dialogs& dialogs_;
  NumberSeparators separators_;
  Actions actions_;
  // The picture's one copy, shared read-only with the steps running off the
  // GUI thread; the view draws from a QImage laid over it.
  std::shared_ptr<const RgbaImage> pixels_;
  QImage image_;
  Rgb paper_{255, 255, 255};
  std::optional<AxisCalibration> calibration_;
  // The chart's phase axis in degrees, in image pixels, where one was read.
  std::optional<PhaseScale> phase_;
  std::vector<PixelPoint> trace_;
  std::vector<Row> tracedWith_;
  std::vector<ListedCurve> curves_;
  // The reference table every curve was last looked for with.
  std::vector<Row> searchedWith_;
  // The scan of the image (or of the panel, where it lies), made by the
  // first trace and handed to the next.
  std::shared_ptr<const ChartScan> scan_;
  QRect scanArea_;
  int shown_ = -1;  // index into curves_ of the curve shown
  struct SharedReader;
  std::shared_ptr<SharedReader> reader_;
  std::optional<QRectF> panel_;
  bool gridShown_ = false;
  std::optional<PixelPoint> pointer_;
  std::vector<Snapshot> undo_;
  std::vector<Snapshot> redo_;
  Snapshot committed_;
  bool restoring_ = false;
  // Set when Apply has handed a trace to the editor.
  bool applied_ = false;
  bool closing_ = false;

  BackgroundWork* work_ = nullptr;
  ChartImageView* view_ = nullptr;
  QWidget* side_ = nullptr;
  QWidget* pageRow_ = nullptr;
  QSpinBox* pageBox_ = nullptr;
  QTableWidget* references_ = nullptr;
  QLineEdit* color_ = nullptr;
  QDoubleSpinBox* tolerance_ = nullptr;
  QPushButton* findAxesButton_ = nullptr;
  QPushButton* traceButton_ = nullptr;
  QPushButton* applyButton_ = nullptr;
  QPushButton* overlayButton_ = nullptr;
  QPushButton* saveButton_ = nullptr;
  QPushButton* phaseButton_ = nullptr;
  QPushButton* panelButton_ = nullptr;
  QPushButton* wholeButton_ = nullptr;
  QCheckBox* gridBox_ = nullptr;
  QListWidget* curveList_ = nullptr;
  QLabel* guide_ = nullptr;
  QLabel* referenceCheck_ = nullptr;
  // What the axes finder went by, while its points stand unchanged.
  QLabel* evidence_ = nullptr;
  std::vector<Row> axesRows_;
  QLabel* status_ = nullptr;
  QLabel* readout_ = nullptr;
  QLabel* zoom_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
};

}  // namespace trimscribe
