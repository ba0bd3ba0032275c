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

struct TextStyle {
  double Size = 16;  // user units; SVG's initial font size
  QString Family = "DejaVu Sans";
  double Anchor = 0;  // 0 start, 0.5 middle, 1 end
};

struct Level {
  QTransform Transform;
  TextStyle Style;
  bool Hidden = false;  // in <defs>, <symbol>, <clipPath> and the like
};

// "translate(10 20) scale(2) rotate(-90 5 5) matrix(...)", applied left to
// right as the outermost first.
QTransform ParseTransform(const QString& text) {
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
    QTransform t;
    if (name == "translate" && !v.empty())
      t.translate(v[0], v.size() > 1 ? v[1] : 0);
    else if (name == "scale" && !v.empty())
      t.scale(v[0], v.size() > 1 ? v[1] : v[0]);
    else if (name == "rotate" && !v.empty()) {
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

double Number(const QString& text) {
  static const QRegularExpression number(R"([-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)");
  const auto match = number.match(text);
  return match.hasMatch() ? match.captured(0).toDouble() : 0;
}

void ApplyProperty(TextStyle& style, const QString& name, const QString& value) {
  const QString v = value.trimmed();
  if (name == "font-size") {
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
    const auto match = shorthand.match(v);
    if (match.hasMatch()) {
      const double size = match.captured(1).toDouble();
      style.Size = match.captured(2) == "pt" ? size * 4 / 3 : size;
      style.Family = match.captured(3).section(',', 0, 0).remove('\'').remove('"').trimmed();
    }
  }
}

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

std::vector<VectorText> ReadSvgTexts(const QByteArray& markup) {
  std::vector<VectorText> texts;
  QXmlStreamReader reader(markup);
  std::vector<Level> stack{Level{}};
  // The text element being read: its place, style and characters.
  bool inText = false;
  int textDepth = 0;
  QString content;
  double x = 0;
  double y = 0;
  Level textLevel;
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
        content.clear();
        x = Number(attributes.value("x").toString());
        y = Number(attributes.value("y").toString());
        textLevel = level;
      } else if (inText && name == QLatin1String("tspan") && content.isEmpty()) {
        // Style given on the first span (gnuplot's family) counts for the item.
        textLevel.Style = level.Style;
        if (attributes.hasAttribute("x"))
          x = Number(attributes.value("x").toString());
        if (attributes.hasAttribute("y"))
          y = Number(attributes.value("y").toString());
      }
      stack.push_back(level);
    } else if (reader.isCharacters() && inText) {
      content += reader.text();
    } else if (reader.isEndElement()) {
      stack.pop_back();
      if (inText && static_cast<int>(stack.size()) == textDepth) {
        inText = false;
        const QString text = content.simplified();
        if (!text.isEmpty() && texts.size() < 100'000) {
          QFont font(textLevel.Style.Family);
          font.setPixelSize(std::max(1, static_cast<int>(std::lround(textLevel.Style.Size * 16))));
          const QFontMetricsF metrics(font);
          // Measured at 16 times the size, for precision, then scaled back.
          const double width = metrics.horizontalAdvance(text) / 16;
          const double ascent = metrics.ascent() / 16;
          const double descent = metrics.descent() / 16;
          const double left = x - textLevel.Style.Anchor * width;
          const QRectF box =
              textLevel.Transform.mapRect(QRectF(left, y - ascent, width, ascent + descent));
          texts.push_back({text.toStdString(), {box.left(), box.top(), box.right(), box.bottom()}});
        }
      }
      if (stack.empty())
        break;
    }
  }
  return texts;
}

}  // namespace trimscribe
