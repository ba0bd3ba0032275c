// The window as the editor's host: the fields, marks, status panels, message
// boxes and dialogs the editor's commands ask for.
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <string>

#include "render/chart_image.h"
#include "ui/background_work.h"
#include "ui/main_window.h"

namespace trimscribe {

namespace {

// How long a note such as "Chart image written" stays in the status bar.
constexpr int kStatusNoteMilliseconds = 10000;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

std::string TMain::Text(Field which) const {
  return field(which)->text().toStdString();
}

// QLineEdit emits textChanged when its text really changes, from code as much as from typing.
// Edit3 has a handler on that signal, so setting a new text there runs Editor::Edit3Change before
// this call returns; setting the text it already holds does not.
void TMain::SetText(Field which, const std::string& text) {
  field(which)->setText(Q(text));
}

void TMain::Focus(Field which) {
  field(which)->setFocus();
}

void TMain::SetConnectionEditable(bool editable) {
  field(Field::Edit3)->setEnabled(editable);
  Button3->setEnabled(editable);
}

void TMain::SetReadoutLine(const std::string& text) {
  Panel2->setText(Q(text));
}

// Button 0 is None, 1 Auto Inc and 2 Auto Dec, so the index of the checked button converts
// straight to the enum. With none checked the answer is None.
AutoFqStep TMain::AutoStep() const {
  // The buttons are in the order of the choices.
  for (std::size_t i = 0; i < autoFq_.size(); ++i) {
    if (autoFq_[i]->isChecked())
      return static_cast<AutoFqStep>(i);
  }
  return AutoFqStep::None;
}

// The rate is kept as well as marked, because a click on a radio item moves the tick by itself and
// the menu handler then needs the old value to put it back.
void TMain::SetRateMark(int rate) {
  rateMark_ = rate;
  MarkItem(rateGroup_, rate);
}

void TMain::SetScalingMark(int rangeDb) {
  scalingMark_ = rangeDb;
  MarkItem(scalingGroup_, rangeDb);
}

void TMain::SetStatusPanel(StatusPanel panel, const std::string& text) {
  QLabel* label = statusPanels_[static_cast<std::size_t>(panel)];
  label->setText(Q(text));
  // The file name may be shown shortened: the tooltip has all of it.
  if (panel == StatusPanel::FileName)
    label->setToolTip(Q(text));
}

void TMain::ShowMessage(const std::string& text) {
  dialogs_->Message(this, Q(text));
}

bool TMain::Ask(const std::string& caption, const std::string& text, DefaultAnswer byDefault) {
  return dialogs_->Question(this, Q(caption), Q(text), byDefault);
}

QString TMain::ProposedName(const FileDialogSettings& settings) const {
  // Save as of work saved before offers its own file.
  if (settings.InitialName && !settings.InitialName->empty())
    return Q(*settings.InitialName);
  // The title is the key, so each dialog title has its own folder.
  const auto remembered = chosenFolders_.find(settings.Title);
  const bool save = settings.Dialog == FileDialog::Save;
  QString folder;
  // A save dialog's folder holds only while the work has the same file as when it was chosen. Say
  // it chose /out while the work was /a/x.txt: once the work is /b/y.txt, the proposal falls back
  // to /b. Two unset files compare equal, so work without a file keeps its folder too.
  if (remembered != chosenFolders_.end() && (!save || remembered->second.forFile == currentFile_))
    folder = remembered->second.folder;
  else if (currentFile_)
    folder = QFileInfo(*currentFile_).absolutePath();
  if (folder.isEmpty())
    return {};
  if (!save || !currentFile_ || settings.DefaultExtension.empty())
    return folder + "/";
  // completeBaseName drops only the last suffix: work in mic.v2.txt with the default extension
  // "svg" is proposed as mic.v2.svg.
  const QString proposed = QDir(folder).filePath(QFileInfo(*currentFile_).completeBaseName() + "." +
                                                 Q(settings.DefaultExtension));
  // Never the work's own source as a file to write over.
  return QFileInfo(proposed) == QFileInfo(*currentFile_) ? folder + "/" : proposed;
}

std::optional<std::string> TMain::ChooseFile(const FileDialogSettings& settings) {
  std::optional<QString> chosen;
  // A given file answers one open dialog and is then cleared, so the next one asks again. A save
  // dialog neither uses it nor clears it.
  if (givenFile_ && settings.Dialog == FileDialog::Load) {
    chosen = Q(*givenFile_);
    givenFile_.reset();
  } else {
    chosen = dialogs_->ChooseFile(this, settings, ProposedName(settings));
  }
  // A cancelled dialog leaves the remembered folder and takenFile_ as they were.
  if (!chosen)
    return std::nullopt;
  chosenFolders_[settings.Title] = {QFileInfo(*chosen).absolutePath(), currentFile_};
  takenFile_ = chosen->toStdString();
  return takenFile_;
}

std::optional<DeriveChoice> TMain::ChooseDerive(const DeriveChoice& suggested) {
  return dialogs_->ChooseDerive(this, suggested);
}

std::optional<int> TMain::ChooseSmoothing(int suggested) {
  return dialogs_->ChooseSmoothing(this, suggested);
}

std::optional<std::string> TMain::ChooseNormaliseFrequency(const std::string& suggested) {
  const auto text = dialogs_->ChooseNormaliseFrequency(this, Q(suggested));
  if (!text)
    return std::nullopt;
  return text->toStdString();
}

std::optional<ChartImageOptions> TMain::ChooseChartImage(const ChartImageOptions& suggested,
                                                         ChartImageFormat format) {
  return dialogs_->ChooseChartImage(this, suggested, format);
}

void TMain::ShowStatusNote(const std::string& text) {
  StatusBar1->showMessage(Q(text), kStatusNoteMilliseconds);
}

std::vector<std::uint8_t> TMain::RenderChartImage(ChartImageFormat format, ImageSize size,
                                                  const std::string& title,
                                                  const std::function<void(Canvas&)>& paint) {
  // Capturing by reference is sound because this call returns only after the worker has been
  // joined. `paint` runs on that worker, so it must not touch widgets; an exception it throws is
  // rethrown here on the calling thread.
  return RunOffTheGuiThread("Writing the chart picture",
                            [&] { return EncodeChartImage(format, size, paint, title); });
}

void TMain::ResizeChart() {
  FormResize();
}

void TMain::SetUndoState(bool canUndo, bool canRedo) {
  Undo1->setEnabled(canUndo);
  Redo1->setEnabled(canRedo);
}

}  // namespace trimscribe

namespace trimscribe {

// Runs a nested event loop that asks `done` every 15 ms, so timers and repaints go on while the
// caller is held here. `done` is called on this thread while the worker runs, so what it reads
// must be safe to share, as the atomic flag in RunOffTheGuiThread is.
void TMain::WaitForWork(const QString& step, const std::function<bool()>& done) {
  if (done())
    return;
  QEventLoop loop;
  QTimer poll;
  QElapsedTimer clock;
  clock.start();
  bool showing = false;
  connect(&poll, &QTimer::timeout, &loop, [&] {
    // Completion is tested first, so a step that ends just as the delay runs out does not flash
    // the busy pointer.
    if (done()) {
      loop.quit();
    } else if (!showing && clock.elapsed() >= BackgroundWork::kShowAfterMs) {
      showing = true;
      QApplication::setOverrideCursor(Qt::BusyCursor);
      StatusBar1->showMessage(step + "\u2026");
    }
  });
  poll.start(15);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  // Override cursors form a stack: restoring without having set one would remove somebody else's.
  // A quick step also leaves the message already in the status bar alone.
  if (showing) {
    QApplication::restoreOverrideCursor();
    StatusBar1->clearMessage();
  }
}

}  // namespace trimscribe
