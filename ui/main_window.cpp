// The main window. Qt widgets are created with `new` and owned by their Qt
// parent, which deletes them.
#include "ui/main_window.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <string>

#include "digitize/digitize_error.h"
#include "digitize/messages.h"
#include "files/command_error.h"
#include "render/chart_document.h"
#include "render/chart_image.h"
#include "render/document_curves.h"
#include "render/image_loader.h"
#include "render/qt_canvas.h"
#include "ui/chart_view.h"
#include "ui/digitizer_window.h"
#include "ui/elided_label.h"
#include "ui/guard.h"
#include "ui/help.h"
#include "ui/spin_button.h"

// The icons are compiled into this static library; make sure the linker keeps
// them.
static void InitResources() {
  Q_INIT_RESOURCE(resources);
}

namespace trimscribe {

namespace {

constexpr int kReadoutHeight = 37;
constexpr int kPanelHeight = 224;
constexpr int kStatusHeight = 19;
// The chart's size when the window opens; the chart takes whatever room a
// resize gives it after that.
constexpr int kStartupChartWidth = 746;
constexpr int kStartupChartHeight = 215;
// The panel's groups end at 737 pixels; below 120 pixels the chart's labels
// crowd each other.
constexpr int kPanelMinimumWidth = 737;
constexpr int kChartMinimumHeight = 120;
// The widest text the cursor frequency field shows, and the margin a line
// edit keeps inside its frame on each side.
constexpr const char* kWidestCursorFrequency = "88,888.8Hz";
constexpr int kLineEditTextMargin = 2;
// How long a note such as "Chart image written" stays in the status bar.
constexpr int kStatusNoteMilliseconds = 10000;

const char* const kFieldNames[kFieldCount] = {"Fq",     "Edit1",  "Edit2",  "Edit3",  "Edit4",
                                              "Edit5",  "Edit6",  "Edit7",  "Edit8",  "Edit9",
                                              "Edit10", "Edit11", "Edit12", "Edit13", "Edit14"};

// The controls of the bottom panel, in creation order (which is also the
// keyboard's tab order). Places are left, top, width x height within the
// parent; a label sizes itself to its caption, so only its corner counts.
enum class ControlKind { Group, Edit, ReadOnlyEdit, Label, Button, Spin, RadioGroup };

using ControlHandler = void (*)(Editor&);

struct PanelControl {
  ControlKind kind;
  const char* name;    // an edit's name is also its field's
  const char* parent;  // a group box earlier in the table; null for the panel
  QRect place;
  const char* caption = "";
  const char* hint = "";
  // A button's click, an edit's change or a spin button's up arrow.
  ControlHandler handler = nullptr;
  ControlHandler downHandler = nullptr;  // a spin button's down arrow
};

// The Auto FQ choices, in the order of AutoFqStep.
const char* const kAutoFqItems[] = {"None", "Auto Inc", "Auto Dec"};

const PanelControl kPanelControls[] = {
    {ControlKind::Group, "GroupBox2", nullptr, {8, 12, 193, 185}, "Edit Values"},
    {ControlKind::ReadOnlyEdit, "Fq", "GroupBox2", {16, 32, 61, 21}},
    {ControlKind::Spin,
     "SpinButton1",
     "GroupBox2",
     {69, 32, 20, 25},
     "",
     "",
     [](Editor& e) { e.StepCursorCommand(CursorStep::Up); },
     [](Editor& e) { e.StepCursorCommand(CursorStep::Down); }},
    {ControlKind::Button,
     "Button6",
     "GroupBox2",
     {100, 32, 81, 25},
     "As Point -->",
     "Copy to connection points.",
     [](Editor& e) { e.AsPoint(); }},
    {ControlKind::Edit, "Edit1", "GroupBox2", {16, 68, 57, 21}},
    {ControlKind::Label, "Label4", "GroupBox2", {80, 72, 0, 0}, "dB"},
    {ControlKind::Edit, "Edit2", "GroupBox2", {16, 105, 57, 21}},
    {ControlKind::Label, "Label5", "GroupBox2", {80, 108, 0, 0}, "\u00B0"},
    {ControlKind::Button,
     "Button1",
     "GroupBox2",
     {12, 137, 77, 25},
     "Assign",
     "Assign value to current point only.",
     [](Editor& e) { e.Assign(); }},
    {ControlKind::RadioGroup,
     "RadioGroup1",
     "GroupBox2",
     {100, 60, 85, 109},
     "Auto FQ",
     "Jump to next point after assign."},

    {ControlKind::Group, "GroupBox3", nullptr, {208, 12, 237, 185}, "Point to Point Connection"},
    {ControlKind::Edit,
     "Edit3",
     "GroupBox3",
     {16, 32, 61, 21},
     "",
     "",
     [](Editor& e) { e.Edit3Change(); }},
    {ControlKind::Label, "Label1", "GroupBox3", {96, 36, 0, 0}, "Frequency"},
    {ControlKind::Spin,
     "SpinButton2",
     "GroupBox3",
     {72, 32, 20, 25},
     "",
     "",
     [](Editor& e) { e.StepConnection(true); },
     [](Editor& e) { e.StepConnection(false); }},
    {ControlKind::Edit, "Edit4", "GroupBox3", {16, 62, 61, 21}},
    {ControlKind::Label, "Label2", "GroupBox3", {96, 66, 0, 0}, "Amplitude"},
    {ControlKind::Edit, "Edit5", "GroupBox3", {16, 92, 61, 21}},
    {ControlKind::Label, "Label3", "GroupBox3", {104, 92, 0, 0}, "Phase"},
    {ControlKind::Button,
     "button2",
     "GroupBox3",
     {152, 32, 69, 125},
     "ADD",
     "Add to connection point list.",
     [](Editor& e) { e.Add(); }},
    {ControlKind::Button,
     "Button3",
     "GroupBox3",
     {16, 132, 97, 25},
     "REMOVE",
     "Remove current point from list.",
     [](Editor& e) { e.Remove(); }},

    {ControlKind::Group, "GroupBox1", nullptr, {452, 12, 117, 185}, "Ruler to Connection"},
    {ControlKind::Edit, "Edit6", "GroupBox1", {12, 28, 53, 21}},
    {ControlKind::Label, "Label6", "GroupBox1", {72, 32, 0, 0}, "FQ"},
    {ControlKind::Edit, "Edit7", "GroupBox1", {12, 56, 53, 21}},
    {ControlKind::Label, "Label7", "GroupBox1", {72, 60, 0, 0}, "Amp"},
    {ControlKind::Edit, "Edit8", "GroupBox1", {12, 84, 53, 21}},
    {ControlKind::Label, "Label8", "GroupBox1", {72, 88, 0, 0}, "Phase"},
    {ControlKind::Button,
     "Button4",
     "GroupBox1",
     {12, 112, 85, 25},
     "<- Check",
     "Check values in connection list.",
     [](Editor& e) { e.Check(); }},
    {ControlKind::Button,
     "Button5",
     "GroupBox1",
     {12, 144, 85, 25},
     "Add connection",
     "Add direct to connection list.",
     [](Editor& e) { e.AddConnection(); }},

    {ControlKind::Group, "GroupBox4", nullptr, {576, 12, 153, 185}, "Ruler values"},
    {ControlKind::Edit, "Edit10", "GroupBox4", {8, 20, 57, 19}},
    {ControlKind::Label, "Label9", "GroupBox4", {76, 24, 0, 0}, "Min FQ (Hz)"},
    {ControlKind::Edit, "Edit9", "GroupBox4", {8, 45, 57, 19}},
    {ControlKind::Label, "Label10", "GroupBox4", {76, 49, 0, 0}, "Max FQ (Hz)"},
    {ControlKind::Edit, "Edit13", "GroupBox4", {8, 70, 57, 19}},
    {ControlKind::Label, "Label11", "GroupBox4", {76, 74, 0, 0}, "Delta (mm)"},
    {ControlKind::Edit, "Edit11", "GroupBox4", {8, 94, 57, 19}},
    {ControlKind::Label, "Label12", "GroupBox4", {76, 98, 0, 0}, "Max Amp (dB)"},
    {ControlKind::Edit, "Edit12", "GroupBox4", {8, 119, 57, 19}},
    {ControlKind::Label, "Label13", "GroupBox4", {76, 123, 0, 0}, "Min Amp (dB)"},
    {ControlKind::Edit, "Edit14", "GroupBox4", {8, 144, 57, 19}},
    {ControlKind::Label, "Label14", "GroupBox4", {76, 148, 0, 0}, "Delta (mm)"},
};

Field FieldNamed(const char* name) {
  const auto found =
      std::find_if(std::begin(kFieldNames), std::end(kFieldNames),
                   [name](const char* known) { return std::strcmp(known, name) == 0; });
  if (found == std::end(kFieldNames))
    throw std::logic_error(std::string("no field is named ") + name);
  return static_cast<Field>(found - std::begin(kFieldNames));
}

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
  // Qt sizes the client area: open with the chart at its start-up size.
  resize(kStartupChartWidth,
         menuBar()->sizeHint().height() + kReadoutHeight + kStartupChartHeight + kPanelHeight);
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
  if (!path)
    return;
  try {
    digitizer_ = std::make_unique<DigitizerWindow>(
        LoadChartPage(*path), *path, *dialogs_, editor_.separators(),
        [this](const std::vector<LevelPoint>& trace) {
          bool applied = false;
          RunCommand([&] { applied = editor_.ApplyTrace(trace).done(); });
          return applied;
        });
  } catch (const DigitizeError& error) {
    ShowMessage(AboutImage(*path, error.what()));
    return;
  } catch (const std::bad_alloc&) {
    ShowMessage(AboutImage(*path, kOutOfMemory));
    return;
  }
  digitizer_->setWindowIcon(windowIcon());
  digitizer_->show();
}

TMain::~TMain() {
  editor_.Destroy();
}

void TMain::RunCommand(const std::function<void()>& body) {
  if (const auto error = Guarded(body))
    dialogs_->Error(this, *error);
}

namespace {

// A menu entry in menu order: a row with no caption is a separator named
// `name`, or one without a name when `name` is null.
struct MenuRow {
  const char* name = nullptr;
  const char* caption = nullptr;
  const char* shortcut = "";
  const char* hint = "";
  std::function<void()> run = {};
};

QMenu* AddMenu(QMainWindow* window, const char* name, const char* caption) {
  QMenu* menu = window->menuBar()->addMenu(caption);
  menu->setObjectName(name);
  return menu;
}

void AddMenuRows(QObject* receiver, QMenu* menu, std::initializer_list<MenuRow> rows) {
  for (const MenuRow& row : rows) {
    if (row.caption == nullptr) {
      QAction* separator = menu->addSeparator();
      if (row.name != nullptr)
        separator->setObjectName(row.name);
      continue;
    }
    QAction* action = menu->addAction(row.caption);
    action->setObjectName(row.name);
    action->setShortcut(QKeySequence(row.shortcut));
    action->setStatusTip(row.hint);
    QObject::connect(action, &QAction::triggered, receiver, row.run);
  }
}

}  // namespace

void TMain::CreateMenus() {
  const auto command = [this](auto member) {
    return [this, member] { RunCommand([&] { (editor_.*member)(); }); };
  };
  const auto open = [this](OpenCommand kind) { return [this, kind] { RunOpenCommand(kind); }; };

  QMenu* File1 = AddMenu(this, "File1", "File");
  AddMenuRows(
      this, File1,
      {{"New1", "New", "Ctrl+N", "Create a new graph using the current samplerate.",
        command(&Editor::NewCommand)},
       {"N2"},
       {"Load1", "Load", "Ctrl+L", "Load either a meta file or a smooth frequency response.",
        open(OpenCommand::Load)},
       {"Save1", "Save as", "Ctrl+S", "Save current values as metafile.",
        [this] { RunDocumentCommand([this] { return editor_.SaveAs().done(); }); }},
       {"N4"},
       {"ExportasMicCorrection1", "Export as Mic Correction", "Ctrl+E",
        "Export for use with Kalvoro ", command(&Editor::ExportMicCorrection)},
       {"ExportasText1", "Export as Text...", "Ctrl+T",
        "Write the curve as a text file for other tools.", command(&Editor::ExportText)},
       {"ExportChartImage1", "Export Chart Image...", "", "Save the chart as a PNG or SVG picture.",
        command(&Editor::ExportChartImage)},
       {"N3"},
       {"ImportConnectionsfromtxt1", "Import Connections from *.txt", "Ctrl+A",
        "Read connection points from text file.", open(OpenCommand::ImportText)},
       {"ImportCalibration1", "Import Calibration File...", "Ctrl+I",
        "Read the curve from a microphone calibration file.", open(OpenCommand::ImportCalibration)},
       {"DigitizeChartImage1", "Digitize Chart Image...", "",
        "Read a curve off a scanned or photographed calibration chart.",
        [this] { RunCommand([this] { DigitizeChartImage(); }); }}});
  RecentFiles1 = File1->addMenu("Recent Files");
  RecentFiles1->setObjectName("RecentFiles1");
  UpdateRecentFilesMenu();
  AddMenuRows(this, File1, {{"N1"}, {"Exit1", "Exit", "Ctrl+X", "Exits trimscribe.", [this] {
                                       RunCommand([this] { close(); });
                                     }}});

  // Named EditMenu1, not Edit1: that is the cursor level field.
  QMenu* EditMenu1 = AddMenu(this, "EditMenu1", "Edit");
  AddMenuRows(
      this, EditMenu1,
      {{"Undo1", "Undo", "Ctrl+Z", "Take back the last change.", command(&Editor::Undo)},
       {"Redo1", "Redo", "Ctrl+Y", "Do the undone change again.", command(&Editor::Redo)},
       {"N5"},
       {"InvertCurve1", "Invert Curve", "",
        "Negate level and phase of the curve and the connection points.",
        command(&Editor::InvertCurve)},
       {"N6"},
       {"Derive1", "Derive by Comparison...", "",
        "The curve of a microphone measured against a calibrated one.", command(&Editor::Derive)},
       {"Smooth1", "Smooth...", "", "Average the curve over a fraction of an octave.",
        command(&Editor::Smooth)},
       {"Normalise1", "Normalise at Frequency...", "", "Shift the curve to 0 dB at a frequency.",
        command(&Editor::Normalise)},
       {"MinimumPhase1", "Minimum Phase", "",
        "Replace the phase by the minimum phase of the level.", command(&Editor::MinimumPhase)}});
  Undo1 = EditMenu1->findChild<QAction*>("Undo1");
  Redo1 = EditMenu1->findChild<QAction*>("Redo1");
  // Until the editor says otherwise there is nothing to undo.
  SetUndoState(false, false);
  CreateViewMenu();

  QMenu* Samplingrate1 = AddMenu(this, "Samplingrate1", "Samplingrate");
  rateGroup_ = new QActionGroup(this);
  for (auto [name, caption, rate] : {std::tuple{"N24kSamples1", "24 k Samples", kSampleRates[0]},
                                     {"N441kSamples1", "44.1k Samples", kSampleRates[1]},
                                     {"N48kSamples1", "48k Samples", kSampleRates[2]}}) {
    QAction* action = Samplingrate1->addAction(caption);
    action->setObjectName(name);
    action->setData(rate);
    action->setCheckable(true);
    rateGroup_->addAction(action);
    // The tag is the rate. Only the command moves the mark.
    connect(action, &QAction::triggered, this, [this, rate = rate] {
      SetRateMark(rateMark_);
      RunCommand([&] { editor_.SampleRateCommand(rate); });
    });
  }

  QMenu* Vericalscaling1 = AddMenu(this, "Vericalscaling1", "Verical scaling");
  scalingGroup_ = new QActionGroup(this);
  for (auto [name, caption, range] : {std::tuple{"N2dB1", "2 dB", 2},
                                      {"N5dB1", "5 dB", 5},
                                      {"N10dB1", "10 dB", 10},
                                      {"N20dB1", "20 dB", 20},
                                      {"N40dB1", "40 dB", 40}}) {
    QAction* action = Vericalscaling1->addAction(caption);
    action->setObjectName(name);
    action->setData(range);
    action->setCheckable(true);
    scalingGroup_->addAction(action);
    connect(action, &QAction::triggered, this, [this, range = range] {
      SetScalingMark(scalingMark_);
      RunCommand([&] { editor_.VerticalScalingCommand(range); });
    });
  }
  SetScalingMark(5);

  AddMenuRows(
      this, AddMenu(this, "Help1", "Help"),
      {{"Help2", "Help", "", "", [this] { RunCommand([this] { Help2Click(); }); }},
       {"About1", "About Trimscribe", "", "", [this] { RunCommand([this] { AboutClick(); }); }}});
}

void TMain::CreateViewMenu() {
  const auto overlays = [this](auto member) {
    return [this, member] {
      RunCommand([&] { (editor_.*member)(); });
      UpdateViewMenu();
    };
  };
  QMenu* View1 = AddMenu(this, "View1", "View");
  AddMenuRows(this, View1,
              {{"AddOverlay1", "Add Overlay...", "", "Draw a curve file over the chart.",
                overlays(&Editor::AddOverlay)},
               {"RemoveOverlays1", "Remove Overlays", "", "Take every overlay away.",
                overlays(&Editor::RemoveOverlays)},
               {}});
  RemoveOverlays1 = View1->findChild<QAction*>("RemoveOverlays1");
  ShowDifference1 = View1->addAction("Show Difference");
  ShowDifference1->setObjectName("ShowDifference1");
  ShowDifference1->setStatusTip("Draw the curve minus the first overlay.");
  ShowDifference1->setCheckable(true);
  connect(ShowDifference1, &QAction::toggled, this,
          [this](bool on) { RunCommand([&] { editor_.ShowDifference(on); }); });
  UpdateViewMenu();
}

void TMain::UpdateViewMenu() {
  const bool any = editor_.overlayCount() > 0;
  RemoveOverlays1->setEnabled(any);
  ShowDifference1->setEnabled(any);
}

void TMain::CreatePanels() {
  auto* central = new QWidget(this);
  central->setObjectName("Central");
  setCentralWidget(central);

  Panel2 = new QLabel(central);
  Panel2->setObjectName("Panel2");
  Panel2->setAlignment(Qt::AlignCenter);
  Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
  QFont readoutFont("Verdana");
  readoutFont.setPixelSize(19);
  Panel2->setFont(readoutFont);

  Ausgabe = new ChartView([this](QImage& buffer) { AusgabePaint(buffer); }, central);
  Ausgabe->setObjectName("Ausgabe");
  connect(Ausgabe, &ChartView::pressed, this, &TMain::AusgabeMouseDown);
  connect(Ausgabe, &ChartView::paintFailed, this, &TMain::AusgabePaintFailed);

  Panel1 = new QWidget(central);
  Panel1->setObjectName("Panel1");

  // The two panels keep their heights; the chart takes the rest.
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  Panel2->setFixedHeight(kReadoutHeight);
  Panel1->setFixedHeight(kPanelHeight);
  // The window can be made no smaller than the panel's groups and a chart
  // that still shows its labels; a long readout is cut, not the window
  // widened for it.
  Panel1->setMinimumWidth(kPanelMinimumWidth);
  Ausgabe->setMinimumHeight(kChartMinimumHeight);
  Panel2->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  column->addWidget(Panel2);
  column->addWidget(Ausgabe, 1);
  column->addWidget(Panel1);

  const auto run = [this](ControlHandler handler) {
    return [this, handler] { RunCommand([&] { handler(editor_); }); };
  };
  for (const PanelControl& control : kPanelControls) {
    QWidget* parent =
        control.parent == nullptr ? Panel1 : Panel1->findChild<QWidget*>(control.parent);
    QWidget* widget = nullptr;
    switch (control.kind) {
      case ControlKind::Group:
        widget = new QGroupBox(control.caption, parent);
        break;
      case ControlKind::Edit:
      case ControlKind::ReadOnlyEdit: {
        const Field which = FieldNamed(control.name);
        auto* line = new QLineEdit(InitialText(which), parent);
        line->setReadOnly(control.kind == ControlKind::ReadOnlyEdit);
        fields_[static_cast<std::size_t>(which)] = line;
        if (control.handler != nullptr)
          connect(line, &QLineEdit::textChanged, this, run(control.handler));
        widget = line;
        break;
      }
      case ControlKind::Label:
        widget = new QLabel(control.caption, parent);
        break;
      case ControlKind::Button: {
        auto* button = new QPushButton(control.caption, parent);
        connect(button, &QPushButton::clicked, this, run(control.handler));
        widget = button;
        break;
      }
      case ControlKind::Spin: {
        auto* spin = new SpinButton(parent);
        connect(spin, &SpinButton::upClick, this, run(control.handler));
        connect(spin, &SpinButton::downClick, this, run(control.downHandler));
        widget = spin;
        break;
      }
      case ControlKind::RadioGroup: {
        auto* box = new QGroupBox(control.caption, parent);
        for (std::size_t i = 0; i < autoFq_.size(); ++i) {
          autoFq_[i] = new QRadioButton(kAutoFqItems[i], box);
          autoFq_[i]->setGeometry(8, 20 + static_cast<int>(i) * 28, 72, 20);
        }
        autoFq_[0]->setChecked(true);
        widget = box;
        break;
      }
    }
    widget->setObjectName(control.name);
    if (control.kind == ControlKind::Label) {
      widget->move(control.place.topLeft());
      widget->adjustSize();
    } else {
      widget->setGeometry(control.place);
    }
    if (*control.hint != '\0')
      widget->setToolTip(control.hint);
  }
  Button3 = Panel1->findChild<QPushButton*>("Button3");
  FitCursorFrequencyField();

  StatusBar1 = new QStatusBar(Panel1);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  for (int i = 0; i < 3; ++i) {
    // The file name takes the rest of the bar, however long it is.
    QLabel* panel = i < 2 ? new QLabel(StatusBar1) : new ElidedLabel(StatusBar1);
    panel->setObjectName(QString("StatusPanel%1").arg(i));
    if (i < 2)
      panel->setFixedWidth(100);
    StatusBar1->addWidget(panel, i == 2 ? 1 : 0);
    statusPanels_[static_cast<std::size_t>(i)] = panel;
  }
  StatusBar1->setFixedHeight(kStatusHeight);
  auto* bottom = new QVBoxLayout(Panel1);
  bottom->setContentsMargins(0, 0, 0, 0);
  bottom->addStretch(1);
  bottom->addWidget(StatusBar1);
}

void TMain::FitCursorFrequencyField() {
  // The cursor frequency reaches five digits ("23,625.0Hz"): the field grows
  // to show them whole, and the spin button and the button beside it move
  // right by as much, within their group.
  QLineEdit* fq = field(Field::Fq);
  auto* spin = Panel1->findChild<QWidget*>("SpinButton1");
  auto* asPoint = Panel1->findChild<QWidget*>("Button6");
  const int frame = fq->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, fq);
  const QMargins margins = fq->textMargins();
  const int needed = fq->fontMetrics().horizontalAdvance(kWidestCursorFrequency) +
                     2 * (frame + kLineEditTextMargin) + margins.left() + margins.right();
  // The spin button lies over the field's right end.
  const int shown = spin->x() - fq->x();
  const int grow = std::max(0, needed - shown);
  if (grow == 0)
    return;
  fq->resize(fq->width() + grow, fq->height());
  spin->move(spin->x() + grow, spin->y());
  asPoint->move(std::max(asPoint->x(), spin->geometry().right() + 1), asPoint->y());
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
  help.setHtml(QStringLiteral("<h2>Trimscribe " TRIMSCRIBE_VERSION "</h2>"
                              "<p>Editor for measurement-microphone correction curves.</p>"
                              "<p><a href=\"%1\">Help contents</a></p>")
                   .arg(QUrl::fromLocalFile(HelpContentsPath()).toString().toHtmlEscaped()));
  help.show();
  help.raise();
}

std::string TMain::Text(Field which) const {
  return field(which)->text().toStdString();
}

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

AutoFqStep TMain::AutoStep() const {
  // The buttons are in the order of the choices.
  for (std::size_t i = 0; i < autoFq_.size(); ++i) {
    if (autoFq_[i]->isChecked())
      return static_cast<AutoFqStep>(i);
  }
  return AutoFqStep::None;
}

void TMain::SetRateMark(int rate) {
  rateMark_ = rate;
  for (QAction* action : rateGroup_->actions())
    action->setChecked(action->data().toInt() == rate);
}

void TMain::SetScalingMark(int rangeDb) {
  scalingMark_ = rangeDb;
  for (QAction* action : scalingGroup_->actions()) {
    action->setChecked(action->data().toInt() == rangeDb);
  }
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

bool TMain::Ask(const std::string& caption, const std::string& text) {
  return dialogs_->Question(this, Q(caption), Q(text));
}

std::optional<std::string> TMain::ChooseFile(const FileDialogSettings& settings) {
  QString& remembered = lastChosenName_[settings.Dialog == FileDialog::Save ? 0 : 1];
  std::optional<QString> chosen;
  if (givenFile_ && settings.Dialog == FileDialog::Load) {
    chosen = Q(*givenFile_);
    givenFile_.reset();
  } else {
    const QString initial = settings.InitialName ? Q(*settings.InitialName) : remembered;
    chosen = dialogs_->ChooseFile(this, settings, initial);
  }
  if (!chosen)
    return std::nullopt;
  remembered = *chosen;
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
                                                  const std::function<void(Canvas&)>& paint) {
  return EncodeChartImage(format, size, paint);
}

void TMain::ResizeChart() {
  FormResize();
}

void TMain::SetUndoState(bool canUndo, bool canRedo) {
  Undo1->setEnabled(canUndo);
  Redo1->setEnabled(canRedo);
}

}  // namespace trimscribe
