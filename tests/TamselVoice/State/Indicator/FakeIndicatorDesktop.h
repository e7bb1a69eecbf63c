/*
 * Stands in for the desktop in tests of the code that drives the indicator window, with no real
 * window behind it. The desktop makes windows that store what is set on them and keeps a raw
 * pointer to each, so that a test can inspect it. Handlers are kept in maps by token and run when
 * a test calls fire or movePointer, and fades end when it calls finishFades, so the test decides
 * the order of events. A window reports its own destruction to the desktop, which must therefore
 * outlive the windows it made.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Testing/FakeDeliveryServices.h"
#include "Platform/Testing/FakeScreens.h"
#include "Platform/Testing/FakeWindowList.h"
#include "TamselVoice/State/Indicator/IndicatorWindow.h"

namespace tamsel::app::testing {

// A window that records what the controller did to it. Fades wait until the test finishes them.
struct FakeIndicatorWindow final : IndicatorWindow {
    // A requested fade that has not ended. Its target reaches alphaValue in finishFades, so until
    // then alpha() still gives the earlier value; the requested duration is dropped.
    struct Fade {
        double target = 0;
        bool easeOut = false;
        std::function<void()> completion;
    };

    std::int64_t number = 0;
    bool orderedIn = false;
    bool closed = false;
    double alphaValue = 1;
    std::int64_t levelValue = 0;
    bool shadow = false;
    int shadowInvalidations = 0;
    bool ignoresMouse = true;
    int mouseFlagWrites = 0;
    platform::Rect frameValue{0, 0, 320, 36};
    bool activeSpace = true;
    // Which content the window holds (0: none); the fitting size of that content.
    int content = 1;
    std::optional<Size> fitting = Size{200, 30};
    std::vector<Fade> fades;
    // Told when the controller lets the window go.
    std::function<void(const FakeIndicatorWindow&)> onDestroy;

    ~FakeIndicatorWindow() override {
        if (onDestroy) {
            onDestroy(*this);
        }
    }

    std::int64_t windowNumber() const override { return number; }
    bool isVisible() const override { return orderedIn; }
    double alpha() const override { return alphaValue; }
    std::int64_t level() const override { return levelValue; }
    platform::Rect frame() const override { return frameValue; }
    bool occlusionVisible() const override { return orderedIn; }
    bool onActiveSpace() const override { return activeSpace; }
    double backingScale() const override { return 1; }
    std::optional<platform::ScreenInfo> screen() const override { return std::nullopt; }
    std::optional<ContentView> contentView() const override { return std::nullopt; }
    std::optional<Application> application() const override { return Application{false, false, 1}; }

    void setAlpha(double alpha) override { alphaValue = alpha; }
    void animateAlpha(double target, double, bool easeOut, std::function<void()> completion) override {
        fades.push_back({target, easeOut, std::move(completion)});
    }
    void setLevel(std::int64_t level) override { levelValue = level; }
    bool hasShadow() const override { return shadow; }
    void setHasShadow(bool value) override { shadow = value; }
    void invalidateShadow() override { ++shadowInvalidations; }
    bool ignoresMouseEvents() const override { return ignoresMouse; }
    // Counts writes of an unchanged value too, so a test can tell a redundant write from none.
    void setIgnoresMouseEvents(bool ignores) override {
        ignoresMouse = ignores;
        ++mouseFlagWrites;
    }
    void setFrame(const platform::Rect& frame) override { frameValue = frame; }
    void setFrameOrigin(platform::Point origin) override {
        frameValue.x = origin.x;
        frameValue.y = origin.y;
    }
    void setContentSize(Size size) override {
        frameValue.width = size.width;
        frameValue.height = size.height;
    }
    std::optional<Size> fittingSize() override { return content != 0 ? fitting : std::nullopt; }
    void orderFrontRegardless() override { orderedIn = true; }
    void orderOut() override { orderedIn = false; }
    // Leaves orderedIn alone, so a release record shows whether the window was also ordered out.
    void close() override { closed = true; }
    // The other window must be a FakeIndicatorWindow, since the cast is unchecked. Afterwards the
    // other holds content 0, so its fittingSize gives nothing although its fitting field keeps the
    // old size.
    void takeContent(IndicatorWindow& other) override {
        auto& fake = static_cast<FakeIndicatorWindow&>(other);
        content = fake.content;
        fitting = fake.fitting;
        fake.content = 0;
    }

    // Ends the running fades: each fade's alpha is reached and its completion called.
    void finishFades() {
        // The list is emptied before a completion runs, because a completion may start another
        // fade. That fade goes into the fresh list and waits for the next finishFades, and the
        // loop's iterators stay valid.
        std::vector<Fade> ended = std::move(fades);
        fades.clear();
        for (Fade& fade : ended) {
            alphaValue = fade.target;
            fade.completion();
        }
    }
};

// The desktop around the window: fake screens, window list and applications, monitors and notification
// handlers the test calls.
class FakeIndicatorDesktop final : public IndicatorDesktop {
public:
    std::unique_ptr<IndicatorWindow> makeWindow() override {
        auto window = std::make_unique<FakeIndicatorWindow>();
        // Numbers follow the order of making: the first window is 100, the second 101.
        window->number = 100 + std::int64_t(made.size());
        window->activeSpace = newWindowsOnActiveSpace;
        // The index is captured before the push below, so it is this window's own position. On
        // destruction the slot is set to null rather than erased, which keeps the other windows'
        // indexes right.
        window->onDestroy = [this, index = made.size()](const FakeIndicatorWindow& gone) {
            released.push_back({gone.number, gone.closed, gone.orderedIn, gone.content});
            made[index] = nullptr;
        };
        made.push_back(window.get());
        return window;
    }
    // Local and global monitors share one map, so movePointer calls both kinds. The count of
    // additions does not fall on removal.
    Token addLocalPointerMonitor(std::function<void()> handler) override {
        ++pointerMonitorsAdded;
        return add(pointerMonitors, handler);
    }
    Token addGlobalPointerMonitor(std::function<void()> handler) override {
        ++pointerMonitorsAdded;
        return add(pointerMonitors, handler);
    }
    void removePointerMonitor(Token token) override { pointerMonitors.erase(token); }
    Token observeScreenParameters(std::function<void()> handler) override {
        return add(screenObservers, handler);
    }
    Token observeActiveSpace(std::function<void()> handler) override { return add(spaceObservers, handler); }
    // Tokens come from one counter, so a token is in one map at most and the other erase does
    // nothing.
    void removeObserver(Token token) override {
        screenObservers.erase(token);
        spaceObservers.erase(token);
    }
    platform::Screens& screens() override { return fakeScreens; }
    platform::WindowList& windows() override { return fakeWindows; }
    platform::RunningApplications& applications() override { return fakeApplications; }
    std::optional<platform::Rect> windowKeptClear() override { return keptClear; }

    void movePointer(platform::Point location) {
        // The location is set first, so a handler that asks the screens for the mouse sees the new
        // position.
        fakeScreens.setMouseLocation(location);
        fire(pointerMonitors);
    }
    static void fire(const std::map<Token, std::function<void()>>& handlers) {
        // Runs over a copy, so a handler may add or remove handlers without breaking the loop. One
        // removed during the round still gets its call in it, and one added waits for the next.
        // The order is that of the tokens, hence of registration.
        auto copy = handlers;
        for (auto& [token, handler] : copy) {
            handler();
        }
    }

    platform::FakeScreens fakeScreens;
    platform::FakeWindowList fakeWindows;
    platform::FakeRunningApplications fakeApplications;
    std::map<Token, std::function<void()>> pointerMonitors;
    std::map<Token, std::function<void()>> screenObservers;
    std::map<Token, std::function<void()>> spaceObservers;
    struct Released {
        std::int64_t number = 0;
        bool closed = false;
        bool orderedIn = false;
        int content = 0;
    };
    // Every window made, oldest first, owned by the controller (null once released); the released ones.
    std::vector<FakeIndicatorWindow*> made;
    std::vector<Released> released;
    bool newWindowsOnActiveSpace = true;
    std::optional<platform::Rect> keptClear;
    int pointerMonitorsAdded = 0;

private:
    Token add(std::map<Token, std::function<void()>>& handlers, std::function<void()> handler) {
        Token token = nextToken_++;
        handlers.emplace(token, std::move(handler));
        return token;
    }
    Token nextToken_ = 1;
};

} // namespace tamsel::app::testing
