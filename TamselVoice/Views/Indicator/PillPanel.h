#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include "Platform/WindowServer/Screens.h"
#include "Platform/WindowServer/WindowList.h"
#include "TamselVoice/State/Indicator/IndicatorWindow.h"

class QPropertyAnimation;

namespace platform {
class X11CurrentDesktopWatcher;
}

namespace tamsel::app {

class PillContent;

// The indicator's window on X11: frameless, always on top, never taking focus, made like a tooltip
// (override-redirect: on every workspace, no taskbar entry, above full-screen windows), typed as a
// notification, translucent; without a compositing manager it takes the shape of what it draws.
// Click-through is the window's transparent-for-input flag. Levels are kept as numbers (both levels are
// on top). Positions are rounded to whole pixels. Main thread only.
class QtIndicatorWindow final : public IndicatorWindow {
public:
    explicit QtIndicatorWindow(platform::Screens& screens);
    ~QtIndicatorWindow() override;

    // The view the window hosts; it becomes the window's child.
    void setContent(PillContent* content);
    PillContent* content() const;
    QWidget* widget() const { return widget_; }

    std::int64_t windowNumber() const override;
    bool isVisible() const override;
    double alpha() const override;
    std::int64_t level() const override { return level_; }
    platform::Rect frame() const override;
    bool occlusionVisible() const override;
    bool onActiveSpace() const override { return true; }
    double backingScale() const override;
    std::optional<platform::ScreenInfo> screen() const override;
    std::optional<ContentView> contentView() const override;
    std::optional<Application> application() const override;

    void setAlpha(double alpha) override;
    void animateAlpha(double target, double seconds, bool easeOut, std::function<void()> completion) override;
    void setLevel(std::int64_t level) override { level_ = level; }
    bool hasShadow() const override { return shadow_; }
    void setHasShadow(bool shadow) override { shadow_ = shadow; }
    void invalidateShadow() override {}
    bool ignoresMouseEvents() const override { return ignoresMouse_; }
    void setIgnoresMouseEvents(bool ignores) override;
    void setFrame(const platform::Rect& frame) override;
    void setFrameOrigin(platform::Point origin) override;
    void setContentSize(Size size) override;
    std::optional<Size> fittingSize() override;
    void orderFrontRegardless() override;
    void orderOut() override;
    void close() override;
    void takeContent(IndicatorWindow& other) override;

    // 0 regular, 1 accessory; the app shell's flag.
    static void setActivationPolicy(std::int64_t policy);

private:
    void applyShape();
    void endFade(bool callCompletion);

    platform::Screens& screens_;
    QWidget* widget_;
    // A PillContent; kept as a widget so that this header needs only its name.
    QPointer<QWidget> content_;
    std::int64_t level_ = 0;
    bool shadow_ = false;
    bool ignoresMouse_ = true;
    // Asked of the server each time the window comes up, not at every new frame.
    bool composited_ = false;
    QPointer<QPropertyAnimation> fade_;
    std::function<void()> fadeCompletion_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The desktop around the indicator on X11 with Qt: its windows, pointer monitors (Qt's mouse moves for
// this app, the pointer's position followed for others), Qt's screen signals, the root's current
// workspace, the displays, the window list and the frontmost application.
class QtIndicatorDesktop final : public IndicatorDesktop {
public:
    QtIndicatorDesktop();
    ~QtIndicatorDesktop() override;

    std::unique_ptr<IndicatorWindow> makeWindow() override;
    Token addLocalPointerMonitor(std::function<void()> handler) override;
    Token addGlobalPointerMonitor(std::function<void()> handler) override;
    void removePointerMonitor(Token token) override;
    Token observeScreenParameters(std::function<void()> handler) override;
    Token observeActiveSpace(std::function<void()> handler) override;
    void removeObserver(Token token) override;

    platform::Screens& screens() override { return *screens_; }
    platform::WindowList& windows() override { return *windows_; }
    platform::RunningApplications& applications() override { return *applications_; }
    // The first visible top-level window of this app that has the property `keptClearProperty` set.
    std::optional<platform::Rect> windowKeptClear() override;

    // Set to true on a window that asks the user to click in it.
    static constexpr const char* keptClearProperty = "keptClearOfIndicator";

private:
    struct Subscription {
        std::vector<QMetaObject::Connection> connections;
        std::unique_ptr<QObject> owner;
        std::unique_ptr<platform::X11CurrentDesktopWatcher> watcher;
    };
    Token add(Subscription subscription);

    std::unique_ptr<platform::Screens> screens_;
    std::unique_ptr<platform::WindowList> windows_;
    std::unique_ptr<platform::RunningApplications> applications_;
    std::map<Token, Subscription> subscriptions_;
    Token nextToken_ = 1;
};

} // namespace tamsel::app
