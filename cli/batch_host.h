// The editor's host for the batch tool: fields kept in memory, every question
// answered Yes unless a command-line option says otherwise, each file dialog
// answered with the next path given on the command line, and every message
// collected for the tool to print.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "editor/editor.h"

namespace trimscribe {

class BatchHost : public EditorHost {
 public:
  BatchHost();

  void QueueFile(std::string path) { files_.push_back(std::move(path)); }
  // The answer to the question with this text, or that ends a longer text
  // after a line break, in place of Yes.
  void SetAnswer(std::string question, bool answer) { answers_[std::move(question)] = answer; }
  const std::vector<std::string>& messages() const { return messages_; }
  // The curve tools' dialogs are answered with these; unset cancels.
  void SetDerive(DeriveChoice choice) { derive_ = std::move(choice); }
  void SetSmoothing(int n) { smoothing_ = n; }
  void SetNormaliseFrequency(std::string text) { normalise_ = std::move(text); }
  void SetChartImage(ChartImageOptions options) { image_ = std::move(options); }

  std::string Text(Field field) const override;
  void SetText(Field field, const std::string& text) override;
  void Focus(Field) override {}
  void SetConnectionEditable(bool) override {}
  void SetReadoutLine(const std::string&) override {}
  AutoFqStep AutoStep() const override { return AutoFqStep::None; }
  void SetRateMark(int) override {}
  void SetScalingMark(int) override {}
  void SetStatusPanel(StatusPanel, const std::string&) override {}
  void ShowMessage(const std::string& text) override { messages_.push_back(text); }
  bool Ask(const std::string& caption, const std::string& text, DefaultAnswer) override;
  std::optional<std::string> ChooseFile(const FileDialogSettings& settings) override;
  std::optional<DeriveChoice> ChooseDerive(const DeriveChoice&) override { return derive_; }
  std::optional<int> ChooseSmoothing(int) override { return smoothing_; }
  std::optional<std::string> ChooseNormaliseFrequency(const std::string&) override {
    return normalise_;
  }
  std::optional<ChartImageOptions> ChooseChartImage(const ChartImageOptions&,
                                                    ChartImageFormat) override {
    return image_;
  }
  std::vector<std::uint8_t> RenderChartImage(ChartImageFormat format, ImageSize size,
                                             const std::string& title,
                                             const std::function<void(Canvas&)>& paint) override;
  void ResizeChart() override {}
  void RepaintChart() override {}

 private:
  std::array<std::string, kFieldCount> texts_;
  std::deque<std::string> files_;
  std::map<std::string, bool> answers_;
  std::vector<std::string> messages_;
  std::optional<DeriveChoice> derive_;
  std::optional<int> smoothing_;
  std::optional<std::string> normalise_;
  std::optional<ChartImageOptions> image_;
};

}  // namespace trimscribe
