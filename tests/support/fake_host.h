// A scripted EditorHost: it keeps the field texts, records every message and
// question, answers questions and file dialogs from queues, and repaints by
// writing the readouts as the window does.
#pragma once

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "tests/support/recording_canvas.h"

namespace trimscribe::testing {

class FakeHost : public EditorHost {
 public:
  // SetText compares against these starting texts, so writing Edit3's initial text again does not
  // count as a change.
  FakeHost() {
    for (int i = 0; i < kFieldCount; ++i)
      texts[i] = InitialText(static_cast<Field>(i));
  }

  // Repaints and Edit3 changes go through this editor once set.
  Editor* editor = nullptr;

  std::array<std::string, kFieldCount> texts;
  std::optional<Field> focus;
  bool connectionEditable = true;
  std::string readoutLine;
  AutoFqStep autoStep = AutoFqStep::None;
  int rateMark = 0;
  int scalingMark = 5;
  std::array<std::string, 3> statusPanels;
  std::vector<std::string> messages;
  struct Question {
    std::string caption, text;
    DefaultAnswer byDefault = DefaultAnswer::Yes;
  };
  std::vector<Question> questions;
  std::deque<bool> answers;  // empty: every question is answered Yes
  // A question whose text ends with one of these is answered by it, before
  // the queue.
  std::vector<std::pair<std::string, bool>> answersByEnding;
  std::vector<FileDialogSettings> dialogs;
  std::deque<std::optional<std::string>> files;  // empty: every dialog is cancelled
  // The curve tools' dialogs: empty queues cancel.
  std::deque<DeriveChoice> deriveChoices;
  std::deque<int> smoothings;
  std::deque<std::string> normaliseTexts;
  std::deque<ChartImageOptions> chartImages;
  std::vector<std::string> statusNotes;
  // What the last chart image recorded, and its format and size.
  RecordingCanvas lastImage;
  std::optional<ChartImageFormat> lastImageFormat;
  ImageSize lastImageSize;
  int repaints = 0;
  int resizes = 0;
  bool canUndo = false;
  bool canRedo = false;

  std::string Text(Field field) const override { return texts[Index(field)]; }
  void SetText(Field field, const std::string& text) override {
    const bool changed = texts[Index(field)] != text;
    texts[Index(field)] = text;
    if (field == Field::Edit3 && changed && editor != nullptr)
      editor->Edit3Change();
  }
  void Focus(Field field) override { focus = field; }
  void SetConnectionEditable(bool editable) override { connectionEditable = editable; }
  void SetReadoutLine(const std::string& text) override { readoutLine = text; }
  AutoFqStep AutoStep() const override { return autoStep; }
  void SetRateMark(int rate) override { rateMark = rate; }
  void SetScalingMark(int rangeDb) override { scalingMark = rangeDb; }
  void SetStatusPanel(StatusPanel panel, const std::string& text) override {
    statusPanels[static_cast<std::size_t>(panel)] = text;
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  bool Ask(const std::string& caption, const std::string& text, DefaultAnswer byDefault) override {
    questions.push_back({caption, text, byDefault});
    for (const auto& [ending, answer] : answersByEnding) {
      if (text.ends_with(ending))
        return answer;
    }
    if (answers.empty())
      return true;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::optional<std::string> ChooseFile(const FileDialogSettings& settings) override {
    dialogs.push_back(settings);
    if (files.empty())
      return std::nullopt;
    auto file = files.front();
    files.pop_front();
    return file;
  }
  std::optional<DeriveChoice> ChooseDerive(const DeriveChoice&) override {
    return Take(deriveChoices);
  }
  std::optional<int> ChooseSmoothing(int) override { return Take(smoothings); }
  std::optional<std::string> ChooseNormaliseFrequency(const std::string&) override {
    return Take(normaliseTexts);
  }
  std::optional<ChartImageOptions> ChooseChartImage(const ChartImageOptions&,
                                                    ChartImageFormat) override {
    return Take(chartImages);
  }
  void ShowStatusNote(const std::string& text) override { statusNotes.push_back(text); }
  // The image's bytes are its format and size as text.
  std::vector<std::uint8_t> RenderChartImage(ChartImageFormat format, ImageSize size,
                                             const std::string& title,
                                             const std::function<void(Canvas&)>& paint) override {
    lastImage = RecordingCanvas();
    paint(lastImage);
    lastImageFormat = format;
    lastImageSize = size;
    lastImageTitle = title;
    const std::string text = std::string(format == ChartImageFormat::Svg ? "svg " : "png ") +
                             std::to_string(size.Width) + "x" + std::to_string(size.Height);
    return {text.begin(), text.end()};
  }
  void ResizeChart() override { ++resizes; }
  std::string lastImageTitle;
  void SetUndoState(bool undo, bool redo) override {
    canUndo = undo;
    canRedo = redo;
  }
  void RepaintChart() override {
    ++repaints;
    if (editor != nullptr)
      editor->WriteReadouts();
  }

  // A write through this reference bypasses SetText, so an Edit3 text changed this way does not
  // reach Edit3Change.
  std::string& operator[](Field field) { return texts[Index(field)]; }

 private:
  static std::size_t Index(Field field) { return static_cast<std::size_t>(field); }
  template <typename T>
  static std::optional<T> Take(std::deque<T>& queue) {
    if (queue.empty())
      return std::nullopt;
    // Moved out first, because pop_front destroys the element.
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
  }
};

// A created editor over a FakeHost, as the window has it after start-up.
struct EditorFixture {
  explicit EditorFixture(NumberSeparators separators = {}) : editor(host, std::move(separators)) {
    // Set before Create, so that a repaint or an Edit3 change during creation already reaches the
    // editor.
    host.editor = &editor;
    editor.Create(kDefaultColors);
  }
  EditorState& state() { return editor.state(); }
  CorrectionGraph& graph() { return *editor.state().Graph; }

  // Has to stay above editor: members are built in this order, and the editor's constructor is
  // given the host.
  FakeHost host;
  Editor editor;
};

}  // namespace trimscribe::testing
