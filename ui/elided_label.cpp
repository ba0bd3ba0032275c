#include "ui/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace trimscribe {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
  // However long the text, the label takes the width its layout gives it.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString ElidedLabel::shownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(),
                        isEnabled(), shownText(), foregroundRole());
}

}  // namespace trimscribe
