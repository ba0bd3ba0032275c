/*
 * Forwards the clicks of two child tool buttons as the widget's own signals and splits its area
 * between them on resize.
 */
#include "ui/spin_button.h"

#include <QToolButton>

namespace trimscribe {

namespace {

QToolButton* MakeArrow(QWidget* parent, Qt::ArrowType arrow, const char* name) {
  auto* button = new QToolButton(parent);  // owned by the Qt parent
  button->setObjectName(name);
  button->setArrowType(arrow);
  button->setAutoRepeat(true);
  button->setAutoRepeatDelay(400);
  button->setAutoRepeatInterval(100);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

SpinButton::SpinButton(QWidget* parent)
    : QWidget(parent),
      up_(MakeArrow(this, Qt::UpArrow, "Up")),
      down_(MakeArrow(this, Qt::DownArrow, "Down")) {
  setFocusPolicy(Qt::NoFocus);
  // Auto-repeat emits clicked at each repeat, so a held arrow keeps emitting upClick or downClick.
  connect(up_, &QToolButton::clicked, this, &SpinButton::upClick);
  connect(down_, &QToolButton::clicked, this, &SpinButton::downClick);
}

void SpinButton::resizeEvent(QResizeEvent*) {
  const int half = height() / 2;
  up_->setGeometry(0, 0, width(), half);
  // The lower button takes the odd pixel: height 17 gives 8 above and 9 below, with no gap.
  down_->setGeometry(0, half, width(), height() - half);
}

}  // namespace trimscribe
