// The main window: every control, menu item and handler of the editor. The
// handlers hand the work to Editor and show what it asks for; the window
// itself holds only the widgets and the dialogs' remembered names.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <array>
#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "editor/editor.h"
#include "editor/open_command.h"
#include "ui/dialogs.h"
#include "ui/recent_files.h"

class QAction;
class QActionGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTextBrowser;

namespace trimscribe {

class ChartView;
class DigitizerWindow;
struct PanelControl;

class TMain : public QMainWindow, private EditorHost {
  Q_OBJECT

 public:
  // `colors` are the chart colours read at start; `separators` the user's
  // number separators.
  TMain(std::unique_ptr<Dialogs> dialogs, const DisplayColors& colors, NumberSeparators separators,
        BlockAllocator allocate = &AllocateBlock, QWidget* parent = nullptr);
  ~TMain() override;

  Editor& editor() { return editor_; }
  const QImage& backBuffer() const;
  QLineEdit* field(Field field) const { return fields_[static_cast<std::size_t>(field)]; }

  // Runs a handler body; a failure that escapes it is shown in the error box
  // and the program goes on.
  void RunCommand(const std::function<void()>& body);

  // Draws the chart into the back buffer, writes the readouts and shows it.
  void RepaintChart() override;
  // The chart's drawing, called by the chart whenever it needs painting.
  void AusgabePaint(QImage& buffer);
  void AusgabeMouseDown(int x);
  void FormResize();

  // File > Digitize Chart Image...: asks for an image, loads it and opens the
  // digitizer window on it; Apply there replaces the curve.
  void DigitizeChartImage();
  // Opens the digitizer window on a chart image or document; the image is
  // read there, off the GUI thread.
  void OpenChartImage(const std::string& path);
  // The open digitizer window, if any.
  DigitizerWindow* digitizer() const { return digitizer_.get(); }
  // Opens a file named from outside (the command line, a drop, Recent
  // Files) with the command the File menu has for it, as if it had been
  // chosen in that command's dialog.
  // Chart images and documents open in the digitizer window.
  void OpenFile(const QString& path);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // Keeps the menu shortcuts and dropped files from the fields (see
  // KeepShortcutsForTheMenu).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // EditorHost
  std::string Text(Field field) const override;
  void SetText(Field field, const std::string& text) override;
  void Focus(Field field) override;
  void SetConnectionEditable(bool editable) override;
  void SetReadoutLine(const std::string& text) override;
  AutoFqStep AutoStep() const override;
  void SetRateMark(int rate) override;
  void SetScalingMark(int rangeDb) override;
  void SetStatusPanel(StatusPanel panel, const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  bool Ask(const std::string& caption, const std::string& text, DefaultAnswer byDefault) override;
  std::optional<std::string> ChooseFile(const FileDialogSettings& settings) override;
  // What a file dialog opens on: a save dialog a name with its own extension
  // beside the work's file, in the folder last chosen in it while the work
  // had that file; an open dialog the folder last chosen in it, else the
  // work's folder (a name ending in "/").
  QString ProposedName(const FileDialogSettings& settings) const;
  std::optional<DeriveChoice> ChooseDerive(const DeriveChoice& suggested) override;
  std::optional<int> ChooseSmoothing(int suggested) override;
  std::optional<std::string> ChooseNormaliseFrequency(const std::string& suggested) override;
  std::optional<ChartImageOptions> ChooseChartImage(const ChartImageOptions& suggested,
                                                    ChartImageFormat format) override;
  void ShowStatusNote(const std::string& text) override;
  std::vector<std::uint8_t> RenderChartImage(ChartImageFormat format, ImageSize size,
                                             const std::string& title,
                                             const std::function<void(Canvas&)>& paint) override;
  void ResizeChart() override;
  void SetUndoState(bool canUndo, bool canRedo) override;

  // Runs a step of a command (drawing and encoding a large picture) on a
  // worker thread and waits for it with the windows repainting; input waits
  // until it is done, so nothing the step reads changes meanwhile. After a
  // moment the pointer and the status line show that it is working.
  template <typename Work>
  auto RunOffTheGuiThread(const QString& step, Work work) -> decltype(work());
  void WaitForWork(const QString& step, const std::function<bool()>& done);

  void CreateMenus();
  void CreateViewMenu();
  // Remove Overlays and Show Difference need an overlay.
  void UpdateViewMenu();
  // The readout line, the chart and the bottom panel with its controls and
  // the status bar.
  void CreatePanels();
  void CreatePanelControl(const PanelControl& control);
  void CreateStatusBar();
  void OpenAtStartupSize();
  static void MarkItem(QActionGroup* group, int tag);
  void KeepShortcutsForTheMenu();
  void FitCursorFrequencyField();
  // Runs a command that opens or saves the work under the guard; `command`
  // says whether it went through. The file it took then goes to Recent Files.
  void RunDocumentCommand(const std::function<bool()>& command);
  void RunOpenCommand(OpenCommand command);
  void OpenRecentFile(const QString& path);
  void UpdateRecentFilesMenu();
  void FormCreate(const DisplayColors& colors);
  // Shows a failure of a drawing inside a paint event once that has returned.
  void AusgabePaintFailed(const QString& text);
  void Help2Click();
  void AboutClick();
  QTextBrowser& HelpWindow();

  std::unique_ptr<Dialogs> dialogs_;
  Editor editor_;
  bool paintErrorPending_ = false;
  // What each file dialog (by its title) last chose: the folder, and the
  // work's file at the time.
  struct ChosenFolder {
    QString folder;
    std::optional<QString> forFile;
  };
  std::map<std::string, ChosenFolder> chosenFolders_;
  // The file the work was last opened from or saved to.
  std::optional<QString> currentFile_;
  int rateMark_ = 0;
  int scalingMark_ = kStartVerticalRange;
  std::unique_ptr<QTextBrowser> helpWindow_;
  std::unique_ptr<DigitizerWindow> digitizer_;
  // A file to take in place of the next open dialog, and the file the
  // current command took from its dialog.
  std::optional<std::string> givenFile_;
  std::optional<std::string> takenFile_;
  RecentFiles recentFiles_;
  QMenu* RecentFiles1 = nullptr;

  // Widgets are owned by their Qt parents.
  QLabel* Panel2 = nullptr;      // the readout line above the chart
  ChartView* Ausgabe = nullptr;  // the chart
  QWidget* Panel1 = nullptr;     // the bottom panel of edit groups
  QStatusBar* StatusBar1 = nullptr;
  std::array<QLabel*, kStatusPanelCount> statusPanels_{};
  std::array<QLineEdit*, kFieldCount> fields_{};
  QPushButton* Button3 = nullptr;  // REMOVE: deletes the current connection point
  std::array<QRadioButton*, 3> autoFq_{};
  QAction* Undo1 = nullptr;
  QAction* Redo1 = nullptr;
  QAction* RemoveOverlays1 = nullptr;
  QAction* ShowDifference1 = nullptr;
  QActionGroup* rateGroup_ = nullptr;
  QActionGroup* scalingGroup_ = nullptr;
};

template <typename Work>
auto TMain::RunOffTheGuiThread(const QString& step, Work work) -> decltype(work()) {
  std::optional<decltype(work())> result;
  std::exception_ptr failure;
  std::atomic<bool> finished = false;
  {
    std::thread worker([&] {
      try {
        result.emplace(work());
      } catch (...) {
        failure = std::current_exception();
      }
      finished = true;
    });
    // Joined on every way out, so the worker never outlives what it reads.
    struct Join {
      std::thread& Thread;
      ~Join() { Thread.join(); }
    } join{worker};
    WaitForWork(step, [&] { return finished.load(); });
  }
  if (failure)
    std::rethrow_exception(failure);
  return std::move(*result);
}

}  // namespace trimscribe
