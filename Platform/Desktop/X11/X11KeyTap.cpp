#include "Platform/Desktop/X11/X11KeyTap.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <set>

#include "Platform/Desktop/X11/KeyEventTwins.h"
#include "Platform/Desktop/X11/X11Connection.h"
#include "Platform/Desktop/X11/X11KeyGrabs.h"
#include "Platform/Desktop/X11/X11Keyboard.h"
#include "Platform/Input/KeyboardTracker.h"

namespace platform {

// Everything of one connection, owned by the tap's thread from start to stop.
class X11KeyTap::Session {
public:
    Session(X11KeyTap& tap, std::unique_ptr<X11Connection> connection, int opcode, Handler handler)
        : tap_(tap), connection_(std::move(connection)), display_(connection_->display()), opcode_(opcode),
          handler_(std::move(handler)), root_(DefaultRootWindow(display_)), grabs_(*connection_, root_) {}

    void run(std::stop_token stop, int wakeDescriptor) {
        setUp();
        while (!stop.stop_requested() && !connection_->isLost()) {
            applyRequests(false);
            while (!connection_->isLost() && XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                dispatch(event);
            }
            if (connection_->isLost() || stop.stop_requested()) {
                break;
            }
            std::array<pollfd, 2> descriptors{
                {{ConnectionNumber(display_), POLLIN, 0}, {wakeDescriptor, POLLIN, 0}}};
            if (::poll(descriptors.data(), descriptors.size(), -1) < 0) {
                continue;
            }
            if (descriptors[1].revents & POLLIN) {
                std::uint64_t count = 0;
                [[maybe_unused]] const ssize_t drained = ::read(wakeDescriptor, &count, sizeof count);
            }
            if ((descriptors[0].revents & (POLLHUP | POLLERR | POLLNVAL)) && XPending(display_) == 0) {
                // A socket that hangs up with nothing left to read is a lost server, whatever Xlib noticed.
                break;
            }
        }
        if (!connection_->isLost()) {
            grabs_.releaseAll();
        }
    }

private:
    void setUp() {
        std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> mask{};
        XISetMask(mask.data(), XI_RawKeyPress);
        XISetMask(mask.data(), XI_RawKeyRelease);
        XIEventMask events{XIAllMasterDevices, static_cast<int>(mask.size()), mask.data()};
        XISelectEvents(display_, root_, &events, 1);
        // A held grabbed key then repeats as presses alone, not as release and press pairs.
        Bool supported = False;
        XkbSetDetectableAutoRepeat(display_, True, &supported);
        keyboard_ = X11Keyboard::read(display_);
        std::array<char, 32> down{};
        XQueryKeymap(display_, down.data());
        for (unsigned int keycode = 8; keycode < 256; ++keycode) {
            if (down[keycode / 8] & (1 << (keycode % 8))) {
                if (const auto code = X11Keyboard::virtualKeyCode(keycode)) {
                    tracker_.press(*code);
                }
            }
        }
        applyRequests(true);
    }

    void applyRequests(bool force) {
        SwallowedKeys keys;
        std::uint64_t generation = 0;
        {
            std::lock_guard lock(tap_.mutex_);
            if (!force && tap_.appliedGeneration_ == tap_.requestGeneration_) {
                return;
            }
            keys = tap_.requested_;
            generation = tap_.requestGeneration_;
        }
        grabs_.apply(keys, keyboard_);
        std::lock_guard lock(tap_.mutex_);
        tap_.appliedGeneration_ = generation;
        tap_.applied_.notify_all();
    }

    void dispatch(XEvent& event) {
        if (event.type == GenericEvent && event.xcookie.extension == opcode_ &&
            XGetEventData(display_, &event.xcookie)) {
            const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
            if (event.xcookie.evtype == XI_RawKeyPress || event.xcookie.evtype == XI_RawKeyRelease) {
                deliverRaw({event.xcookie.evtype == XI_RawKeyPress, static_cast<unsigned int>(raw->detail),
                            raw->time});
            }
            XFreeEventData(display_, &event.xcookie);
        } else if (event.type == KeyPress || event.type == KeyRelease) {
            deliverGrabbed(event.xkey);
        } else if (event.type == MappingNotify) {
            // Also sent whenever another keyboard starts typing; only moved modifier bits need new grabs.
            XRefreshKeyboardMapping(&event.xmapping);
            const X11Keyboard keyboard = X11Keyboard::read(display_);
            if (keyboard != keyboard_) {
                keyboard_ = keyboard;
                applyRequests(true);
            }
        }
    }

    void deliverRaw(KeyEventTwins::Key key) { twins_.rawDecided(key, decide(key)); }

    void deliverGrabbed(const XKeyEvent& event) {
        const KeyEventTwins::Key key{event.type == KeyPress, event.keycode, event.time};
        std::optional<KeyDisposition> disposition = twins_.twinOfGrabbed(key);
        if (!disposition) {
            disposition = decide(key);
        }
        bool swallow = *disposition == KeyDisposition::swallow;
        if (grabs_.holdsKeyboard()) {
            // Recording holds the whole keyboard unfrozen: nothing is passed on or held back here.
            heldBack_.clear();
            holdingKeyboard_ = false;
            return;
        }
        // A key whose press was held back has its release held back too, whatever was decided since.
        if (key.press && swallow) {
            heldBack_.insert(key.keycode);
        } else if (!key.press && heldBack_.erase(key.keycode) > 0) {
            swallow = true;
        }
        if (swallow && heldBack_.empty() && holdingKeyboard_) {
            XUngrabKeyboard(display_, CurrentTime);
            holdingKeyboard_ = false;
        } else if (swallow) {
            // Held back: the keyboard stays ours until its next event, so that one can still be replayed.
            // Once a press is held back the grab is ours to end, not the server's at that key's release,
            // so that the release of every key held back is held back too, in whatever order they go up.
            if (!heldBack_.empty()) {
                holdKeyboard();
            }
            XAllowEvents(display_, SyncKeyboard, CurrentTime);
        } else if (heldBack_.empty()) {
            XAllowEvents(display_, ReplayKeyboard, CurrentTime);
        } else if (key.press) {
            // Replaying gives the focused window the key itself, and ends the grab: the keyboard is taken
            // again at once for the releases still to hold back.
            XAllowEvents(display_, ReplayKeyboard, CurrentTime);
            holdingKeyboard_ = false;
            holdKeyboard();
            XAllowEvents(display_, SyncKeyboard, CurrentTime);
        } else {
            // A release, say of a modifier let go before the chord's key: replaying it would end the grab,
            // so the focused window gets a copy instead.
            XAllowEvents(display_, SyncKeyboard, CurrentTime);
            sendToFocus(event);
        }
        XFlush(display_);
    }

    void holdKeyboard() {
        if (holdingKeyboard_) {
            return;
        }
        holdingKeyboard_ =
            XGrabKeyboard(display_, root_, False, GrabModeAsync, GrabModeSync, CurrentTime) == GrabSuccess;
        if (!holdingKeyboard_) {
            // Another program holds the keyboard: the releases go where the server sends them.
            heldBack_.clear();
        }
    }

    void sendToFocus(XKeyEvent event) {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        if (focus == None || focus == PointerRoot) {
            return;
        }
        event.window = focus;
        event.subwindow = None;
        XSendEvent(display_, focus, True, event.type == KeyPress ? KeyPressMask : KeyReleaseMask,
                   reinterpret_cast<XEvent*>(&event));
    }

    KeyDisposition decide(KeyEventTwins::Key key) {
        const std::optional<std::int64_t> code = X11Keyboard::virtualKeyCode(key.keycode);
        if (!code) {
            return KeyDisposition::pass;
        }
        const KeyboardTracker::Update update = key.press ? tracker_.press(*code) : tracker_.release(*code);
        return handler_(update.type, update.event);
    }

    X11KeyTap& tap_;
    std::unique_ptr<X11Connection> connection_;
    Display* display_;
    const int opcode_;
    const Handler handler_;
    const Window root_;
    X11KeyGrabs grabs_;
    X11Keyboard keyboard_;
    KeyboardTracker tracker_;
    KeyEventTwins twins_;
    // The keys whose press was held back and whose release is still to come.
    std::set<unsigned int> heldBack_;
    // The tap holds the keyboard itself until the last of them goes up.
    bool holdingKeyboard_ = false;
};

X11KeyTap::X11KeyTap() = default;

X11KeyTap::~X11KeyTap() {
    stop();
}

bool X11KeyTap::start(Handler handler, ShortcutHandler) {
    std::lock_guard lifecycle(lifecycleMutex_);
    {
        std::lock_guard lock(mutex_);
        if (running_) {
            return true;
        }
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    std::unique_ptr<X11Connection> connection = X11Connection::open();
    if (!connection) {
        return false;
    }
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    int major = 2;
    int minor = 1;
    {
        const std::lock_guard setup(X11Connection::extensionSetup());
        if (!XQueryExtension(connection->display(), "XInputExtension", &opcode, &firstEvent, &firstError) ||
            XIQueryVersion(connection->display(), &major, &minor) != Success || (major == 2 && minor < 1)) {
            return false;
        }
    }
    const int wakeDescriptor = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeDescriptor < 0) {
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        if (wakeDescriptor_ >= 0) {
            ::close(wakeDescriptor_);
        }
        wakeDescriptor_ = wakeDescriptor;
        running_ = true;
        // The claims are applied anew on the new connection.
        ++requestGeneration_;
    }
    thread_ = std::jthread([this, connection = std::move(connection), opcode, wakeDescriptor,
                            handler = std::move(handler)](std::stop_token stop) mutable {
        run(std::move(stop), std::move(connection), opcode, std::move(handler), wakeDescriptor);
    });
    return true;
}

void X11KeyTap::run(std::stop_token stop, std::unique_ptr<X11Connection> connection, int opcode,
                    Handler handler, int wakeDescriptor) {
    {
        Session session(*this, std::move(connection), opcode, std::move(handler));
        session.run(std::move(stop), wakeDescriptor);
    }
    std::lock_guard lock(mutex_);
    running_ = false;
    applied_.notify_all();
}

void X11KeyTap::stop() {
    std::lock_guard lifecycle(lifecycleMutex_);
    if (thread_.joinable()) {
        thread_.request_stop();
        wake();
        thread_.join();
    }
    std::lock_guard lock(mutex_);
    if (wakeDescriptor_ >= 0) {
        ::close(wakeDescriptor_);
        wakeDescriptor_ = -1;
    }
    running_ = false;
}

bool X11KeyTap::isValid() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void X11KeyTap::bindingsChanged() {
    // The new shortcuts' chords come as claims, through swallow().
}

void X11KeyTap::swallow(SwallowedKeys keys) {
    {
        std::lock_guard lock(mutex_);
        requested_ = std::move(keys);
        ++requestGeneration_;
    }
    wake();
}

bool X11KeyTap::waitUntilSwallowing(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    applied_.wait_for(lock, timeout, [&] { return !running_ || appliedGeneration_ >= requestGeneration_; });
    return running_ && appliedGeneration_ >= requestGeneration_;
}

void X11KeyTap::wake() {
    std::lock_guard lock(mutex_);
    if (wakeDescriptor_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeDescriptor_, &one, sizeof one);
    }
}

} // namespace platform
