// The dialogs and boxes a careful user meets, as they stand on a real X
// server: the Derive dialog with a file left empty, the overlay's
// normalisation question, the digitizer's reference check and close
// question, and the main window at its minimum size. Each is shot from the
// screen while it is up; TRIMSCRIBE_DIALOG_SCREENSHOTS names a folder to keep
// the shots in.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <deque>
#include <memory>

#include "tests/support/drawn_chart.h"
#include "tests/support/gui_waits.h"
#include "tests/support/temp_folder.h"
#include "ui/chart_image_view.h"
#include "ui/dialogs.h"
#include "ui/digitizer_window.h"
#include "ui/main_window.h"

namespace trimscribe {
namespace {

using testing::ChartCurve;
using testing::DrawnChart;
using testing::IsUp;
using testing::PaintLog;
using testing::TempFolder;
using testing::WhenReady;

// The real boxes and dialogs, each shot once it is up and then answered;
// files come from a queue instead of the file dialog.
class ShootingDialogs : public QtDialogs {
 public:
  void Message(QWidget* parent, const QString& text) override {
    Answer(true);
    QtDialogs::Message(parent, text);
  }
  bool Question(QWidget* parent, const QString& caption, const QString& text,
                DefaultAnswer byDefault) override {
    const bool yes = answers.empty() || answers.front();
    if (!answers.empty())
      answers.pop_front();
    Answer(yes);
    return QtDialogs::Question(parent, caption, text, byDefault);
  }
  std::optional<QString> ChooseFile(QWidget*, const FileDialogSettings&, const QString&) override {
    if (files.empty())
      return std::nullopt;
    QString file = files.front();
    files.pop_front();
    return file;
  }

  // The screen with whatever is up, under the next name.
  void Shoot() {
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    shots.push_back(shot);
    const QString name = names.empty() ? QString("shot%1.png").arg(shots.size()) : names.front();
    if (!names.empty())
      names.pop_front();
    if (const char* folder = std::getenv("TRIMSCRIBE_DIALOG_SCREENSHOTS"))
      shot.save(QString(folder) + "/" + name);
  }

  std::deque<bool> answers;
  std::deque<QString> files;
  std::deque<QString> names;
  std::vector<QImage> shots;
  std::vector<QString> shown;  // the boxes' texts, as shot
  PaintLog paints;

 private:
  static QMessageBox* Box() {
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  }

  // Once the box is up and painted: shoot it, then press Yes (or OK) or No.
  void Answer(bool yes) {
    paints.Clear();
    WhenReady([this] { return IsUp(Box()) && paints.Painted(Box()); },
              [this, yes] {
                QMessageBox* box = Box();
                if (box == nullptr)
                  return;
                testing::Settle();
                shown.push_back(box->text());
                Shoot();
                if (QAbstractButton* button = box->button(yes ? QMessageBox::Yes : QMessageBox::No))
                  button->click();
                else
                  box->accept();
              });
  }
};

TEST(DialogScreenshot, ChangedDialogsOnXvfb) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server";
  TempFolder folder;
  auto owned = std::make_unique<ShootingDialogs>();
  ShootingDialogs& dialogs = *owned;
  TMain window(std::move(owned), kDefaultColors, NumberSeparators{});
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // The main window at its minimum size: every panel in view.
  dialogs.paints.Clear();
  window.resize(window.minimumSize());
  ASSERT_TRUE(dialogs.paints.WaitForPaint(&window));
  dialogs.names.push_back("main-minimum.png");
  dialogs.Shoot();
  EXPECT_EQ(window.size(), window.minimumSize());

  // Derive with the first file left empty: the box asks for it and the
  // dialog stays up behind it.
  dialogs.names.push_back("derive-empty-field.png");
  bool derived = false;
  const auto deriveDialog = [] {
    return qobject_cast<QDialog*>(QApplication::activeModalWidget());
  };
  dialogs.paints.Clear();
  WhenReady([&] { return IsUp(deriveDialog()) && dialogs.paints.Painted(deriveDialog()); },
            [&] {
              auto* derive = deriveDialog();
              ASSERT_NE(derive, nullptr);
              derive->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
              derived = derive->isVisible();
              derive->reject();
            });
  window.findChild<QAction*>("Derive1")->trigger();
  EXPECT_TRUE(derived);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0], "Choose the measurement made with the reference microphone.");

  // An overlay in dB SPL: the question, then the legend naming the shift.
  testing::WriteText(folder / "spl.txt", "20 80\n100 88\n1000 84.7\n10000 80\n20000 70\n");
  dialogs.files.push_back(QString::fromStdString(folder / "spl.txt"));
  dialogs.names = {"overlay-question.png", "overlay-shifted.png"};
  window.resize(1100, 700);
  window.findChild<QAction*>("AddOverlay1")->trigger();
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_TRUE(dialogs.shown[1].startsWith("The levels look absolute (84.7 dB at 1 kHz)."));
  // The legend is on screen once the chart has been painted after the
  // command, which may have painted it already while the box was up.
  QWidget* plot = window.findChild<QWidget*>("Ausgabe");
  dialogs.paints.Clear();
  plot->update();
  ASSERT_TRUE(dialogs.paints.WaitForPaint(plot));
  dialogs.Shoot();

  // The digitizer: three points in a row flagged beside the table at once,
  // then the question on closing with a trace not applied.
  const DrawnChart chart({.Width = 1200, .Height = 720, .Degrees = 1});
  const std::string image = folder / "chart.png";
  chart.Draw().save(QString::fromStdString(image));
  dialogs.files.push_back(QString::fromStdString(image));
  window.findChild<QAction*>("DigitizeChartImage1")->trigger();
  DigitizerWindow* digitizer = window.digitizer();
  ASSERT_NE(digitizer, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(digitizer));
  // The image is read, and the curve traced, off the GUI thread.
  ASSERT_TRUE(QTest::qWaitFor([&] { return digitizer->Loaded() && !digitizer->Busy(); }, 10000));
  digitizer->view()->FitToWindow();
  const auto click = [&](double frequency, double level) {
    ChartImageView* view = digitizer->view();
    QTest::mouseClick(view, Qt::LeftButton, {},
                      view->WidgetPoint(chart.Pixel(frequency, level)).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !digitizer->Busy(); }, 10000));
  };
  auto* table = digitizer->findChild<QTableWidget*>("referenceTable");
  const std::pair<double, double> inARow[] = {{20, 15}, {1000, 15}, {20000, 15}};
  dialogs.paints.Clear();
  for (const auto& [frequency, level] : inARow)
    click(frequency, level);
  ASSERT_TRUE(dialogs.paints.WaitForPaint(digitizer->view()));
  dialogs.names.push_back("digitizer-in-a-row.png");
  dialogs.Shoot();
  EXPECT_TRUE(digitizer->ReferenceCheck().startsWith("The reference points lie on one line"));
  EXPECT_EQ(digitizer->Guide(), "Step 2 of 4: " + digitizer->ReferenceCheck());

  table->setCurrentCell(1, 2);
  digitizer->findChild<QPushButton*>("removeReferenceButton")->click();
  dialogs.paints.Clear();
  click(1000, -15);
  ASSERT_TRUE(dialogs.paints.WaitForPaint(digitizer->view()));
  dialogs.names.push_back("digitizer-incomplete.png");
  dialogs.Shoot();
  const std::pair<double, double> values[] = {{20, 15}, {20000, 15}, {1000, -15}};
  for (int row = 0; row < 3; ++row) {
    table->item(row, 2)->setText(QString::number(values[row].first));
    table->item(row, 3)->setText(QString::number(values[row].second));
  }
  click(1000, ChartCurve(1000));
  ASSERT_FALSE(digitizer->tracePixels().empty());
  dialogs.names.push_back("digitizer-close-question.png");
  dialogs.answers = {false};
  digitizer->findChild<QPushButton*>("closeButton")->click();
  EXPECT_TRUE(digitizer->isVisible());
  ASSERT_EQ(dialogs.shown.size(), 3u);
  EXPECT_EQ(dialogs.shown[2],
            "The trace has not been applied to the curve. Close the window and discard it?");
  dialogs.answers = {true};
  digitizer->close();
  EXPECT_FALSE(digitizer->isVisible());
  EXPECT_EQ(dialogs.shots.size(), 8u);
}

}  // namespace
}  // namespace trimscribe
