/*
 * Wraps one QMainWindow and keeps its place between launches. The constructor restores the saved
 * geometry or falls back to the default size. After that, moves and resizes restart a timer in
 * Frame, whose timeout calls back into saveFrame(), and closing saves at once. Both paths write
 * the same four integers that savedFrame() checks on the way in, so the two functions must agree
 * on their order.
 */
#include "TamselVoice/Views/Main/MainWindow.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <utility>

#include "TamselVoice/App/AppActivation.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Palette.h"

namespace tamsel::app {

namespace {

// The page colour of the window's appearance, until the pages paint over it.
class MainWindowPage : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::page.resolve(ThemeEnvironment::appearance(this)));
    }
};

} // namespace

class MainWindow::Frame : public QMainWindow {
public:
    explicit Frame(MainWindow& owner) : owner_(owner) {
        // A drag moves the window many times a second; the frame is written once it rests.
        saveTimer_.setSingleShot(true);
        saveTimer_.setInterval(300);
        // Each move or resize restarts the 300 ms countdown, so a two-second drag ends in one
        // write, 300 ms after its last event.
        QObject::connect(&saveTimer_, &QTimer::timeout, this, [this] { owner_.saveFrame(); });
    }

protected:
    void moveEvent(QMoveEvent* event) override {
        QMainWindow::moveEvent(event);
        saveTimer_.start();
    }
    void resizeEvent(QResizeEvent* event) override {
        QMainWindow::resizeEvent(event);
        saveTimer_.start();
    }
    void closeEvent(QCloseEvent* event) override {
        // Saved before the base class lets the window hide: saveFrame() skips a hidden window, so
        // a countdown still running at this point would write nothing later.
        owner_.saveFrame();
        AppActivation::windowDidClose(this);
        QMainWindow::closeEvent(event);
    }

private:
    MainWindow& owner_;
    QTimer saveTimer_;
};

MainWindow::MainWindow(AppState& state, SettingsWindow& settings, WindowActions actions,
                       platform::UserDefaults& defaults)
    : state_(state), settings_(settings), actions_(std::move(actions)), defaults_(defaults),
      window_(std::make_unique<Frame>(*this)) {
    window_->setWindowTitle(QStringLiteral("Tamsel Voice"));
    window_->setMinimumSize(minimumWidth, minimumHeight);
    window_->setCentralWidget(new MainWindowPage(window_.get()));
    const std::optional<QRect> frame = savedFrame(defaults_);
    if (frame) {
        window_->setGeometry(*frame);
    } else {
        window_->resize(defaultWidth, defaultHeight);
    }
}

// Defined here because the header only forward-declares QMainWindow, and unique_ptr needs the
// complete type to delete it.
MainWindow::~MainWindow() = default;

bool MainWindow::isVisible() const {
    return window_->isVisible();
}

void MainWindow::show() {
    AppActivation::setPolicy(AppActivation::Policy::regular);
    window_->show();
    window_->raise();
    window_->activateWindow();
    // Showing a window already marked visible only raises it; the speech refresh runs just on the
    // change from false to true.
    if (!state_.windowVisible.get()) {
        state_.windowVisible.set(true);
        state_.refreshHomeSpeech();
    }
}

void MainWindow::focusNotesSoon() {
    // The notes editor comes with the meeting page; until then there is nothing to focus.
}

void MainWindow::setMenuBar(QMenuBar* menuBar) {
    window_->setMenuBar(menuBar);
}

// Anything but four integers with a positive width and height counts as no saved frame. Sizes
// below the minimum are raised: [100, 50, 800, 600] gives 1100 × 700 at (100, 50).
std::optional<QRect> MainWindow::savedFrame(const platform::UserDefaults& defaults) {
    const std::optional<nlohmann::json> stored = defaults.object(frameKey);
    if (!stored || !stored->is_array() || stored->size() != 4) {
        return std::nullopt;
    }
    for (const nlohmann::json& value : *stored) {
        if (!value.is_number_integer()) {
            return std::nullopt;
        }
    }
    const int width = (*stored)[2].get<int>();
    const int height = (*stored)[3].get<int>();
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    return QRect((*stored)[0].get<int>(), (*stored)[1].get<int>(), std::max(width, minimumWidth),
                 std::max(height, minimumHeight));
}

void MainWindow::saveFrame() {
    if (!window_ || !window_->isVisible()) {
        return;
    }
    const QRect frame = window_->geometry();
    try {
        defaults_.set(frameKey, nlohmann::json::array({frame.x(), frame.y(), frame.width(), frame.height()}));
    } catch (const std::exception&) {
        // An unwritable settings file only costs the window its place at the next launch.
    }
}

} // namespace tamsel::app
