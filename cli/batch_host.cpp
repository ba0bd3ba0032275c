// The batch tool's host.
#include "cli/batch_host.h"

#include "render/chart_image.h"

namespace trimscribe {

BatchHost::BatchHost() {
  for (int i = 0; i < kFieldCount; ++i)
    texts_[i] = InitialText(static_cast<Field>(i));
}

std::string BatchHost::Text(Field field) const {
  return texts_[static_cast<std::size_t>(field)];
}

void BatchHost::SetText(Field field, const std::string& text) {
  texts_[static_cast<std::size_t>(field)] = text;
}

bool BatchHost::Ask(const std::string&, const std::string& text, DefaultAnswer) {
  const auto answer = answers_.find(text);
  if (answer != answers_.end())
    return answer->second;
  // A question that ends a summary is answered as the question alone.
  for (const auto& [question, given] : answers_) {
    if (text.size() > question.size() && text.ends_with("\n" + question))
      return given;
  }
  return true;
}

// Paths from the command line are taken exactly as given.
std::optional<std::string> BatchHost::ChooseFile(const FileDialogSettings&) {
  if (files_.empty())
    return std::nullopt;
  std::string path = std::move(files_.front());
  files_.pop_front();
  return path;
}

std::vector<std::uint8_t> BatchHost::RenderChartImage(ChartImageFormat format, ImageSize size,
                                                      const std::string& title,
                                                      const std::function<void(Canvas&)>& paint) {
  return EncodeChartImage(format, size, paint, title);
}

}  // namespace trimscribe
