// SVG text placement: the element stack's transforms and inherited font
// size, family and anchor, as the renderer would apply them.
#include "render/svg_text.h"

#include <QFont>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTransform>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace trimscribe {

namespace {

// Passed on by copying: an element starts from its parent's style and overwrites just what it
// names, so anything it leaves out is inherited.
struct TextStyle {
  double Size = 16;  // user units; SVG's initial font size
  QString Family = "DejaVu Sans";
  double Anchor = 0;  // 0 start, 0.5 middle, 1 end
};

// The state an open element hands to its children. A start tag copies the top of the stack and
// changes the copy, so popping it at the end tag brings back the parent's state. Hidden is set but
// never cleared, so it holds for the whole subtree.
struct Level {
  QTransform Transform;
  TextStyle Style;
  bool Hidden = false;  // in <defs>, <symbol>, <clipPath> and the like
};

// "translate(10 20) scale(2) rotate(-90 5 5) matrix(...)", applied left to
// right as the outermost first.
QTransform ParseTransform(const QString& text) {
  // Qt multiplies row vectors, so the left factor of a product acts first. "translate(10 20)
  // scale(2)" ends as scale * translate and takes (1, 1) to (2, 2) and then to (12, 22).
  QTransform result;
  static const QRegularExpression item(R"((\w+)\s*\(([^)]*)\))");
  static const QRegularExpression separator(R"([\s,]+)");
  auto it = item.globalMatch(text);
  while (it.hasNext()) {
    const auto match = it.next();
    const QString name = match.captured(1);
    std::vector<double> v;
    for (const QString& part : match.captured(2).split(separator, Qt::SkipEmptyParts))
      v.push_back(part.toDouble());
    // Stays the identity when the item has too few values, so such an item changes nothing.
    QTransform t;
    if (name == "translate" && !v.empty())
      t.translate(v[0], v.size() > 1 ? v[1] : 0);
    else if (name == "scale" && !v.empty())
      t.scale(v[0], v.size() > 1 ? v[1] : v[0]);
    else if (name == "rotate" && !v.empty()) {
      // Calls on a QTransform act on a point in reverse order: the centre moves to the origin, the
      // turn happens there, and the centre moves back. "rotate(90 5 5)" takes (10, 5) to (5, 0),
      // (0, 5) and at last (5, 10).
      if (v.size() >= 3) {
        t.translate(v[1], v[2]);
        t.rotate(v[0]);
        t.translate(-v[1], -v[2]);
      } else {
        t.rotate(v[0]);
      }
    } else if (name == "matrix" && v.size() == 6) {
      t = QTransform(v[0], v[1], v[2], v[3], v[4], v[5]);
    }
    // A later item applies first to the element's own coordinates.
    result = t * result;
  }
  return result;
}

// The first number found in the text, whatever follows it: "12px" gives 12, and a list "10 20 30"
// gives 10. Text without a number, such as a missing x or y, gives 0.
double Number(const QString& text) {
  static const QRegularExpression number(R"([-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)");
  const auto match = number.match(text);
  return match.hasMatch() ? match.captured(0).toDouble() : 0;
}

void ApplyProperty(TextStyle& style, const QString& name, const QString& value) {
  const QString v = value.trimmed();
  if (name == "font-size") {
    // A size of zero, or one that cannot be read, keeps the inherited size. Points become user
    // units at 4/3, so "12pt" is 16.
    if (const double size = Number(v); size > 0)
      style.Size = v.endsWith("pt") ? size * 4 / 3 : size;
  } else if (name == "font-family") {
    style.Family = v.section(',', 0, 0).remove('\'').remove('"').trimmed();
  } else if (name == "text-anchor") {
    style.Anchor = v == "middle" ? 0.5 : v == "end" ? 1 : 0;
  } else if (name == "font") {
    // "10px 'DejaVu Sans'": the size is the item with a unit, the family
    // what follows it.
    static const QRegularExpression shorthand(R"(([\d.]+)(px|pt)?\s+(.*)$)");
    // The search is not tied to the start of the value, so words before the size are passed over:
    // "bold 12pt Arial, sans" gives size 16 and family Arial.
    const auto match = shorthand.match(v);
    if (match.hasMatch()) {
      const double size = match.captured(1).toDouble();
      style.Size = match.captured(2) == "pt" ? size * 4 / 3 : size;
      style.Family = match.captured(3).section(',', 0, 0).remove('\'').remove('"').trimmed();
    }
  }
}

// The style attribute is read after the presentation attributes, so its declarations win over
// them, as in CSS; among themselves the later one wins.
void ApplyStyle(TextStyle& style, const QXmlStreamAttributes& attributes) {
  for (const char* name : {"font-size", "font-family", "text-anchor"})
    if (attributes.hasAttribute(name))
      ApplyProperty(style, name, attributes.value(name).toString());
  if (attributes.hasAttribute("style")) {
    for (const QString& item : attributes.value("style").toString().split(';')) {
      const int colon = static_cast<int>(item.indexOf(':'));
      if (colon > 0)
        ApplyProperty(style, item.left(colon).trimmed(), item.mid(colon + 1));
    }
  }
}

}  // namespace

namespace {

struct Item {
  double X = 0;
  double Y = 0;
  Level At;
  QString Content;
};

// Turns the gathered characters into one text with its box. The content is emptied even when
// nothing is added, so the item can go on collecting or be flushed again without repeating itself.
// Content of white space alone adds nothing.
void Flush(Item& item, std::vector<VectorText>& texts) {
  const QString text = item.Content.simplified();
  item.Content.clear();
  if (text.isEmpty() || texts.size() >= 100'000)
    return;
  // The pixel size is a whole number, so a size of 12.3 is measured as 197 / 16 = 12.3125. The
  // lower bound of 1 is there because Qt refuses a size of 0.
  QFont font(item.At.Style.Family);
  // Measured at 16 times the size, for precision, then scaled back.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(item.At.Style.Size * 16))));
  const QFontMetricsF metrics(font);
  const double width = metrics.horizontalAdvance(text) / 16;
  const double ascent = metrics.ascent() / 16;
  const double descent = metrics.descent() / 16;
  // X is the anchor point and Y the baseline: a middle-anchored text 40 wide at X = 100 starts at
  // 80.
  const double left = item.X - item.At.Style.Anchor * width;
  // mapRect gives the upright rectangle around the mapped one, so for text turned by 90 degrees
  // width and height change places.
  const QRectF box =
      item.At.Transform.mapRect(QRectF(left, item.Y - ascent, width, ascent + descent));
  texts.push_back({text.toStdString(), {box.left(), box.top(), box.right(), box.bottom()}});
}

}  // namespace

std::vector<VectorText> ReadSvgTexts(const QByteArray& markup) {
  std::vector<VectorText> texts;
  QXmlStreamReader reader(markup);
  std::vector<Level> stack{Level{}};
  // The text element being read. A span placed by its own x or y is an item
  // of its own (an exponent raised beside its base); one without continues
  // the item it is in.
  bool inText = false;
  // The stack's size before the text element's own level is pushed. The pop at its end tag brings
  // the size back to this value, which is how that end tag is recognised.
  int textDepth = 0;
  std::vector<bool> placedSpans;
  Item item;
  Item outer;
  constexpr std::size_t kMaxDepth = 512;
  while (!reader.atEnd() && stack.size() < kMaxDepth) {
    reader.readNext();
    if (reader.isStartElement()) {
      Level level = stack.back();
      const QXmlStreamAttributes attributes = reader.attributes();
      const auto name = reader.name();
      if (name == QLatin1String("defs") || name == QLatin1String("symbol") ||
          name == QLatin1String("clipPath") || name == QLatin1String("mask") ||
          name == QLatin1String("pattern") || name == QLatin1String("marker"))
        level.Hidden = true;
      // Moves the view box's corner to the origin: with "10 20 300 200" the point (10, 20) maps to
      // (0, 0). Its width and height are not used, so the units stay those of the view box.
      if (name == QLatin1String("svg") && stack.size() == 1 && attributes.hasAttribute("viewBox")) {
        const QStringList box = attributes.value("viewBox").toString().split(
            QRegularExpression(R"([\s,]+)"), Qt::SkipEmptyParts);
        if (box.size() == 4)
          level.Transform = QTransform::fromTranslate(-box[0].toDouble(), -box[1].toDouble());
      }
      if (attributes.hasAttribute("transform"))
        level.Transform =
            ParseTransform(attributes.value("transform").toString()) * level.Transform;
      ApplyStyle(level.Style, attributes);
      if (name == QLatin1String("text") && !inText && !level.Hidden) {
        inText = true;
        textDepth = static_cast<int>(stack.size());
        item = Item{Number(attributes.value("x").toString()),
                    Number(attributes.value("y").toString()),
                    level,
                    {}};
      } else if (inText && name == QLatin1String("tspan")) {
        const bool placed = attributes.hasAttribute("x") || attributes.hasAttribute("y");
        // Unplaced spans are recorded too, so that an end tag finds the entry of its own span on
        // top.
        placedSpans.push_back(placed);
        if (placed) {
          // Flushed before the copy is taken, so `outer` keeps the position and style but no
          // characters that would be added a second time when it is restored.
          Flush(item, texts);
          outer = item;
          item =
              Item{attributes.hasAttribute("x") ? Number(attributes.value("x").toString()) : item.X,
                   attributes.hasAttribute("y") ? Number(attributes.value("y").toString()) : item.Y,
                   level,
                   {}};
        } else if (item.Content.isEmpty()) {
          // Style given on the first span (gnuplot's family) counts for the item.
          item.At.Style = level.Style;
        }
      }
      stack.push_back(level);
    } else if (reader.isCharacters() && inText) {
      item.Content += reader.text();
    } else if (reader.isEndElement()) {
      const bool span = inText && reader.name() == QLatin1String("tspan");
      stack.pop_back();
      if (span && !placedSpans.empty()) {
        if (placedSpans.back()) {
          Flush(item, texts);
          item = outer;
        }
        placedSpans.pop_back();
      }
      if (inText && static_cast<int>(stack.size()) == textDepth) {
        inText = false;
        placedSpans.clear();
        Flush(item, texts);
      }
      if (stack.empty())
        break;
    }
  }
  return texts;
}

}  // namespace trimscribe
