// What the editor's commands need from whoever shows them: the window in the
// GUI, a scripted stand-in in tests, the batch tool on the command line.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chart/canvas.h"
#include "chart/chart_image_size.h"
#include "chart/print_chart.h"
#include "model/curve_tools.h"

namespace trimscribe {

// The window's edit fields, named as the window names them.
enum class Field {
  Fq,      // the cursor point's frequency (read only)
  Edit1,   // the cursor point's level, dB
  Edit2,   // the cursor point's phase, degrees
  Edit3,   // the connection point's frequency
  Edit4,   // the connection point's amplitude, dB
  Edit5,   // the connection point's phase, degrees
  Edit6,   // ruler to connection: frequency, as mm on the ruler
  Edit7,   // ruler to connection: amplitude, as mm on the ruler
  Edit8,   // ruler to connection: phase, as mm on the ruler
  Edit9,   // ruler values: the highest frequency, Hz
  Edit10,  // ruler values: the lowest frequency, Hz
  Edit11,  // ruler values: the highest amplitude, dB
  Edit12,  // ruler values: the lowest amplitude, dB
  Edit13,  // ruler values: mm from the lowest to the highest frequency
  Edit14,  // ruler values: mm from the lowest to the highest amplitude
};
inline constexpr int kFieldCount = 15;

// Text of a field when the window is created.
inline const char* InitialText(Field field) {
  switch (field) {
    case Field::Fq:
      return "Fq";
    case Field::Edit3:
      return "Edit3";
    default:
      return "0";
  }
}

// The "Auto FQ" choice: where the cursor goes after Assign.
enum class AutoFqStep { None, AutoInc, AutoDec };

// The status bar's panels; the middle one is left empty.
enum class StatusPanel { SampleRate = 0, FileName = 2 };
inline constexpr int kStatusPanelCount = 3;

enum class FileDialog { Save, Load };

// The button a question's Enter key answers with.
enum class DefaultAnswer { Yes, No };

struct FileDialogSettings {
  FileDialog Dialog = FileDialog::Load;
  std::string Title;
  // "description|pattern|description|pattern..."
  std::string Filter;
  int FilterIndex = 1;  // 1-based
  std::string DefaultExtension;
  // Unset or empty: the host proposes one (the window: beside the work's
  // file, with this dialog's extension).
  std::optional<std::string> InitialName = std::nullopt;
};

// How a chart picture is made. The size counts for a PNG; an SVG is a
// drawing of that size, which any viewer scales without loss.
struct ChartImageOptions {
  ImageSize Size;
  ChartStyle Style = ChartStyle::Print;
  // Drawn above the chart in the print style; empty for none.
  std::string Title;

  friend bool operator==(const ChartImageOptions&, const ChartImageOptions&) = default;
};

// What Edit > "Derive by Comparison..." works from: three curve files and
// what to do with the result.
struct DeriveChoice {
  std::string ReferenceMeasurement;  // measured with the reference microphone
  std::string TestMeasurement;       // measured with the microphone being calibrated
  std::string ReferenceCalibration;  // the reference microphone's calibration
  int SmoothOctaveFraction = 0;      // N of 1/N octave; 0 for none
  // The frequency in Hz as typed (the editor reads it); nothing for none.
  std::optional<std::string> NormaliseAt = NormaliseFrequencyText();
  // Replace the result's phase by the minimum phase of its level, last.
  bool MinimumPhase = false;
};

class EditorHost {
 public:
  virtual ~EditorHost() = default;

  virtual std::string Text(Field field) const = 0;
  // Writing Edit3 runs the endpoint rule when the text changes, as typing does.
  virtual void SetText(Field field, const std::string& text) = 0;
  virtual void Focus(Field field) = 0;
  // Enables or disables Edit3 and REMOVE together.
  virtual void SetConnectionEditable(bool editable) = 0;
  virtual void SetReadoutLine(const std::string& text) = 0;  // Panel2
  virtual AutoFqStep AutoStep() const = 0;

  virtual void SetRateMark(int rate) = 0;
  virtual void SetScalingMark(int rangeDb) = 0;
  virtual void SetStatusPanel(StatusPanel panel, const std::string& text) = 0;

  // A plain message box: caption "Trimscribe", no icon, OK.
  virtual void ShowMessage(const std::string& text) = 0;
  // A Yes/No question with the question icon; true for Yes. Enter answers
  // Yes unless told otherwise.
  bool Ask(const std::string& caption, const std::string& text) {
    return Ask(caption, text, DefaultAnswer::Yes);
  }
  virtual bool Ask(const std::string& caption, const std::string& text,
                   DefaultAnswer byDefault) = 0;
  // The chosen path, or nothing when the user cancels.
  virtual std::optional<std::string> ChooseFile(const FileDialogSettings& settings) = 0;

  // The curve tools' dialogs; nothing when the user cancels. Each offers the
  // values given, the ones last chosen.
  virtual std::optional<DeriveChoice> ChooseDerive(const DeriveChoice& suggested) = 0;
  // N of 1/N octave.
  virtual std::optional<int> ChooseSmoothing(int suggested) = 0;
  // A frequency in Hz, as typed (the editor reads it).
  virtual std::optional<std::string> ChooseNormaliseFrequency(const std::string& suggested) = 0;
  // The picture's size, style and title for an image in the format given.
  virtual std::optional<ChartImageOptions> ChooseChartImage(const ChartImageOptions& suggested,
                                                            ChartImageFormat format) = 0;
  // Runs paint on a canvas of the size and returns the encoded image file,
  // whose own title (an SVG's) is `title`. Throws CommandError when the image
  // cannot be made.
  virtual std::vector<std::uint8_t> RenderChartImage(ChartImageFormat format, ImageSize size,
                                                     const std::string& title,
                                                     const std::function<void(Canvas&)>& paint) = 0;

  // Sizes the back buffer to the chart (the window's resize step).
  virtual void ResizeChart() = 0;
  // Draws the chart and writes the readouts (through Editor::WriteReadouts).
  virtual void RepaintChart() = 0;
  // A passing note in the status bar (a file written); hosts without one
  // ignore it.
  virtual void ShowStatusNote(const std::string& /*text*/) {}
  // Enables or disables Undo and Redo; hosts without those commands ignore it.
  virtual void SetUndoState(bool /*canUndo*/, bool /*canRedo*/) {}
};

}  // namespace trimscribe
