// The curve tools' dialogs: derive by comparison, smoothing, normalising and
// the chart image size. They only collect values; the editor checks them.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "editor/editor.h"
#include "model/curve_tools.h"
#include "ui/dialogs.h"

namespace trimscribe {

namespace {

// Builds modal Qt dialogs for the curve tools and turns what the user leaves in them into plain
// values. Each dialog starts from the caller's suggestion, blocks until it is closed, and gives an
// empty optional on Cancel, so cancelling stays distinct from an empty entry. Nothing is kept
// between calls: the widgets belong to the one call, and the result is read from them after
// acceptance. The derive dialog alone holds OK back, until CheckDeriveFields reports no problem. A
// typed frequency goes back as text, not parsed here.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

QString FractionText(int n) {
  return QString("1/%1 octave").arg(n);
}

// The buttons belong to the dialog, and OK accepts at once. ChooseDerive builds its own box
// instead, because its OK has to run a check first.
QDialogButtonBox* OkCancel(QDialog& dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return buttons;
}

}  // namespace

// Runs the dialog until the fields pass the check or the user cancels. The handlers capture locals
// by reference, which works because dialog.exec() returns before those locals go out of scope.
std::optional<DeriveChoice> QtDialogs::ChooseDerive(QWidget* parent,
                                                    const DeriveChoice& suggested) {
  QDialog dialog(parent);
  dialog.setObjectName("DeriveDialog");
  dialog.setWindowTitle("Derive by Comparison");
  auto* form = new QFormLayout;
  // Adds one row of path field and Browse button and returns the field, so that the check and the
  // result can read it later.
  const auto fileRow = [&](const char* name, const QString& caption, const std::string& path) {
    auto* edit = new QLineEdit(Q(path), &dialog);
    edit->setObjectName(name);
    edit->setMinimumWidth(320);
    auto* browse = new QPushButton("Browse...", &dialog);
    // The handler runs long after fileRow has returned, so edit and caption are captured by value;
    // only the dialog, which outlives the handler, is taken by reference. Cancelling the file
    // dialog leaves the typed path as it was.
    QObject::connect(browse, &QPushButton::clicked, &dialog, [this, &dialog, edit, caption] {
      const auto chosen =
          ChooseFile(&dialog,
                     {.Dialog = FileDialog::Load,
                      .Title = caption.toStdString(),
                      .Filter = "Curve Files|*.TXT *.FRD *.CAL *.MCM *.KMR *.KMC|All Files|*",
                      .DefaultExtension = "TXT"},
                     edit->text());
      if (chosen)
        edit->setText(*chosen);
    });
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(browse);
    form->addRow(caption, row);
    return edit;
  };
  QLineEdit* reference = fileRow("ReferenceMeasurement", "Measured with the reference microphone",
                                 suggested.ReferenceMeasurement);
  QLineEdit* test = fileRow("TestMeasurement", "Measured with the microphone being calibrated",
                            suggested.TestMeasurement);
  QLineEdit* calibration =
      fileRow("ReferenceCalibration", "Calibration of the reference microphone",
              suggested.ReferenceCalibration);

  auto* smoothing = new QComboBox(&dialog);
  smoothing->setObjectName("Smoothing");
  smoothing->addItem("None", 0);
  for (int n : kSmoothingFractions)
    smoothing->addItem(FractionText(n), n);
  // findData gives -1 for a fraction that is not in the list, and max turns that into index 0,
  // "None".
  smoothing->setCurrentIndex(std::max(0, smoothing->findData(suggested.SmoothOctaveFraction)));
  form->addRow("Smoothing", smoothing);

  auto* normalise = new QCheckBox("Normalise to 0 dB at", &dialog);
  normalise->setObjectName("Normalise");
  normalise->setChecked(suggested.NormaliseAt.has_value());
  auto* frequency =
      new QLineEdit(Q(suggested.NormaliseAt.value_or(NormaliseFrequencyText())), &dialog);
  frequency->setObjectName("NormaliseFrequency");
  // Set by hand because the box got its state before the connection below exists; from then on
  // toggled keeps the two in step.
  frequency->setEnabled(normalise->isChecked());
  QObject::connect(normalise, &QCheckBox::toggled, frequency, &QLineEdit::setEnabled);
  auto* normaliseRow = new QHBoxLayout;
  normaliseRow->addWidget(normalise);
  normaliseRow->addWidget(frequency);
  normaliseRow->addWidget(new QLabel("Hz", &dialog));
  form->addRow("Normalisation", normaliseRow);

  // Reads the fields afresh at each call: once for every press of OK, and once more for the
  // result. An unticked box clears NormaliseAt, so a frequency still standing in the disabled
  // field is not used.
  const auto chosen = [&] {
    DeriveChoice choice;
    choice.ReferenceMeasurement = reference->text().toStdString();
    choice.TestMeasurement = test->text().toStdString();
    choice.ReferenceCalibration = calibration->text().toStdString();
    choice.SmoothOctaveFraction = smoothing->currentData().toInt();
    if (normalise->isChecked())
      choice.NormaliseAt = frequency->text().toStdString();
    else
      choice.NormaliseAt.reset();
    return choice;
  };

  auto* column = new QVBoxLayout(&dialog);
  column->addWidget(new QLabel("Result = test - reference + calibration (level and phase)"));
  column->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  // A file left empty is asked for before the dialog closes, so what was
  // entered stays for the user to complete.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    if (const auto problem = CheckDeriveFields(chosen())) {
      Message(&dialog, Q(problem->Message));
      // The order must match the indices CheckDeriveFields reports: 0 is the reference
      // measurement, 1 the test measurement, 2 the calibration.
      QLineEdit* fields[] = {reference, test, calibration};
      fields[problem->Index]->setFocus();
      return;
    }
    dialog.accept();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  column->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  return chosen();
}

// The items follow the order of kSmoothingFractions, so the position of the chosen text is also
// the position of its fraction. A suggestion that is not among them leaves the first item
// selected. The list is not editable, so the text that comes back is one of the items.
std::optional<int> QtDialogs::ChooseSmoothing(QWidget* parent, int suggested) {
  QStringList items;
  int current = 0;
  for (int n : kSmoothingFractions) {
    if (n == suggested)
      current = static_cast<int>(items.size());
    items << FractionText(n);
  }
  bool ok = false;
  const QString chosen =
      QInputDialog::getItem(parent, "Smooth", "Average over", items, current, false, &ok);
  if (!ok)
    return std::nullopt;
  return kSmoothingFractions[items.indexOf(chosen)];
}

std::optional<QString> QtDialogs::ChooseNormaliseFrequency(QWidget* parent,
                                                           const QString& suggested) {
  bool ok = false;
  const QString text = QInputDialog::getText(
      parent, "Normalise at Frequency", "Level 0 dB at (Hz):", QLineEdit::Normal, suggested, &ok);
  if (!ok)
    return std::nullopt;
  return text;
}

// The size fields are filled in for every format, but can be changed for PNG only; otherwise the
// suggested size, held to the limits, is what goes back.
std::optional<ChartImageOptions> QtDialogs::ChooseChartImage(QWidget* parent,
                                                             const ChartImageOptions& suggested,
                                                             ChartImageFormat format) {
  QDialog dialog(parent);
  dialog.setObjectName("ChartImageDialog");
  dialog.setWindowTitle("Export Chart Image");
  const auto spin = [&dialog](const char* name, int low, int high, int value) {
    auto* box = new QSpinBox(&dialog);
    box->setObjectName(name);
    // The range has to come before the value: a new QSpinBox stops at 99, so a width of 1200 set
    // first would become 99.
    box->setRange(low, high);
    box->setValue(value);
    box->setSuffix(" px");
    return box;
  };
  QSpinBox* width =
      spin("ImageWidth", kSmallestImage.Width, kLargestImage.Width, suggested.Size.Width);
  QSpinBox* height =
      spin("ImageHeight", kSmallestImage.Height, kLargestImage.Height, suggested.Size.Height);
  // A drawing has no pixels: it keeps the size's shape, and any viewer
  // scales it.
  const bool png = format == ChartImageFormat::Png;
  width->setEnabled(png);
  height->setEnabled(png);
  auto* style = new QComboBox(&dialog);
  style->setObjectName("ImageStyle");
  style->addItem("Print (light, labelled axes)", static_cast<int>(ChartStyle::Print));
  style->addItem("Screen (as the window shows it)", static_cast<int>(ChartStyle::Screen));
  style->setCurrentIndex(std::max(0, style->findData(static_cast<int>(suggested.Style))));
  auto* title = new QLineEdit(Q(suggested.Title), &dialog);
  title->setObjectName("ImageTitle");
  title->setPlaceholderText("none");
  const auto titleUsed = [style, title] {
    title->setEnabled(style->currentData().toInt() == static_cast<int>(ChartStyle::Print));
  };
  // Called once for the style selected at opening, since the signal is connected only afterwards.
  titleUsed();
  QObject::connect(style, &QComboBox::currentIndexChanged, &dialog, titleUsed);
  auto* form = new QFormLayout(&dialog);
  form->addRow("Width", width);
  form->addRow("Height", height);
  form->addRow("Style", style);
  form->addRow("Title", title);
  form->addRow(OkCancel(dialog));
  if (dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  // A title typed before switching to the Screen style stays visible in its disabled field but is
  // left out of the result.
  return ChartImageOptions{{width->value(), height->value()},
                           static_cast<ChartStyle>(style->currentData().toInt()),
                           title->isEnabled() ? title->text().toStdString() : std::string()};
}

}  // namespace trimscribe
