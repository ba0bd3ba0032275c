// Save as, Load, the analyzer export and the connection text import: each
// asks, shows its dialog, reads or builds the whole file through files/, and
// only then applies the result, so a refused or unreadable file changes
// nothing beyond the steps the command has taken before reading it.
#include <array>
#include <string>
#include <variant>

#include "editor/editor.h"
#include "files/analyzer_export.h"
#include "files/command_error.h"
#include "files/connection_text.h"
#include "files/curve_check.h"
#include "files/file_io.h"
#include "files/metafile.h"
#include "model/connections.h"

namespace trimscribe {

Outcome Editor::SaveAs() {
  if (!ready())
    return Outcome::Cancelled();
  const auto path = host_.ChooseFile({.Dialog = FileDialog::Save,
                                      .Title = "Save Metafile as:",
                                      .Filter = "Miccorrection Meta File|*.MCM",
                                      .DefaultExtension = "MCM",
                                      .InitialName = state_.FileName});
  if (!path)
    return Outcome::Cancelled();
  state_.FileName = *path;
  host_.SetStatusPanel(StatusPanel::FileName, *path);

  // Loaded ruler values are shown grouped ("20,000"), so they are read back
  // with one thousands separator allowed.
  RulerValues ruler{};
  for (std::size_t i = 0; i < kRulerFieldOrder.size(); ++i) {
    const std::string text = host_.Text(kRulerFieldOrder[i]);
    const auto value = ParseGroupedFloat(text, separators_);
    if (!value)
      throw CommandError(ConversionErrorText(text));
    ruler[i] = *value;
  }
  SaveWholeFile(*path, BuildFor(*path, [&] { return BuildMetafile(state_, ruler); }));
  state_.Dirty = false;
  history_.MarkAllDirty();
  return Outcome::Done();
}

Outcome Editor::Load() {
  if (!ready() || !ConfirmDiscard())
    return Outcome::Cancelled();
  UndoStep step(*this);
  const auto path =
      host_.ChooseFile({.Dialog = FileDialog::Load,
                        .Title = "Load Miccorrection Metafile",
                        .Filter = "Miccorrection Metafile|*.MCM|Smooth FFT Response|*.KMR",
                        .DefaultExtension = "MCM"});
  if (!path)
    return Outcome::Cancelled();
  state_.FileName = *path;
  fileReplaced_ = true;
  host_.SetStatusPanel(StatusPanel::FileName, *path);

  const Bytes bytes = ReadWholeFile(*path, kBinaryFileLimit);
  // A file too short for what it promises fails with a text that must say
  // which file it is about.
  const auto aboutFile = [&path](auto read) {
    try {
      return read();
    } catch (const CommandError& failure) {
      throw CommandError(AboutFile(*path, failure.what()));
    }
  };
  const auto rate = aboutFile([&] { return ReadMetafileRate(bytes); });
  if (const auto* refusal = std::get_if<Refusal>(&rate))
    return Refuse(refusal->Message);
  // As if the menu item were chosen: it asks its own question, and on No the
  // file is read at the rate in force.
  SampleRateCommand(std::get<std::int32_t>(rate));

  // Everything is read and formatted before the first slot or field changes.
  const auto parsed = aboutFile([&] { return ParseMetafile(bytes, state_.SampleRate); });
  if (const auto* refusal = std::get_if<Refusal>(&parsed))
    return Refuse(refusal->Message);
  const MetafileContent& content = std::get<MetafileContent>(parsed);
  std::array<std::string, 6> rulerTexts;
  if (content.Tail) {
    for (std::size_t i = 0; i < rulerTexts.size(); ++i)
      rulerTexts[i] = Format(content.Tail->Ruler[i], 5, 0);
  }

  CorrectionGraph& graph = *state_.Graph;
  for (std::size_t slot = 0; slot < content.Graph.size(); ++slot)
    graph[static_cast<int>(slot)] = content.Graph[slot];
  if (content.Tail) {
    for (std::size_t i = 0; i < rulerTexts.size(); ++i)
      host_.SetText(kRulerFieldOrder[i], rulerTexts[i]);
    ConnectionList& list = state_.Connections;
    list.Count = static_cast<std::int32_t>(content.Tail->Connections.size());
    for (int index = 1; index <= list.Count; ++index)
      list[index] = content.Tail->Connections[static_cast<std::size_t>(index - 1)];
    // A shorter list must not leave Current pointing past its end.
    if (list.Current < 1 || list.Current > list.Count)
      list.Current = list.Count > 0 ? list.Count : 1;
  }
  // A metafile keeps no sensitivity.
  state_.Sensitivity.reset();
  state_.Dirty = false;
  host_.RepaintChart();
  Edit3Change();
  return Outcome::Done();
}

Outcome Editor::ExportMicCorrection() {
  if (!ready())
    return Outcome::Cancelled();
  const auto path = host_.ChooseFile({.Dialog = FileDialog::Save,
                                      .Title = "Export Kalvoro Miccorrection",
                                      .Filter = "Kalvoro Miccorrection|*.KMC",
                                      .DefaultExtension = "KMC"});
  if (!path)
    return Outcome::Cancelled();
  SaveWholeFile(*path, BuildFor(*path, [&] { return BuildAnalyzerExport(state_); }));
  return Outcome::Done();
}

Outcome Editor::ImportText() {
  if (!ready() || !ConfirmDiscard())
    return Outcome::Cancelled();
  UndoStep step(*this);
  const auto path = host_.ChooseFile({.Dialog = FileDialog::Load,
                                      .Title = "Load Connection List",
                                      .Filter = "Connection Data|*.KCD|Text Data|*.TXT",
                                      .DefaultExtension = "TXT"});
  if (!path)
    return Outcome::Cancelled();

  const Bytes bytes = ReadWholeFile(*path, kTextFileLimit);
  const ConnectionText text = ParseConnectionText(AsText(bytes), separators_);
  if (!text.Rate)
    return Refuse(text.Stop->Message);
  // A value no curve can hold refuses the whole file: placing the lines before
  // it would leave a curve the file never described.
  if (text.OutOfRange)
    return Refuse(AboutFile(*path, text.Stop->Message + "; nothing was imported."));
  SampleRateCommand(*text.Rate);
  for (std::size_t i = 0; i < text.RulerTexts.size(); ++i)
    host_.SetText(kRulerFieldOrder[i], text.RulerTexts[i]);

  int notPlaced = 0;
  BatchInterpolation grid(state_);
  for (const ConnectionLine& point : text.Points) {
    switch (PlaceConnection(state_, point.Frequency, point.Level, point.Phase)) {
      case PlaceResult::Inserted:
        grid.Around(point.Frequency, point.Level, point.Phase);
        state_.Dirty = false;
        break;
      case PlaceResult::Updated:
        break;
      case PlaceResult::Full:
        ++notPlaced;
        break;
    }
  }
  grid.Apply();
  std::string refusal;
  const auto refuse = [&](const std::string& message) {
    host_.ShowMessage(message);
    refusal += (refusal.empty() ? "" : "\n") + message;
  };
  if (text.Stop)
    refuse(text.Stop->Message);
  if (notPlaced > 0) {
    refuse(std::to_string(notPlaced) +
           (notPlaced == 1 ? " connection point" : " connection points") +
           " not placed: the list holds at most " + std::to_string(kMaxConnections) + ".");
  }
  // Also after a stop: the points placed before it stay and are shown.
  host_.RepaintChart();
  Edit3Change();
  return refusal.empty() ? Outcome::Done() : Outcome::Refused(refusal);
}

}  // namespace trimscribe
