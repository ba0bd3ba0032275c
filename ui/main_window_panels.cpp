// The main window's regions: the readout line, the chart and the bottom
// panel, whose controls are built from one table, and the status bar. Qt
// widgets are created with `new` and owned by their Qt parent.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "ui/chart_view.h"
#include "ui/elided_label.h"
#include "ui/main_window.h"
#include "ui/spin_button.h"

namespace trimscribe {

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

const char* const kFieldNames[kFieldCount] = {"Fq",     "Edit1",  "Edit2",  "Edit3",  "Edit4",
                                              "Edit5",  "Edit6",  "Edit7",  "Edit8",  "Edit9",
                                              "Edit10", "Edit11", "Edit12", "Edit13", "Edit14"};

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

}  // namespace

void TMain::OpenAtStartupSize() {
  // Qt sizes the client area: open with the chart at its start-up size.
  resize(kStartupChartWidth,
         menuBar()->sizeHint().height() + kReadoutHeight + kStartupChartHeight + kPanelHeight);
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

  for (const PanelControl& control : kPanelControls)
    CreatePanelControl(control);
  Button3 = Panel1->findChild<QPushButton*>("Button3");
  FitCursorFrequencyField();
  CreateStatusBar();
}

void TMain::CreatePanelControl(const PanelControl& control) {
  const auto run = [this](ControlHandler handler) {
    return [this, handler] { RunCommand([&] { handler(editor_); }); };
  };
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

void TMain::CreateStatusBar() {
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

}  // namespace trimscribe
