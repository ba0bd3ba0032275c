// Dialogs that answer from a script and record what they were shown, so the
// real window can be driven in tests without a modal box blocking.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "ui/dialogs.h"

namespace trimscribe::testing {

struct DialogScript {
  std::vector<QString> messages;
  struct Question {
    QString caption, text;
    DefaultAnswer byDefault = DefaultAnswer::Yes;
  };
  std::vector<Question> questions;
  // Called as each question is asked, before it is answered.
  std::function<void(const Question&)> onQuestion;
  std::vector<QString> errors;
  std::deque<bool> answers;  // empty: Yes
  struct FileRequest {
    FileDialogSettings settings;
    QString initialName;
  };
  std::vector<FileRequest> fileRequests;
  std::deque<QString> files;  // an empty name, or none left: cancelled
  // The curve tools' dialogs: none left cancels.
  std::deque<DeriveChoice> deriveChoices;
  std::deque<int> smoothings;
  std::deque<QString> normaliseTexts;
  std::deque<ChartImageOptions> chartImages;
  // The format each chart image dialog was asked for.
  std::vector<ChartImageFormat> chartImageFormats;
};

class ScriptedDialogs : public Dialogs {
 public:
  explicit ScriptedDialogs(DialogScript& script) : script_(script) {}

  using Dialogs::Question;
  void Message(QWidget*, const QString& text) override { script_.messages.push_back(text); }
  bool Question(QWidget*, const QString& caption, const QString& text,
                DefaultAnswer byDefault) override {
    script_.questions.push_back({caption, text, byDefault});
    if (script_.onQuestion)
      script_.onQuestion(script_.questions.back());
    if (script_.answers.empty())
      return true;
    const bool answer = script_.answers.front();
    script_.answers.pop_front();
    return answer;
  }
  void Error(QWidget*, const QString& text) override { script_.errors.push_back(text); }
  std::optional<QString> ChooseFile(QWidget*, const FileDialogSettings& settings,
                                    const QString& initialName) override {
    script_.fileRequests.push_back({settings, initialName});
    if (script_.files.empty())
      return std::nullopt;
    auto file = script_.files.front();
    script_.files.pop_front();
    return file;
  }
  std::optional<DeriveChoice> ChooseDerive(QWidget*, const DeriveChoice&) override {
    return Take(script_.deriveChoices);
  }
  std::optional<int> ChooseSmoothing(QWidget*, int) override { return Take(script_.smoothings); }
  std::optional<QString> ChooseNormaliseFrequency(QWidget*, const QString&) override {
    return Take(script_.normaliseTexts);
  }
  std::optional<ChartImageOptions> ChooseChartImage(QWidget*, const ChartImageOptions&,
                                                    ChartImageFormat format) override {
    script_.chartImageFormats.push_back(format);
    return Take(script_.chartImages);
  }

 private:
  template <typename T>
  static std::optional<T> Take(std::deque<T>& queue) {
    if (queue.empty())
      return std::nullopt;
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
  }

  DialogScript& script_;
};

}  // namespace trimscribe::testing
