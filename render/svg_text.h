// The text items of an SVG document with their boxes, read from its markup:
// the SVG renderer draws text as outlines, so the strings are taken from the
// <text> elements themselves and placed through their transforms, in the
// units of the document's view box (its origin at the page's top left).
#pragma once

#include <QByteArray>
#include <vector>

#include "digitize/vector_page.h"

namespace trimscribe {

// `markup` is the SVG text, already expanded from SVGZ. Needs the
// application object (for the font metrics).
std::vector<VectorText> ReadSvgTexts(const QByteArray& markup);

}  // namespace trimscribe
