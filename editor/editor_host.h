// What the editor's commands need from whoever shows them: the window in the
// GUI, a scripted stand-in in tests, the batch tool on the command line.
#pragma once

#include <optional>
#include <string>

namespace trimscribe {

// The window's edit fields, named as the window names them.
enum class Field {
  Fq,
  Edit1,
  Edit2,
  Edit3,
  Edit4,
  Edit5,
  Edit6,
  Edit7,
  Edit8,
  Edit9,
  Edit10,
  Edit11,
  Edit12,
  Edit13,
  Edit14,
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

struct FileDialogSettings {
  FileDialog Dialog = FileDialog::Load;
  std::string Title;
  // "description|pattern|description|pattern..."
  std::string Filter;
  int FilterIndex = 1;  // 1-based
  std::string DefaultExtension;
  // Unset: the dialog offers the name last chosen in it.
  std::optional<std::string> InitialName = std::nullopt;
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
  // A Yes/No question with the question icon; true for Yes.
  virtual bool Ask(const std::string& caption, const std::string& text) = 0;
  // The chosen path, or nothing when the user cancels.
  virtual std::optional<std::string> ChooseFile(const FileDialogSettings& settings) = 0;

  // Sizes the back buffer to the chart (the window's resize step).
  virtual void ResizeChart() = 0;
  // Draws the chart and writes the readouts (through Editor::WriteReadouts).
  virtual void RepaintChart() = 0;
  // Enables or disables Undo and Redo; hosts without those commands ignore it.
  virtual void SetUndoState(bool /*canUndo*/, bool /*canRedo*/) {}
};

}  // namespace trimscribe
