// The main window's menu bar: each menu from its rows, and the sample-rate
// and vertical-scaling menus as radio groups over the model's lists.
#include <QActionGroup>
#include <QMenuBar>
#include <array>
#include <functional>
#include <initializer_list>
#include <span>

#include "ui/main_window.h"

namespace trimscribe {

namespace {

// A menu entry in menu order: a row with no caption is a separator named
// `name`, or one without a name when `name` is null.
struct MenuRow {
  // The defaults let a row be cut short: {"N2"} is a separator named N2 and {} one without a name.
  // A row with a caption needs `run` as well, since calling an empty std::function throws.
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

// Rows are appended in order to whatever the menu already holds, so a menu can be filled in
// several calls with other items added in between. The list need not outlive the call, as connect
// copies `run`.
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
    // An empty shortcut string gives an empty key sequence, which leaves the item without a
    // shortcut.
    action->setShortcut(QKeySequence(row.shortcut));
    action->setStatusTip(row.hint);
    QObject::connect(action, &QAction::triggered, receiver, row.run);
  }
}

// One item of a radio group of menu items: its tag is the value its command
// takes.
struct RadioRow {
  const char* name;
  const char* caption;
};

// The items' names and captions, in the order of the model's lists.
constexpr std::array<RadioRow, kSampleRates.size()> kRateRows = {
    {{"N24kSamples1", "24 k Samples"},
     {"N441kSamples1", "44.1k Samples"},
     {"N48kSamples1", "48k Samples"}}};
// The size comes from the model's list, so a row too many does not compile. A row too few does
// compile and leaves an item with a null name and caption, so a range added to kVerticalRanges
// needs its row here at the same position.
constexpr std::array<RadioRow, kVerticalRanges.size()> kScalingRows = {{{"N2dB1", "2 dB"},
                                                                        {"N5dB1", "5 dB"},
                                                                        {"N10dB1", "10 dB"},
                                                                        {"N20dB1", "20 dB"},
                                                                        {"N40dB1", "40 dB"}}};

// A menu of radio items, one per tag. `choose` runs the item's command with
// its tag; the command moves the mark, a click does not.
QActionGroup* AddRadioGroup(QMainWindow* window, const char* name, const char* caption,
                            std::span<const RadioRow> rows, std::span<const std::int32_t> tags,
                            const std::function<void(std::int32_t)>& choose) {
  QMenu* menu = AddMenu(window, name, caption);
  // An action group is exclusive by default: Qt itself ticks the clicked item and unticks the
  // others before the handler runs.
  auto* group = new QActionGroup(window);
  // Rows and tags are paired by index, so `tags` must be at least as long as `rows`.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    QAction* action = menu->addAction(rows[i].caption);
    action->setObjectName(rows[i].name);
    action->setData(tags[i]);
    action->setCheckable(true);
    group->addAction(action);
    // `triggered` comes from the user's choice and not from setChecked, so MarkItem can move the
    // tick without starting the command again. `choose` and the tag are copied because the handler
    // outlives this call.
    QObject::connect(action, &QAction::triggered, window, [choose, tag = tags[i]] { choose(tag); });
  }
  return group;
}

}  // namespace

// Ticks the item whose data equals the tag and unticks the rest. A tag that no item has leaves the
// whole group unticked, as with the rate mark's starting value of 0.
void TMain::MarkItem(QActionGroup* group, int tag) {
  for (QAction* action : group->actions())
    action->setChecked(action->data().toInt() == tag);
}

// The menu bar shows the menus in the order they are added here. Some steps depend on earlier
// ones: Undo1 and Redo1 must be found before SetUndoState uses them, and scalingGroup_ must exist
// before its first mark.
void TMain::CreateMenus() {
  // Turns an Editor member function into a menu handler. The returned lambda holds copies of
  // `this` and the member pointer, as it is called long after CreateMenus has returned; what the
  // member returns is dropped.
  const auto command = [this](auto member) {
    return [this, member] { RunCommand([&] { (editor_.*member)(); }); };
  };
  // Commands that open work go through RunOpenCommand instead of `command`, so that the file they
  // take can reach Recent Files.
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
  // Items are only ever appended, so the submenu is added between two AddMenuRows calls to stand
  // above the separator N1 and Exit.
  RecentFiles1 = File1->addMenu("Recent Files");
  RecentFiles1->setObjectName("RecentFiles1");
  UpdateRecentFilesMenu();
  // Exit closes the window instead of ending the program directly, so it passes through closeEvent
  // just as the window's own close button does.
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
  // The lookup goes by the object names that AddMenuRows has just set, and works because the menu
  // is the parent of its actions. Renaming either row without changing its lookup would give a
  // null pointer, which SetUndoState would then use.
  Undo1 = EditMenu1->findChild<QAction*>("Undo1");
  Redo1 = EditMenu1->findChild<QAction*>("Redo1");
  // Until the editor says otherwise there is nothing to undo.
  SetUndoState(false, false);
  CreateViewMenu();

  // A click puts the old mark back before the command runs.
  rateGroup_ = AddRadioGroup(this, "Samplingrate1", "Samplingrate", kRateRows, kSampleRates,
                             [this](std::int32_t rate) {
                               // With 44.1k marked, a click on 48k has already moved the tick;
                               // this moves it back to 44.1k. It goes to 48k only when the editor
                               // calls SetRateMark, so a command that fails or is declined leaves
                               // the menu showing the rate in use.
                               SetRateMark(rateMark_);
                               RunCommand([&] { editor_.SampleRateCommand(rate); });
                             });
  scalingGroup_ = AddRadioGroup(this, "Vericalscaling1", "Verical scaling", kScalingRows,
                                kVerticalRanges, [this](std::int32_t range) {
                                  SetScalingMark(scalingMark_);
                                  RunCommand([&] { editor_.VerticalScalingCommand(range); });
                                });
  // scalingMark_ holds this value from the start, but no item is ticked until MarkItem has run.
  SetScalingMark(kStartVerticalRange);

  AddMenuRows(
      this, AddMenu(this, "Help1", "Help"),
      {{"Help2", "Help", "", "", [this] { RunCommand([this] { Help2Click(); }); }},
       {"About1", "About Trimscribe", "", "", [this] { RunCommand([this] { AboutClick(); }); }}});
}

void TMain::CreateViewMenu() {
  const auto overlays = [this](auto member) {
    return [this, member] {
      // RunCommand catches what the command throws, so the menu is brought up to date after a
      // failed command as well.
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
  // Built by hand because AddMenuRows makes plain items whose handlers take no argument, while
  // this one is checkable and has to pass on its new state.
  ShowDifference1 = View1->addAction("Show Difference");
  ShowDifference1->setObjectName("ShowDifference1");
  ShowDifference1->setStatusTip("Draw the curve minus the first overlay.");
  ShowDifference1->setCheckable(true);
  // Unlike `triggered`, `toggled` also fires when code changes the tick, so a setChecked on this
  // item would reach the editor too. The item starts unticked, so nothing is sent while the menu
  // is built.
  connect(ShowDifference1, &QAction::toggled, this,
          [this](bool on) { RunCommand([&] { editor_.ShowDifference(on); }); });
  UpdateViewMenu();
}

// Uses both actions, so it can run only once CreateViewMenu has made them. The state follows the
// editor's overlay count at the time of the call; whatever else changes that count has to call
// this again.
void TMain::UpdateViewMenu() {
  const bool any = editor_.overlayCount() > 0;
  RemoveOverlays1->setEnabled(any);
  ShowDifference1->setEnabled(any);
}

}  // namespace trimscribe
