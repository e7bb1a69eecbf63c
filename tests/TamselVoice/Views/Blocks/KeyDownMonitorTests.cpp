// The application's key-down monitor under the offscreen platform: presses sent to a window, as the
// window system delivers them.
#include <vector>

#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "Platform/Desktop/KeyDownMonitor.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app {
namespace {

using platform::KeyDownMonitor;

// A focusable widget that keeps the keys it is given.
class KeyRecorder : public QWidget {
public:
    KeyRecorder() { setFocusPolicy(Qt::StrongFocus); }
    std::vector<int> keys;

protected:
    // The base class is not called and the event stays accepted, so the key does not travel on to
    // the parent window.
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

// Holds a shown window with one focused recorder and keeps every token handed out, so that
// handlers added by a test do not outlive it in the shared monitor.
class KeyDownMonitorTest : public ::testing::Test {
protected:
    KeyDownMonitorTest() {
        window_.resize(200, 100);
        auto* layout = new QVBoxLayout(&window_);
        // The layout makes the window the recorder's parent, so the window deletes it.
        layout->addWidget(recorder_);
        // Showing the window creates the native handle that press() sends its keys to.
        window_.show();
        recorder_->setFocus();
    }
    // The handlers capture local variables of a test, so leaving one registered would let a later
    // test's key press reach dead references. Tokens a test has already removed are removed again
    // here, which relies on remove() accepting unknown ones.
    ~KeyDownMonitorTest() override {
        for (KeyDownMonitor::Token token : tokens_) {
            KeyDownMonitor::shared().remove(token);
        }
    }
    KeyDownMonitor::Token add(KeyDownMonitor::Handler handler) {
        tokens_.push_back(KeyDownMonitor::shared().add(std::move(handler)));
        return tokens_.back();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The key goes to the QWindow and not to the recorder itself. It then takes the route of a
        // real press, past the monitor and on to the focused widget.
        QTest::keyClick(window_.windowHandle(), key, modifiers);
    }

    // Made before the widgets below.
    struct OffscreenApplication {
        // Members are built in the order they are declared, so this one has to stay above window_
        // and recorder_, which need the application.
        OffscreenApplication() { testing::ensureOffscreenApplication(); }
    } application_;
    QWidget window_;
    KeyRecorder* recorder_ = new KeyRecorder();
    std::vector<KeyDownMonitor::Token> tokens_;
};

TEST_F(KeyDownMonitorTest, TheNewestHandlerConsumesBeforeTheOlderOneAndTheFocusedWidget) {
    std::vector<KeyDownMonitor::KeyDown> older;
    std::vector<KeyDownMonitor::KeyDown> newer;
    // QTest presses the modifier key before the key itself; only the keys count here.
    add([&older](const KeyDownMonitor::KeyDown& key) {
        if (key.key == Qt::Key_Shift) {
            return KeyDownMonitor::Disposition::pass;
        }
        older.push_back(key);
        return KeyDownMonitor::Disposition::pass;
    });
    KeyDownMonitor::Token newest = add([&newer](const KeyDownMonitor::KeyDown& key) {
        if (key.key == Qt::Key_Shift) {
            return KeyDownMonitor::Disposition::pass;
        }
        newer.push_back(key);
        return key.key == Qt::Key_Escape ? KeyDownMonitor::Disposition::consume
                                         : KeyDownMonitor::Disposition::pass;
    });

    // Two presses arrive, first Shift and then Escape. Both handlers pass Shift, so the recorder
    // gets it; the newer handler consumes Escape, so neither the older handler nor the recorder
    // sees it.
    press(Qt::Key_Escape, Qt::ShiftModifier);
    ASSERT_EQ(newer.size(), 1u);
    EXPECT_EQ(newer[0].key, Qt::Key_Escape);
    EXPECT_EQ(newer[0].modifiers, Qt::ShiftModifier);
    EXPECT_EQ(newer[0].window, window_.windowHandle());
    EXPECT_TRUE(older.empty());
    EXPECT_EQ(recorder_->keys, std::vector<int>{Qt::Key_Shift});
    recorder_->keys.clear();

    // A press passed on reaches each handler once, then the widget.
    press(Qt::Key_A);
    // The newer handler goes from one key to two, and the older one gets its first.
    EXPECT_EQ(newer.size(), 2u);
    EXPECT_EQ(older.size(), 1u);
    EXPECT_EQ(recorder_->keys, std::vector<int>{Qt::Key_A});

    // With the consuming handler gone, the same Escape reaches the older handler and the widget.
    KeyDownMonitor::shared().remove(newest);
    press(Qt::Key_Escape);
    EXPECT_EQ(newer.size(), 2u);
    ASSERT_EQ(older.size(), 2u);
    EXPECT_EQ(older[1].key, Qt::Key_Escape);
    EXPECT_EQ(recorder_->keys, (std::vector<int>{Qt::Key_A, Qt::Key_Escape}));
}

TEST_F(KeyDownMonitorTest, AHandlerMayRemoveItselfAndAnotherWhileHandling) {
    int olderRuns = 0;
    int selfRuns = 0;
    KeyDownMonitor::Token older = add([&olderRuns](const KeyDownMonitor::KeyDown&) {
        ++olderRuns;
        return KeyDownMonitor::Disposition::pass;
    });
    // The token is known only after add() returns, so the variable exists first and is captured by
    // reference. The older token is already known and is copied.
    KeyDownMonitor::Token self = 0;
    self = add([&, older](const KeyDownMonitor::KeyDown&) {
        ++selfRuns;
        KeyDownMonitor::shared().remove(self);
        KeyDownMonitor::shared().remove(older);
        return KeyDownMonitor::Disposition::pass;
    });
    press(Qt::Key_Escape);
    press(Qt::Key_Escape);
    EXPECT_EQ(selfRuns, 1);
    // The older handler is still waiting its turn when the newer one removes it during the first
    // press. It must be skipped in that same press, so its count stays at zero, while the widget
    // still gets both keys.
    EXPECT_EQ(olderRuns, 0);
    EXPECT_EQ(recorder_->keys, (std::vector<int>{Qt::Key_Escape, Qt::Key_Escape}));
    // Removing a token that is not registered must do nothing.
    KeyDownMonitor::shared().remove(12345);
}

} // namespace
} // namespace tamsel::app
