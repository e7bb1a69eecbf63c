/*
 * Gives a hidden widget beside a list the keyboard focus and turns the keys it receives into
 * handler calls. Being shown leads through moved and a zero timer to claimOnMount, while
 * activation of the window arrives through the event filter at claimOnRekey. The two share
 * mountClaimPending_: a first claim that could not be tried is made at the next activation
 * instead. KeyCatcherRules decides which focus holders give way and which command a key means, but
 * claimForClickIn takes focus without asking it.
 */
#include "TamselVoice/Views/Design/KeyCatcher.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include "TamselVoice/State/Design/KeyCatcherRules.h"

namespace tamsel::app {
namespace {

using Rules = KeyCatcherRules;

Rules::Focus focusKind(const QWidget* window, const QWidget* focused) {
    if (focused == nullptr) {
        return Rules::Focus::nobody;
    }
    if (focused == window) {
        return Rules::Focus::window;
    }
    // KeyCatcher declares no Q_OBJECT, so qobject_cast cannot be used for it as it is for the Qt
    // editors below.
    if (dynamic_cast<const KeyCatcher*>(focused) != nullptr) {
        return Rules::Focus::catcher;
    }
    if (qobject_cast<const QTextEdit*>(focused) != nullptr ||
        qobject_cast<const QPlainTextEdit*>(focused) != nullptr) {
        return Rules::Focus::multiLineEditor;
    }
    if (const auto* field = qobject_cast<const QLineEdit*>(focused)) {
        return field->text().isEmpty() ? Rules::Focus::emptyFieldEditor : Rules::Focus::typedFieldEditor;
    }
    return Rules::Focus::otherWidget;
}

Rules::Key catcherKey(const QKeyEvent& event) {
    // Keys on the numeric pad carry KeypadModifier. Without masking it, the pad's Enter would
    // count as modified and end up as other.
    Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier && event.key() == Qt::Key_C) {
        return Rules::Key::copy;
    }
    // Past Ctrl+C, a key with a modifier is never a list key: Shift+Delete is other, not
    // forwardDelete.
    if (modifiers != Qt::NoModifier) {
        return Rules::Key::other;
    }
    switch (event.key()) {
    case Qt::Key_Up:
        return Rules::Key::up;
    case Qt::Key_Down:
        return Rules::Key::down;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Rules::Key::open;
    case Qt::Key_Backspace:
        return Rules::Key::backspace;
    case Qt::Key_Delete:
        return Rules::Key::forwardDelete;
    case Qt::Key_Escape:
        return Rules::Key::escape;
    default:
        return Rules::Key::other;
    }
}

} // namespace

KeyCatcher::KeyCatcher(Handlers handlers, QWidget* parent) : QWidget(parent), handlers_(std::move(handlers)) {
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(handlers_.isEnabled ? Qt::StrongFocus : Qt::NoFocus);
}

KeyCatcher::~KeyCatcher() = default;

void KeyCatcher::setHandlers(Handlers handlers) {
    handlers_ = std::move(handlers);
    // Changing the policy does not take away focus already held, which is why keyPressEvent checks
    // isEnabled again.
    setFocusPolicy(handlers_.isEnabled ? Qt::StrongFocus : Qt::NoFocus);
}

void KeyCatcher::claimForClickIn(QWidget* clicked) {
    // Climbs from the clicked widget and searches the children of each parent, so the closest
    // level with an enabled catcher wins. Stopping at the window guarantees that parentWidget() is
    // not null in the body. A null `clicked` does nothing.
    for (QWidget* inside = clicked; inside != nullptr && !inside->isWindow();
         inside = inside->parentWidget()) {
        for (QObject* sibling : inside->parentWidget()->children()) {
            // A disabled catcher is passed over and the search goes on, possibly to one further
            // up.
            if (auto* catcher = dynamic_cast<KeyCatcher*>(sibling);
                catcher != nullptr && catcher->handlers_.isEnabled) {
                catcher->setFocus(Qt::MouseFocusReason);
                return;
            }
        }
    }
}

bool KeyCatcher::event(QEvent* event) {
    // Shown is where the catcher comes into its window's view: a page or list appearing.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        // A new parent only moves the event filter and marks the claim as owed; Show also
        // schedules the attempt.
        moved(event->type() == QEvent::Show);
    }
    return QWidget::event(event);
}

void KeyCatcher::moved(bool shown) {
    mountClaimPending_ = true;
    // Without a parent, window() would return the catcher itself, so that case counts as having no
    // window.
    QWidget* newWindow = parentWidget() != nullptr ? window() : nullptr;
    // The filter has to follow the catcher, or activations of the new window would never reach
    // claimOnRekey.
    if (watchedWindow_ != newWindow) {
        if (watchedWindow_ != nullptr) {
            watchedWindow_->removeEventFilter(this);
        }
        watchedWindow_ = newWindow;
        if (watchedWindow_ != nullptr) {
            watchedWindow_->installEventFilter(this);
        }
    }
    if (!shown) {
        return;
    }
    // Made on a later turn of the event loop; the timer dies with the catcher.
    QTimer::singleShot(0, this, [this] { claimOnMount(); });
}

bool KeyCatcher::eventFilter(QObject* watched, QEvent* event) {
    // The activation is only observed: the base call returns false, so the window still handles
    // the event.
    if (watched == watchedWindow_ && event->type() == QEvent::WindowActivate) {
        claimOnRekey();
    }
    return QWidget::eventFilter(watched, event);
}

void KeyCatcher::claimOnMount() {
    QWidget* host = parentWidget() != nullptr ? window() : nullptr;
    // Returning here leaves mountClaimPending_ set, so a catcher shown in an inactive window tries
    // again when that window is activated.
    if (!handlers_.isEnabled || host == nullptr || !isVisible() || !host->isActiveWindow()) {
        return;
    }
    // Cleared before the rule is asked: a claim refused because of who holds the focus is settled
    // and is not retried on activation.
    mountClaimPending_ = false;
    if (Rules::mountClaimTakes(focusKind(host, host->focusWidget()))) {
        setFocus(Qt::OtherFocusReason);
    }
}

void KeyCatcher::claimOnRekey() {
    // An owed first claim is judged by the mount rule, not by the rule for returning to the
    // window.
    if (mountClaimPending_) {
        claimOnMount();
        return;
    }
    QWidget* host = parentWidget() != nullptr ? window() : nullptr;
    if (!handlers_.isEnabled || host == nullptr || !host->isActiveWindow()) {
        return;
    }
    if (Rules::rekeyClaimTakes(focusKind(host, host->focusWidget()))) {
        setFocus(Qt::OtherFocusReason);
    }
}

void KeyCatcher::keyPressEvent(QKeyEvent* event) {
    if (!handlers_.isEnabled) {
        // A disabled catcher that still holds focus swallows keys.
        event->accept();
        return;
    }
    Rules::Key key = catcherKey(*event);
    // Kept apart from the commands because its handler may decline: when it is absent or returns
    // false, Ctrl+C goes up to the parent.
    if (key == Rules::Key::copy) {
        if (handlers_.copy && handlers_.copy()) {
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    std::optional<Rules::Command> command = Rules::command(key);
    if (!command) {
        // Unlisted keys go up to the parent.
        QWidget::keyPressEvent(event);
        return;
    }
    // Accepted before the handlers are looked at, so a command whose handler is empty is still
    // consumed here.
    event->accept();
    switch (*command) {
    case Rules::Command::moveUp:
        if (handlers_.move) {
            handlers_.move(Direction::up);
        }
        break;
    case Rules::Command::moveDown:
        if (handlers_.move) {
            handlers_.move(Direction::down);
        }
        break;
    case Rules::Command::open:
        if (handlers_.open) {
            handlers_.open();
        }
        break;
    case Rules::Command::remove:
        if (handlers_.remove) {
            handlers_.remove();
        }
        break;
    case Rules::Command::cancel:
        if (handlers_.cancel) {
            handlers_.cancel();
        }
        break;
    }
}

} // namespace tamsel::app
