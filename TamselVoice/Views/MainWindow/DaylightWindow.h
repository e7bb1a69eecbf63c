#pragma once

#include <functional>

#include <QMainWindow>

namespace tamsel::app {

// The main window's top-level widget. Closing only hides it; it tells its owner before it goes, and
// after every move and resize.
class DaylightWindow : public QMainWindow {
public:
    explicit DaylightWindow(QWidget* parent = nullptr) : QMainWindow(parent) {}

    void setWillClose(std::function<void()> willClose) { willClose_ = std::move(willClose); }
    void setFrameChanged(std::function<void()> frameChanged) { frameChanged_ = std::move(frameChanged); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<void()> willClose_;
    std::function<void()> frameChanged_;
};

} // namespace tamsel::app
