/*
 * Implements the indicator's window and its desktop services with Qt and X11. QtIndicatorWindow
 * wraps one top-level widget and presents it in y-up coordinates, converting through
 * panelPrimaryBottom on the way in and out. Moves and resizes end in setFrame, which also sizes
 * the content and renews the window's shape, and alpha changes go through endFade so that at most
 * one fade runs. QtIndicatorDesktop makes the windows and keeps each monitor or observer as a
 * Subscription under a token, whose removal disconnects and destroys what it owns.
 */
#include "TamselVoice/Views/Indicator/PillPanel.h"

#include <cmath>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "Platform/Desktop/QtScreens.h"
#include "Platform/Desktop/X11/X11IndicatorWindow.h"
#include "Platform/Desktop/X11/X11RunningApplications.h"
#include "Platform/Desktop/X11/X11WindowList.h"
#include "TamselVoice/Theme/Shapes.h"
#include "TamselVoice/Views/Indicator/NotchIndicator.h"
#include "TamselVoice/Views/Indicator/PillContent.h"

namespace tamsel::app {
namespace {

// One value for the whole process, which application() reports back. Setting it changes nothing in
// Qt.
std::int64_t& panelActivationPolicy() {
    static std::int64_t policy = 0;
    return policy;
}

// Qt's desktop has y growing downwards from the primary screen's top; ours grows upwards from its bottom.
double panelPrimaryBottom() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) {
        return 0;
    }
    // Adds the height to the top because QRect::bottom() is one less than the true lower edge.
    return double(primary->geometry().y()) + primary->geometry().height();
}

// Tells a handler of every pointer move or drag addressed to this app's windows.
class PanelPointerFilter : public QObject {
public:
    explicit PanelPointerFilter(std::function<void()> handler) : handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseMove) {
            handler_();
        }
        // Returning false lets the event go on to its receiver; the filter only listens.
        return false;
    }

private:
    std::function<void()> handler_;
};

} // namespace

QtIndicatorWindow::QtIndicatorWindow(platform::Screens& screens) : screens_(screens) {
    // Bypassing the window manager keeps it from placing, decorating or focusing the indicator.
    // The remaining flags and attributes keep a click or a show from taking the focus from the app
    // the user is typing in.
    widget_ = new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                       Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint);
    widget_->setAttribute(Qt::WA_TranslucentBackground);
    widget_->setAttribute(Qt::WA_ShowWithoutActivating);
    widget_->setAttribute(Qt::WA_X11DoNotAcceptFocus);
    widget_->setAttribute(Qt::WA_X11NetWmWindowTypeNotification);
    widget_->setWindowTitle("Tamsel Voice indicator");
    widget_->setGeometry(0, int(std::lround(panelPrimaryBottom())) - 36, 320, 36);
    // Asking for the id creates the native window. Without it windowHandle() would still be null,
    // and the setIgnoresMouseEvents call below could not set its flag.
    widget_->winId();
    composited_ = platform::X11IndicatorWindow::compositingManagerRunning();
    setIgnoresMouseEvents(true);
}

// A fade still running is stopped without its completion being called. Deleting widget_ also
// deletes the content parented to it, so content that must survive has to move to another window
// first, through takeContent.
QtIndicatorWindow::~QtIndicatorWindow() {
    *alive_ = false;
    if (fade_) {
        fade_->stop();
    }
    delete widget_;
}

void QtIndicatorWindow::setActivationPolicy(std::int64_t policy) {
    panelActivationPolicy() = policy;
}

// Null only clears the pointer. Other content becomes a child of widget_, and needs the show()
// because setParent hides a widget. Its size is set by the next setFrame.
void QtIndicatorWindow::setContent(PillContent* content) {
    content_ = content;
    if (content != nullptr) {
        content->setParent(widget_);
        content->move(0, 0);
        content->show();
    }
}

PillContent* QtIndicatorWindow::content() const {
    return static_cast<PillContent*>(content_.data());
}

std::int64_t QtIndicatorWindow::windowNumber() const {
    return std::int64_t(widget_->winId());
}

bool QtIndicatorWindow::isVisible() const {
    return widget_->isVisible();
}

double QtIndicatorWindow::alpha() const {
    return widget_->windowOpacity();
}

platform::Rect QtIndicatorWindow::frame() const {
    QRect geometry = widget_->geometry();
    // The y of the result is the lower edge. With the primary screen's bottom at 1080, a widget at
    // y 1000 and 36 high gives 1080 - 1036 = 44.
    return {double(geometry.x()), panelPrimaryBottom() - (double(geometry.y()) + geometry.height()),
            double(geometry.width()), double(geometry.height())};
}

bool QtIndicatorWindow::occlusionVisible() const {
    return widget_->isVisible() && widget_->windowHandle() != nullptr && widget_->windowHandle()->isExposed();
}

double QtIndicatorWindow::backingScale() const {
    return widget_->devicePixelRatioF();
}

// Chosen by the centre of the window, so an indicator straddling two screens belongs to the one
// with its middle. It is empty when the centre lies on no screen.
std::optional<platform::ScreenInfo> QtIndicatorWindow::screen() const {
    platform::Rect frame = this->frame();
    platform::Point centre{frame.x + frame.width / 2, frame.y + frame.height / 2};
    for (const platform::ScreenInfo& screen : screens_.screens()) {
        if (screen.frame.contains(centre)) {
            return screen;
        }
    }
    return std::nullopt;
}

std::optional<IndicatorPanel::ContentView> QtIndicatorWindow::contentView() const {
    if (!content_) {
        return std::nullopt;
    }
    QRect geometry = content_->geometry();
    ContentView view;
    // Flips y within the window. QRect::bottom() is the last row inside the rectangle, hence the
    // extra 1: content filling a 36-high window has bottom 35 and gets y 0.
    view.frame = {double(geometry.x()), double(widget_->height() - geometry.bottom() - 1),
                  double(geometry.width()), double(geometry.height())};
    // isHidden() tells whether the content itself was hidden, so it stays false when merely the
    // window is not shown.
    view.hidden = content_->isHidden();
    view.alpha = 1;
    LayerSample layer;
    layer.bounds = {0, 0, double(geometry.width()), double(geometry.height())};
    layer.position = {view.frame.x + view.frame.width / 2, view.frame.y + view.frame.height / 2};
    layer.isHidden = view.hidden;
    view.layer = layer;
    return view;
}

std::optional<IndicatorPanel::Application> QtIndicatorWindow::application() const {
    if (QGuiApplication::instance() == nullptr) {
        return std::nullopt;
    }
    return Application{false, QGuiApplication::applicationState() == Qt::ApplicationActive,
                       panelActivationPolicy()};
}

void QtIndicatorWindow::setAlpha(double alpha) {
    // A running fade would overwrite the new opacity on its next step, so it ends first.
    endFade(true);
    widget_->setWindowOpacity(alpha);
}

// Ends the current fade, whether it finished, was replaced or was cut short, and leaves the
// opacity where it is. Without a fade it does nothing, so a completion is handed out at most once.
void QtIndicatorWindow::endFade(bool callCompletion) {
    if (!fade_) {
        return;
    }
    QPointer<QPropertyAnimation> fade = fade_;
    // Both members are cleared before anything else happens, so a call arriving from here on finds
    // no fade to end.
    fade_ = nullptr;
    std::function<void()> completion = std::move(fadeCompletion_);
    fadeCompletion_ = nullptr;
    QObject::disconnect(fade, nullptr, nullptr, nullptr);
    fade->stop();
    // This may be running inside the animation's own finished signal, so it must not be deleted at
    // once.
    fade->deleteLater();
    // A fade that another one replaced still ends, as the window system would report it.
    if (callCompletion && completion) {
        // The completion runs from the event loop, not inside the caller, which may be about to
        // start another fade. It is not tied to this window and can run after the window is gone.
        QTimer::singleShot(0, std::move(completion));
    }
}

void QtIndicatorWindow::animateAlpha(double target, double seconds, bool easeOut,
                                     std::function<void()> completion) {
    endFade(true);
    auto* fade = new QPropertyAnimation(widget_, "windowOpacity");
    fade->setDuration(int(std::lround(seconds * 1000)));
    // Starts from the opacity shown now, so a fade that replaces another midway goes on without a
    // jump.
    fade->setStartValue(widget_->windowOpacity());
    fade->setEndValue(target);
    fade->setEasingCurve(easeOut ? QEasingCurve::OutCubic : QEasingCurve::InOutQuad);
    // Both are stored before start(), because an animation of zero duration finishes inside that
    // call and endFade then needs them.
    fade_ = fade;
    fadeCompletion_ = std::move(completion);
    QObject::connect(fade, &QPropertyAnimation::finished, fade, [this, alive = std::weak_ptr<bool>(alive_)] {
        // The animation is not a child of the window, so the callback checks that the window still
        // exists before it touches `this`.
        if (auto live = alive.lock(); live && *live) {
            endFade(true);
        }
    });
    fade->start();
}

void QtIndicatorWindow::setIgnoresMouseEvents(bool ignores) {
    // Remembered as well as applied, because orderFrontRegardless sets it again each time the
    // window is shown.
    ignoresMouse_ = ignores;
    // On the window itself: xcb then gives it an empty input shape, without remapping it.
    if (QWindow* window = widget_->windowHandle()) {
        window->setFlag(Qt::WindowTransparentForInput, ignores);
    }
}

void QtIndicatorWindow::setFrame(const platform::Rect& frame) {
    int width = int(std::lround(frame.width));
    int height = int(std::lround(frame.height));
    int x = int(std::lround(frame.x));
    // The inverse of frame(): with the primary bottom at 1080, y 44 and height 36 give a Qt top of
    // 1080 - 80 = 1000.
    int y = int(std::lround(panelPrimaryBottom() - (frame.y + frame.height)));
    widget_->setGeometry(x, y, width, height);
    if (content_) {
        content_->resize(width, height);
    }
    // The mask is cut from the widget's current size, so it has to follow the new geometry.
    applyShape();
}

void QtIndicatorWindow::setFrameOrigin(platform::Point origin) {
    platform::Rect frame = this->frame();
    setFrame({origin.x, origin.y, frame.width, frame.height});
}

// In Qt's terms the top moves: at y 44 below a primary bottom of 1080, growing from 36 to 50 high
// moves the top from 1000 to 986, while the lower edge stays at 1036.
void QtIndicatorWindow::setContentSize(Size size) {
    // The frame grows from its bottom-left corner, as in y-up coordinates.
    platform::Rect frame = this->frame();
    setFrame({frame.x, frame.y, size.width, size.height});
}

std::optional<IndicatorWindow::Size> QtIndicatorWindow::fittingSize() {
    if (!content_) {
        return std::nullopt;
    }
    QSize hint = content_->sizeHint();
    return Size{double(hint.width()), double(hint.height())};
}

// With a compositing manager, translucent pixels already give the window its outline. Without one
// they cannot blend with the desktop, so the window itself is cut to a capsule, or left a full
// rectangle for the notch shape.
void QtIndicatorWindow::applyShape() {
    if (composited_) {
        widget_->clearMask();
        return;
    }
    QRectF bounds(widget_->rect());
    QPainterPath shape;
    if (content_ && content()->notch() != nullptr) {
        shape.addRect(bounds);
    } else {
        shape = capsulePath(bounds);
    }
    widget_->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void QtIndicatorWindow::orderFrontRegardless() {
    bool wasShown = widget_->isVisible();
    widget_->show();
    widget_->raise();
    // A compositing manager may have started or stopped while the window was hidden, so this is
    // read again on each showing, before applyShape depends on it. A window already visible is
    // only raised.
    if (!wasShown) {
        composited_ = platform::X11IndicatorWindow::compositingManagerRunning();
        platform::X11IndicatorWindow::markNotification(std::uint64_t(widget_->winId()));
        setIgnoresMouseEvents(ignoresMouse_);
        applyShape();
    }
}

void QtIndicatorWindow::orderOut() {
    widget_->hide();
}

// Ends any fade, with its completion still to come, and hides the window. The widget lives on
// until the destructor.
void QtIndicatorWindow::close() {
    endFade(true);
    widget_->hide();
}

// `other` must be a QtIndicatorWindow, as the cast is unchecked. It gives up its pointer first,
// and setContent then reparents the content, so destroying the other window no longer deletes it.
void QtIndicatorWindow::takeContent(IndicatorWindow& other) {
    auto& window = static_cast<QtIndicatorWindow&>(other);
    PillContent* content = window.content();
    window.content_ = nullptr;
    setContent(content);
}

QtIndicatorDesktop::QtIndicatorDesktop()
    : screens_(std::make_unique<platform::QtScreens>()),
      windows_(std::make_unique<platform::X11WindowList>()),
      applications_(std::make_unique<platform::X11RunningApplications>()) {}

QtIndicatorDesktop::~QtIndicatorDesktop() = default;

std::optional<platform::Rect> QtIndicatorDesktop::windowKeptClear() {
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        // A widget without the property yields an invalid variant, which reads as false. If
        // several windows carry it, the first one found is used.
        if (widget->isVisible() && widget->property(keptClearProperty).toBool()) {
            // With the window manager's frame, whose title bar is part of what the user reads.
            const QRect frame = widget->frameGeometry();
            return platform::Rect{double(frame.x()),
                                  panelPrimaryBottom() - (double(frame.y()) + frame.height()),
                                  double(frame.width()), double(frame.height())};
        }
    }
    return std::nullopt;
}

// The window gets this desktop's screens_ by reference, so the desktop should outlive the windows
// it makes.
std::unique_ptr<IndicatorWindow> QtIndicatorDesktop::makeWindow() {
    return std::make_unique<QtIndicatorWindow>(*screens_);
}

IndicatorDesktop::Token QtIndicatorDesktop::add(Subscription subscription) {
    // Tokens count upwards and are not handed out again after a removal, so an old token cannot
    // remove a newer subscription.
    Token token = nextToken_++;
    subscriptions_.emplace(token, std::move(subscription));
    return token;
}

IndicatorDesktop::Token QtIndicatorDesktop::addLocalPointerMonitor(std::function<void()> handler) {
    Subscription subscription;
    auto filter = std::make_unique<PanelPointerFilter>(std::move(handler));
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->installEventFilter(filter.get());
    }
    // The subscription owns the filter. Destroying the filter on removal also takes it off the
    // application, so nothing has to be uninstalled by hand.
    subscription.owner = std::move(filter);
    return add(std::move(subscription));
}

IndicatorDesktop::Token QtIndicatorDesktop::addGlobalPointerMonitor(std::function<void()> handler) {
    // X11 tells other clients' pointer moves to no one but their windows; the position is followed instead.
    Subscription subscription;
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(30);
    // Starting from the present position keeps the first tick from reporting a move that did not
    // happen. Moves within one 30 ms interval count as one, and a pointer back at its old place by
    // the next tick is not reported.
    auto last = std::make_shared<QPoint>(QCursor::pos());
    subscription.connections.push_back(QObject::connect(timer.get(), &QTimer::timeout, [handler, last] {
        QPoint now = QCursor::pos();
        if (now != *last) {
            *last = now;
            handler();
        }
    }));
    timer->start();
    subscription.owner = std::move(timer);
    return add(std::move(subscription));
}

// Monitors and observers share one table, so removal is the same for both.
void QtIndicatorDesktop::removePointerMonitor(Token token) {
    removeObserver(token);
}

IndicatorDesktop::Token QtIndicatorDesktop::observeScreenParameters(std::function<void()> handler) {
    Subscription subscription;
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (application != nullptr) {
        auto owner = std::make_unique<QObject>();
        // Every connection below uses this object as its context, so destroying it with the
        // subscription ends them all, including those for screens added later.
        QObject* context = owner.get();
        auto watchScreen = [context, handler](QScreen* screen) {
            QObject::connect(screen, &QScreen::geometryChanged, context, [handler] { handler(); });
        };
        for (QScreen* screen : QGuiApplication::screens()) {
            watchScreen(screen);
        }
        QObject::connect(application, &QGuiApplication::screenAdded, context,
                         [watchScreen, handler](QScreen* screen) {
                             // A screen plugged in later needs its own geometry connection, or its
                             // later changes of resolution or position would go unnoticed.
                             watchScreen(screen);
                             handler();
                         });
        QObject::connect(application, &QGuiApplication::screenRemoved, context, [handler] { handler(); });
        QObject::connect(application, &QGuiApplication::primaryScreenChanged, context,
                         [handler] { handler(); });
        subscription.owner = std::move(owner);
    }
    return add(std::move(subscription));
}

IndicatorDesktop::Token QtIndicatorDesktop::observeActiveSpace(std::function<void()> handler) {
    Subscription subscription;
    auto owner = std::make_unique<QObject>();
    QObject* context = owner.get();
    // The watcher's thread hands each change to the main thread; it is stopped before `context` goes.
    subscription.watcher = std::make_unique<platform::X11CurrentDesktopWatcher>(
        [context, handler] { QMetaObject::invokeMethod(context, handler, Qt::QueuedConnection); });
    subscription.owner = std::move(owner);
    return add(std::move(subscription));
}

void QtIndicatorDesktop::removeObserver(Token token) {
    auto found = subscriptions_.find(token);
    // An unknown or already removed token is ignored, so removing twice does no harm.
    if (found == subscriptions_.end()) {
        return;
    }
    for (const QMetaObject::Connection& connection : found->second.connections) {
        QObject::disconnect(connection);
    }
    // The watcher stops before the object its changes are sent to goes.
    found->second.watcher.reset();
    subscriptions_.erase(found);
}

} // namespace tamsel::app
