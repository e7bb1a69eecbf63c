#include "TamselVoice/App/FirstFrameTask.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace tamsel::app {
namespace {

// Watches the window's paints; deletes itself once it has run the task.
class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QWidget* window, std::function<void()> task, std::chrono::milliseconds patience)
        : window_(window), task_(std::move(task)) {
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, [this] { run(); });
        QTimer::singleShot(patience, this, [this] { run(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Paint) {
            // The filter sees the paint before the window draws it: the task waits for the loop's next turn.
            window_->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this, [this] { run(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void run() {
        if (!task_) {
            return;
        }
        if (window_) {
            window_->removeEventFilter(this);
        }
        std::function<void()> task = std::exchange(task_, nullptr);
        deleteLater();
        task();
    }

    QPointer<QWidget> window_;
    std::function<void()> task_;
};

} // namespace

void FirstFrameTask::start(QWidget* window, std::function<void()> task, std::chrono::milliseconds patience) {
    if (window == nullptr) {
        task();
        return;
    }
    new FirstFrameWatch(window, std::move(task), patience);
}

} // namespace tamsel::app
