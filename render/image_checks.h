// The checks on a chart image file that the loader makes before it lets a
// decoder at it (render/image_loader.h), each about one way a file can get
// past a decoder or overwhelm it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <string>

namespace trimscribe {

// Whether the file's data ends before its format says it does. Some decoders
// (BMP, GIF) fill what is missing without a word, and a BMP header may claim
// far more pixels than the file holds: those are caught here, before any
// memory is set aside for the pixels. `format` is the reader's name for it.
bool ImageDataEndsEarly(const QString& name, const QByteArray& format);

// An SVG is text the toolkit parses whole and draws element by element: its
// size bounds the time and memory the drawing takes. A compressed one is
// measured as it expands, and refused as soon as it expands beyond the bound
// (kMaxSvgBytes), and so is one whose <use> elements would draw more than
// that. Throws DigitizeError with the message.
void RequireSmallSvg(const std::string& path, qint64 fileSize);

// The same checks, giving the SVG text they passed (expanded from gzip for
// SVGZ); empty when the file cannot be opened.
QByteArray SmallSvgText(const std::string& path, qint64 fileSize);

}  // namespace trimscribe
