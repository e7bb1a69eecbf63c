/*
 * Confines keyboard input to the settings overlay by two routes. An application-wide event filter
 * turns key events of this window into a SettingsKeys event, adds the current situation and
 * carries out the decision that comes back. A focus listener catches focus changes that bypass the
 * keys and sends them back into the overlay. Both rely on the same test of whether a widget lies
 * inside the overlay, and the state of a held Escape is carried from one key event to the next.
 */
#include "TamselVoice/Views/MainWindow/SettingsHostWindow.h"

#include <vector>

#include <QApplication>
#include <QKeyEvent>

#include "TamselVoice/State/AppState.h"
#include "TamselVoice/Views/MainWindow/SettingsOverlayView.h"
#include "TamselVoice/Views/Settings/SettingsWindow.h"

namespace tamsel::app {
namespace {

// The controls Tab reaches inside the overlay, in focus-chain order, the overlay itself first.
std::vector<QWidget*> settingsKeyLoop(QWidget* overlay) {
    // Starting with the overlay means the loop is never empty, so the caller can take a remainder
    // by its size.
    std::vector<QWidget*> loop{overlay};
    // Qt's focus chain is a ring through the whole window, so the walk ends on returning to the
    // overlay and has to skip widgets outside it.
    for (QWidget* widget = overlay->nextInFocusChain(); widget != nullptr && widget != overlay;
         widget = widget->nextInFocusChain()) {
        // Visibility is asked relative to the overlay, which leaves out controls inside a hidden
        // part of it.
        if (overlay->isAncestorOf(widget) && widget->isVisibleTo(overlay) && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus) != 0) {
            loop.push_back(widget);
        }
    }
    return loop;
}

bool isSettingsKeyEvent(QEvent::Type type) {
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
}

} // namespace

SettingsKeys::Event settingsKeyEvent(const QKeyEvent& event) {
    SettingsKeys::Event key;
    // A ShortcutOverride counts as a press here, so it is judged like the key press that may
    // follow.
    key.phase =
        event.type() == QEvent::KeyRelease ? SettingsKeys::Phase::release : SettingsKeys::Phase::press;
    key.autoRepeat = event.isAutoRepeat();
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    key.modifiers.shift = modifiers.testFlag(Qt::ShiftModifier);
    key.modifiers.ctrl = modifiers.testFlag(Qt::ControlModifier);
    key.modifiers.alt = modifiers.testFlag(Qt::AltModifier);
    key.modifiers.meta = modifiers.testFlag(Qt::MetaModifier);
    switch (event.key()) {
    case Qt::Key_Escape:
        key.key = SettingsKeys::Key::escape;
        break;
    case Qt::Key_Tab:
        key.key = SettingsKeys::Key::tab;
        break;
    // Qt reports Shift+Tab as a key of its own; it is folded into Tab with shift set, so the rules
    // see one form.
    case Qt::Key_Backtab:
        key.key = SettingsKeys::Key::tab;
        key.modifiers.shift = true;
        break;
    case Qt::Key_Left:
        key.key = SettingsKeys::Key::leftArrow;
        break;
    case Qt::Key_Right:
        key.key = SettingsKeys::Key::rightArrow;
        break;
    default:
        break;
    }
    // Qt names printable keys by their unshifted character; letters come upper-case.
    if (event.key() >= 0x20 && event.key() < 0x7F) {
        // Covers printable ASCII only: Ctrl+F arrives as key 0x46 and gives "f", while other keys
        // leave the characters as they were.
        key.characters = QString(QChar(event.key())).toLower().toStdString();
    }
    return key;
}

SettingsHostWindow::SettingsHostWindow(QWidget* window, QObject* parent) : QObject(parent), window_(window) {
    // Key events go to the focused widget, so the filter sits on the application and keeps to this window.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &SettingsHostWindow::focusChanged);
}

SettingsHostWindow::~SettingsHostWindow() {
    qApp->removeEventFilter(this);
}

void SettingsHostWindow::setSettingsOverlay(SettingsOverlayView* overlay) {
    // The pointer is a QPointer, so an overlay that gets destroyed counts as detached without a
    // call here.
    overlay_ = overlay;
}

SettingsOverlayView* SettingsHostWindow::settingsOverlay() const {
    return overlay_.data();
}

bool SettingsHostWindow::isSettingsResponder(const QWidget* widget) const {
    const SettingsOverlayView* overlay = overlay_.data();
    return overlay != nullptr && widget != nullptr && (widget == overlay || overlay->isAncestorOf(widget));
}

bool SettingsHostWindow::makeFirstResponder(QWidget* widget) {
    if (SettingsOverlayView* overlay = overlay_.data()) {
        if (widget == nullptr || widget == window_) {
            widget = overlay;
        } else if (!isSettingsResponder(widget)) {
            // Refused without touching the current focus.
            return false;
        } else if (widget != overlay) {
            // Remembers the last control focused this way, where traversal resumes if focus is
            // found outside the overlay.
            fieldClient_ = widget;
        }
    } else if (widget == nullptr) {
        widget = window_;
    }
    widget->setFocus(Qt::OtherFocusReason);
    // Asks the window rather than the application, so the answer also holds while the window is
    // inactive. With the window itself as target, its focus widget may be null, which counts as
    // success.
    return window_->focusWidget() == widget || (widget == window_ && window_->focusWidget() == nullptr);
}

void SettingsHostWindow::traverseSettings(bool forward) {
    SettingsOverlayView* overlay = overlay_.data();
    if (overlay == nullptr || sheetAttached()) {
        // Nothing to confine: Tab keeps its normal way, which the key filter leaves it.
        return;
    }
    const std::vector<QWidget*> loop = settingsKeyLoop(overlay);
    QWidget* start = window_->focusWidget();
    if (!isSettingsResponder(start)) {
        start = fieldClient_ ? fieldClient_.data() : overlay;
    }
    // A part of a compound control (a combo box's field) counts as the control.
    std::size_t index = 0;
    // Runs to the end without a break: the overlay at index 0 is an ancestor of any start inside
    // it and matches first, then the control itself replaces it. With no match, index 0 stays.
    for (std::size_t candidate = 0; candidate < loop.size(); ++candidate) {
        if (loop[candidate] == start || loop[candidate]->isAncestorOf(start)) {
            index = candidate;
        }
    }
    const std::size_t count = loop.size();
    for (std::size_t step = 1; step <= count; ++step) {
        // Adding the count keeps the unsigned subtraction from wrapping. With 4 entries and index
        // 1, forward tries 2, 3, 0, 1 and backward tries 0, 3, 2, 1.
        const std::size_t next = forward ? (index + step) % count : (index + count - step % count) % count;
        // A control that does not take the focus is passed over and the next one tried.
        if (makeFirstResponder(loop[next])) {
            return;
        }
    }
    overlay->setFocus(Qt::TabFocusReason);
}

bool SettingsHostWindow::eventFilter(QObject* watched, QEvent* event) {
    if (!isSettingsKeyEvent(event->type())) {
        return false;
    }
    auto* receiver = qobject_cast<QWidget*>(watched);
    // An application filter sees the events of every object, so other windows and receivers that
    // are not widgets are let through.
    if (receiver == nullptr || receiver->window() != window_) {
        return false;
    }
    return filterKey(receiver, static_cast<QKeyEvent*>(event));
}

bool SettingsHostWindow::filterKey(QWidget* receiver, QKeyEvent* event) {
    SettingsOverlayView* overlay = overlay_.data();
    SettingsKeys::Situation situation;
    situation.overlayAttached = overlay != nullptr;
    situation.sheetAttached = sheetAttached();
    situation.recordingShortcut = settings_ != nullptr && settings_->state().recordingSlot.get().has_value();
    // Judged by the widget receiving the key, not by the window's focus widget.
    situation.focusInsideOverlay = isSettingsResponder(receiver);
    const SettingsKeys::Event key = settingsKeyEvent(*event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Keys the card answers must arrive as key presses, not trigger the window's shortcuts.
        bool held = escapeHeld_;
        if (SettingsKeys::decide(key, situation, held).action != SettingsKeys::Action::pass) {
            event->accept();
            return true;
        }
        return false;
    }
    const SettingsKeys::Decision decision = SettingsKeys::decide(key, situation, escapeHeld_);
    // Done before the action, so that a traversal below starts from the overlay.
    if (decision.focusOverlay && overlay != nullptr) {
        overlay->setFocus(Qt::OtherFocusReason);
    }
    switch (decision.action) {
    case SettingsKeys::Action::pass:
        return false;
    case SettingsKeys::Action::swallow:
        return true;
    case SettingsKeys::Action::dismiss:
        if (settings_ != nullptr) {
            settings_->dismiss(true);
        }
        return true;
    case SettingsKeys::Action::endRecording:
        // Relies on this action being decided only while a shortcut is recorded, which the
        // situation reports only when settings are set.
        settings_->state().endRecording();
        return true;
    case SettingsKeys::Action::traverseForward:
        traverseSettings(true);
        return true;
    case SettingsKeys::Action::traverseBackward:
        traverseSettings(false);
        return true;
    }
    return false;
}

void SettingsHostWindow::focusChanged(QWidget* old, QWidget* now) {
    SettingsOverlayView* overlay = overlay_.data();
    // A null widget means that no widget of the application has focus now, and other windows, such
    // as dialogs, keep theirs.
    if (overlay == nullptr || refocusing_ || now == nullptr || now->window() != window_ ||
        isSettingsResponder(now)) {
        return;
    }
    // Focus that reached the content behind the card by any other way goes back into the card.
    refocusing_ = true;
    // Setting focus emits focusChanged again before it returns, so the flag stops this handler
    // from re-entering. The previous control is preferred, so the user keeps their place.
    QWidget* back = isSettingsResponder(old) ? old : overlay;
    back->setFocus(Qt::OtherFocusReason);
    refocusing_ = false;
}

} // namespace tamsel::app
