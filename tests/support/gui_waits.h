// Waiting in GUI tests for what is awaited, never for a fixed time: a test
// that sleeps is slow on a quiet machine and still flaky on a busy one.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <utility>
#include <vector>

namespace trimscribe::testing {

// Delivers every event already posted (layout requests, updates, deferred
// deletes) and what they post in turn, without waiting for anything new.
inline void Settle() {
  for (int round = 0; round < 10; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

// Which widgets have been painted since it was made or last cleared, seen
// through an event filter on the whole application.
class PaintLog : public QObject {
 public:
  PaintLog() { QCoreApplication::instance()->installEventFilter(this); }
  ~PaintLog() override { QCoreApplication::instance()->removeEventFilter(this); }
  PaintLog(const PaintLog&) = delete;
  PaintLog& operator=(const PaintLog&) = delete;

  void Clear() { painted_.clear(); }
  // Whether the widget or one inside it has been painted.
  bool Painted(const QWidget* widget) const {
    for (const QPointer<QWidget>& painted : painted_) {
      if (painted && (painted == widget || widget->isAncestorOf(painted)))
        return true;
    }
    return false;
  }
  // Waits until the widget has been painted and the paint flushed to the
  // screen; false after `milliseconds`.
  bool WaitForPaint(const QWidget* widget, int milliseconds = 10000) {
    const bool painted = QTest::qWaitFor([&] { return Painted(widget); }, milliseconds);
    Settle();
    return painted;
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      if (auto* widget = qobject_cast<QWidget*>(object))
        painted_.emplace_back(widget);
    }
    return false;
  }

 private:
  std::vector<QPointer<QWidget>> painted_;
};

// Whether the widget is on screen: shown, with its window exposed.
inline bool IsUp(const QWidget* widget) {
  return widget != nullptr && widget->isVisible() && widget->windowHandle() != nullptr &&
         widget->windowHandle()->isExposed();
}

// Calls `then` from the event loop as soon as `ready` holds, looking every
// 10 ms; after `milliseconds` it calls `then` anyway, so a test that waits for
// something that never comes fails on its own checks instead of hanging.
inline void WhenReady(std::function<bool()> ready, std::function<void()> then,
                      int milliseconds = 10000) {
  QTimer::singleShot(10, [ready = std::move(ready), then = std::move(then), milliseconds] {
    if (ready() || milliseconds <= 10)
      then();
    else
      WhenReady(ready, then, milliseconds - 10);
  });
}

}  // namespace trimscribe::testing
