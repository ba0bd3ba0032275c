// The main window: its creation, the guard every handler runs under, the
// document commands with Recent Files, drops, closing and help. The regions,
// the menus and the editor's host side are in the main_window_*.cpp files.
// Qt widgets are created with `new` and owned by their Qt parent.
#include "ui/main_window.h"

#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QTextBrowser>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <new>
#include <string>

#include "digitize/digitize_error.h"
#include "digitize/messages.h"
#include "files/command_error.h"
#include "render/chart_document.h"
#include "render/document_curves.h"
#include "render/image_loader.h"
#include "render/qt_canvas.h"
#include "ui/about.h"
#include "ui/chart_view.h"
#include "ui/digitizer_window.h"
#include "ui/guard.h"
#include "ui/help.h"

// The icons are compiled into this static library; make sure the linker keeps
// them.
static void InitResources() {
  Q_INIT_RESOURCE(resources);
}

namespace trimscribe {

namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// The one local file a drag carries, when that is what it carries.
std::optional<QString> DraggedFile(const QMimeData& data) {
  const QList<QUrl> urls = data.urls();
  if (urls.size() != 1 || !urls[0].isLocalFile())
    return std::nullopt;
  return urls[0].toLocalFile();
}

}  // namespace

TMain::TMain(std::unique_ptr<Dialogs> dialogs, const DisplayColors& colors,
             NumberSeparators separators, BlockAllocator allocate, QWidget* parent)
    : QMainWindow(parent),
      dialogs_(std::move(dialogs)),
      editor_(*this, std::move(separators), allocate) {
  setObjectName("TMain");
  // A certificate's table of values is read from the PDF's drawing.
  editor_.SetDocumentTableReader(&ReadDocumentTable);
  // Files dropped from the file manager open as from the command line.
  setAcceptDrops(true);
  setWindowTitle("Trimscribe for Kalvoro");
  InitResources();
  QIcon icon(":/icons/trimscribe-32.png");
  icon.addFile(":/icons/trimscribe-256.png");
  setWindowIcon(icon);
  QFont font("MS Sans Serif");
  font.setPixelSize(11);
  setFont(font);
  CreateMenus();
  CreatePanels();
  KeepShortcutsForTheMenu();
  OpenAtStartupSize();
  FormCreate(colors);
}

void TMain::DigitizeChartImage() {
  // An open digitizer with a trace not applied asks before it goes.
  if (digitizer_ && digitizer_->isVisible() && !digitizer_->close())
    return;
  const auto path =
      ChooseFile({.Dialog = FileDialog::Load,
                  .Title = "Digitize Chart Image",
                  .Filter = "Chart Image|*.PNG *.JPG *.JPEG *.BMP *.TIF *.TIFF *.WEBP *.GIF|"
                            "Chart Document|*.PDF *.SVG *.SVGZ|All Files|*",
                  .DefaultExtension = ""});
  if (path)
    OpenChartImage(*path);
}

void TMain::OpenChartImage(const std::string& path) {
  // An open digitizer with a trace not applied asks before it goes.
  if (digitizer_ && digitizer_->isVisible() && !digitizer_->close())
    return;
  digitizer_ = std::make_unique<DigitizerWindow>(
      path, *dialogs_, editor_.separators(),
      DigitizerWindow::Actions{
          .Apply =
              [this](const std::vector<LevelPoint>& trace, bool withPhase) {
                bool applied = false;
                RunCommand([&] { applied = editor_.ApplyTrace(trace, withPhase).done(); });
                return applied;
              },
          .Overlay =
              [this](const std::string& name, const std::vector<LevelPoint>& points) {
                bool shown = false;
                RunCommand([&] {
                  shown = editor_.AddTraceOverlay(name, points).done();
                  UpdateViewMenu();
                });
                return shown;
              }});
  digitizer_->setWindowIcon(windowIcon());
  digitizer_->show();
  // Recent Files takes the chart once it has been read.
  connect(digitizer_.get(), &DigitizerWindow::ImageOpened, this, [this](const QString& opened) {
    recentFiles_.Add(opened);
    UpdateRecentFilesMenu();
  });
  digitizer_->Open();
}

TMain::~TMain() {
  editor_.Destroy();
}

void TMain::RunCommand(const std::function<void()>& body) {
  if (const auto error = Guarded(body))
    dialogs_->Error(this, *error);
}

// An edit field claims Ctrl+A, Ctrl+X, Ctrl+E, Ctrl+Z and Ctrl+Y for its own
// editing before a menu shortcut gets them, and takes a dropped file as text.
// The menu's shortcuts belong to the menu whatever has the focus, and a file
// dropped anywhere opens, so the window watches every control that can take
// the focus.
void TMain::KeepShortcutsForTheMenu() {
  for (QWidget* control : findChildren<QWidget*>()) {
    if (control->focusPolicy() != Qt::NoFocus)
      control->installEventFilter(this);
  }
}

bool TMain::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // An edit field would take a dropped file's name as its text; the file is
  // opened instead, wherever on the window it is dropped.
  if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
    auto* drop = static_cast<QDropEvent*>(event);
    if (DraggedFile(*drop->mimeData())) {
      if (type == QEvent::Drop)
        dropEvent(drop);
      else
        drop->acceptProposedAction();
      return true;
    }
  }
  if (type == QEvent::ShortcutOverride) {
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    const QList<QAction*> items = menuBar()->findChildren<QAction*>();
    if (std::any_of(items.begin(), items.end(), [&](const QAction* item) {
          return !item->shortcut().isEmpty() && item->shortcut() == pressed;
        })) {
      // Not accepted: the shortcut goes on to the menu item.
      event->ignore();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMain::RunDocumentCommand(const std::function<bool()>& command) {
  takenFile_.reset();
  bool done = false;
  RunCommand([&] { done = command(); });
  // A file given for a command that stopped before its dialog is not kept
  // for the next one.
  givenFile_.reset();
  if (done && takenFile_) {
    currentFile_ = Q(*takenFile_);
    recentFiles_.Add(Q(*takenFile_));
    UpdateRecentFilesMenu();
  }
}

void TMain::RunOpenCommand(OpenCommand command) {
  Outcome (Editor::*open)() = &Editor::Load;
  if (command == OpenCommand::ImportText)
    open = &Editor::ImportText;
  else if (command == OpenCommand::ImportCalibration)
    open = &Editor::ImportCalibration;
  RunDocumentCommand([this, open] { return (editor_.*open)().done(); });
}

void TMain::OpenFile(const QString& path) {
  // A chart opens in the digitizer, which asks about unsaved work only when
  // its trace is applied.
  if (IsChartFile(path)) {
    OpenChartImage(path.toStdString());
    return;
  }
  givenFile_ = path.toStdString();
  RunOpenCommand(CommandForFile(*givenFile_));
}

void TMain::OpenRecentFile(const QString& path) {
  if (!QFileInfo::exists(path)) {
    recentFiles_.Remove(path);
    UpdateRecentFilesMenu();
    ShowMessage((path + " no longer exists. It is taken off the Recent Files list.").toStdString());
    return;
  }
  OpenFile(path);
}

void TMain::UpdateRecentFilesMenu() {
  RecentFiles1->clear();
  const QStringList& paths = recentFiles_.paths();
  // File names keep the menu narrow; the full path is the item's tip, and a
  // name that occurs twice says which folder each is in.
  RecentFiles1->setToolTipsVisible(true);
  QStringList names;
  for (const QString& path : paths)
    names << QFileInfo(path).fileName();
  for (qsizetype i = 0; i < paths.size(); ++i) {
    const QString path = paths[i];
    QString caption = names[i];
    if (names.count(caption) > 1)
      caption += " (" + QFileInfo(path).dir().dirName() + ")";
    caption.replace('&', "&&");
    QAction* action = RecentFiles1->addAction(QString("&%1 %2").arg(i + 1).arg(caption));
    action->setObjectName(QString("RecentFile%1").arg(i + 1));
    action->setData(path);
    action->setToolTip(path);
    connect(action, &QAction::triggered, this, [this, path] { OpenRecentFile(path); });
  }
  RecentFiles1->setEnabled(!paths.isEmpty());
}

void TMain::dragEnterEvent(QDragEnterEvent* event) {
  if (DraggedFile(*event->mimeData()))
    event->acceptProposedAction();
}

void TMain::dropEvent(QDropEvent* event) {
  const std::optional<QString> path = DraggedFile(*event->mimeData());
  if (!path)
    return;
  event->acceptProposedAction();
  // Its questions and messages come after the drop has ended, so the file
  // manager is not kept waiting for them.
  QTimer::singleShot(0, this, [this, path = *path] { OpenFile(path); });
}

void TMain::FormCreate(const DisplayColors& colors) {
  RunCommand([&] { editor_.Create(colors); });
}

const QImage& TMain::backBuffer() const {
  return Ausgabe->backBuffer();
}

void TMain::FormResize() {
  Ausgabe->FitBackBuffer();
}

void TMain::AusgabePaint(QImage& buffer) {
  QtCanvas canvas(buffer);
  // The painters work in the chart's own pixels; the canvas scales them to
  // the buffer's.
  editor_.PaintChart(canvas, Ausgabe->width(), Ausgabe->height());
}

void TMain::RepaintChart() {
  Ausgabe->Redraw();
}

void TMain::AusgabePaintFailed(const QString& text) {
  // A modal box must not open inside a paint event: the failure is shown
  // once the event has returned, and a chart that fails on every repaint
  // gives one box at a time, not a stream of them.
  if (paintErrorPending_)
    return;
  paintErrorPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this, text] {
        dialogs_->Error(this, text);
        paintErrorPending_ = false;
      },
      Qt::QueuedConnection);
}

void TMain::AusgabeMouseDown(int x) {
  RunCommand([&] { editor_.ChartPressed(x); });
}

void TMain::closeEvent(QCloseEvent* event) {
  if (digitizer_ && digitizer_->isVisible() && !digitizer_->close()) {
    event->ignore();
    return;
  }
  // A failure inside the question (a save that failed) keeps the window and
  // its work. The question may run Save as: the file it saves is a recent
  // one.
  bool mayClose = false;
  RunDocumentCommand([&] {
    mayClose = editor_.CloseQuery();
    // Saved there when the work is clean again.
    return !editor_.state().Dirty;
  });
  if (mayClose) {
    // The program ends with its main window, whatever else is open.
    if (helpWindow_)
      helpWindow_->close();
    event->accept();
  } else {
    event->ignore();
  }
}

QTextBrowser& TMain::HelpWindow() {
  if (!helpWindow_) {
    helpWindow_ = std::make_unique<QTextBrowser>();
    helpWindow_->setObjectName("HelpWindow");
    helpWindow_->setWindowTitle("Trimscribe Help");
    helpWindow_->resize(640, 560);
  }
  return *helpWindow_;
}

void TMain::Help2Click() {
  HelpWindow();
  const QString contents = HelpContentsPath();
  if (QFileInfo::exists(contents)) {
    helpWindow_->setSource(QUrl::fromLocalFile(contents));
  } else {
    helpWindow_->setHtml("<h2>Trimscribe Help</h2><p>The help document was not found at " +
                         contents.toHtmlEscaped() + ".</p>");
  }
  helpWindow_->show();
  helpWindow_->raise();
}

// The version, shown in the help window with a way on to the contents.
void TMain::AboutClick() {
  QTextBrowser& help = HelpWindow();
  help.setHtml(AboutHtml(QUrl::fromLocalFile(HelpContentsPath()).toString()));
  help.show();
  help.raise();
}

}  // namespace trimscribe
