// The list key catcher in offscreen windows: when it takes focus and what its keys do.
#include "TamselVoice/Views/Design/KeyCatcher.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

// A window that records the keys its catcher hands on.
class CatcherWindow : public QWidget {
public:
    // The layout belongs to the window through its parent, and is what layout() returns when the
    // tests add their fields.
    CatcherWindow() { new QVBoxLayout(this); }
    std::vector<int> passedKeys;

protected:
    // Qt offers a key event to the parent when the focused widget ignores it, so what arrives here
    // is what the catcher did not accept.
    void keyPressEvent(QKeyEvent* event) override {
        // Modifier presses are handed on too; the test looks at the keys they modify.
        if (event->key() != Qt::Key_Control && event->key() != Qt::Key_Alt && event->key() != Qt::Key_Shift) {
            passedKeys.push_back(event->key());
        }
    }
};

class KeyCatcherTest : public ::testing::Test {
protected:
    KeyCatcherTest() { testing::ensureOffscreenApplication(); }

    // Focus is read through QApplication::focusWidget, which reports on the active window, so a
    // shown window is not enough. The return type is void because ASSERT macros require it.
    void showActive(QWidget& window) {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Lets the posted mount claim run.
    void settle() {
        // The first round can post new events while it runs; the second delivers those.
        QApplication::processEvents();
        QApplication::processEvents();
    }
};

TEST_F(KeyCatcherTest, TakesFocusFromAnEmptySearchFieldButNotFromTyping) {
    struct Focused {
        const char* what;
        bool editor;
        const char* text;
        bool taken;
    };
    // An empty notes editor keeps its focus although an empty search field gives it up, so the
    // kind of field counts as well as its text.
    for (const Focused& focused :
         {Focused{"empty search field", false, "", true}, Focused{"typed search field", false, "meet", false},
          Focused{"notes editor", true, "", false}}) {
        CatcherWindow window;
        QWidget* field = focused.editor ? static_cast<QWidget*>(new QTextEdit(&window))
                                        : static_cast<QWidget*>(new QLineEdit(focused.text, &window));
        window.layout()->addWidget(field);
        showActive(window);
        field->setFocus();
        settle();
        auto* catcher = new KeyCatcher({}, &window);
        catcher->show();
        // Showing the catcher only posts the claim. It runs in settle, and is used up there even
        // when the focus stays with the field.
        EXPECT_TRUE(catcher->mountClaimPending());
        settle();
        EXPECT_EQ(QApplication::focusWidget() == catcher, focused.taken) << focused.what;
        EXPECT_FALSE(catcher->mountClaimPending()) << focused.what;
    }
}

TEST_F(KeyCatcherTest, AWindowActivatedLaterGetsTheClaimOnce) {
    CatcherWindow window;
    auto* field = new QLineEdit(&window);
    window.layout()->addWidget(field);
    showActive(window);
    CatcherWindow other;
    // With the other window active the claim cannot be met, so it stays pending through settle
    // instead of being dropped.
    showActive(other);
    auto* catcher = new KeyCatcher({}, &window);
    catcher->show();
    settle();
    EXPECT_TRUE(catcher->mountClaimPending());
    EXPECT_NE(QApplication::focusWidget(), catcher);

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    settle();
    EXPECT_FALSE(catcher->mountClaimPending());
    EXPECT_EQ(QApplication::focusWidget(), catcher);

    // Focus moved to the field stays there when the window comes back.
    field->setFocus();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    settle();
    EXPECT_EQ(QApplication::focusWidget(), field);
}

TEST_F(KeyCatcherTest, KeysReachTheirHandlersOrTheParent) {
    std::vector<std::string> calls;
    // The copy handler captures this by reference, so changing it later changes the answer without
    // setting the handlers again.
    bool copyHandled = false;
    KeyCatcher::Handlers handlers;
    handlers.move = [&](KeyCatcher::Direction direction) {
        calls.push_back(direction == KeyCatcher::Direction::up ? "up" : "down");
    };
    handlers.open = [&] { calls.push_back("open"); };
    handlers.remove = [&] { calls.push_back("delete"); };
    handlers.copy = [&] {
        calls.push_back("copy");
        return copyHandled;
    };
    CatcherWindow window;
    auto* catcher = new KeyCatcher(handlers, &window);
    catcher->show();
    showActive(window);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), catcher);

    // Six keys lead to four actions: Return and Enter both open, Backspace and Delete both remove.
    // None of them may reach the window as well.
    for (Qt::Key key :
         {Qt::Key_Up, Qt::Key_Down, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Backspace, Qt::Key_Delete}) {
        QTest::keyClick(catcher, key);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"up", "down", "open", "open", "delete", "delete"}));
    EXPECT_TRUE(window.passedKeys.empty());

    // Copy refused goes on; Escape without a handler stops here; the left arrow goes up.
    calls.clear();
    QTest::keyClick(catcher, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(catcher, Qt::Key_Escape);
    QTest::keyClick(catcher, Qt::Key_Left);
    QTest::keyClick(catcher, Qt::Key_C);
    EXPECT_EQ(calls, (std::vector<std::string>{"copy"}));
    // The first C is the refused copy and the second is the plain key, which never calls copy
    // because Ctrl is not held. Escape is missing since the catcher keeps it.
    EXPECT_EQ(window.passedKeys, (std::vector<int>{Qt::Key_C, Qt::Key_Left, Qt::Key_C}));
    copyHandled = true;
    window.passedKeys.clear();
    // The handler now returns true, so the same key ends at the catcher.
    QTest::keyClick(catcher, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(window.passedKeys.empty());
}

TEST_F(KeyCatcherTest, ADisabledCatcherRefusesFocusAndIgnoresKeys) {
    int opens = 0;
    KeyCatcher::Handlers handlers;
    handlers.open = [&] { ++opens; };
    CatcherWindow window;
    auto* catcher = new KeyCatcher(handlers, &window);
    catcher->show();
    showActive(window);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), catcher);

    // The catcher already has the focus here, so this covers being switched off while in use.
    handlers.isEnabled = false;
    catcher->setHandlers(handlers);
    EXPECT_EQ(catcher->focusPolicy(), Qt::NoFocus);
    // QTest sends the key straight to the given widget, so the check does not depend on where the
    // focus is.
    QTest::keyClick(catcher, Qt::Key_Return);
    QTest::keyClick(catcher, Qt::Key_Left);
    EXPECT_EQ(opens, 0);
    // Even the left arrow, which an enabled catcher hands on, stays away from the window.
    EXPECT_TRUE(window.passedKeys.empty());

    // A catcher that is disabled from the start must not take the focus when its window becomes
    // active.
    CatcherWindow later;
    auto* refused = new KeyCatcher(handlers, &later);
    refused->show();
    showActive(later);
    settle();
    EXPECT_NE(QApplication::focusWidget(), refused);
}

} // namespace
} // namespace tamsel::app
