/*
 * Keeps the app's window, the shared state and the keyboard focus in step. Qt events come in
 * through eventFilter(), the application's focus signal and the window's callbacks, and end in
 * windowVisible, windowKey or a saved frame. Changes of searchFocused and sidebarVisible travel
 * the other way and move focus. While settings are presented, the notes and search paths leave
 * focus alone; presentSettings() bookmarks it and dismissSettings() gives it back. Work put off to
 * the queue holds a QPointer to this object, since it may run after the object has gone.
 */
#include "TamselVoice/Views/MainWindow/MainWindow.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/Error.h"
#include "TamselVoice/Shell/AppActivation.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/MainWindow/AttemptLoop.h"
#include "TamselVoice/Views/Design/KeyCatcher.h"
#include "TamselVoice/Views/MainWindow/DaylightWindow.h"
#include "TamselVoice/Views/MainWindow/MainWindowContent.h"
#include "TamselVoice/Views/MainWindow/SettingsHostWindow.h"
#include "TamselVoice/Views/MainWindow/SettingsOverlayView.h"

namespace tamsel::app {
namespace {

constexpr int kWindowWidth = 1440;
constexpr int kWindowHeight = 900;
constexpr int kMinimumWidth = 1100;
constexpr int kMinimumHeight = 700;
// 20 tries 100 ms apart make the two seconds of focusNotesSoon().
constexpr int kNotesFocusAttempts = 20;
constexpr auto kNotesFocusInterval = std::chrono::milliseconds(100);

// Tests a widget before its children. Child windows such as dialogs are skipped with all they
// hold, so an editor inside an open dialog is not taken for one of the page.
QWidget* firstWidgetIn(QWidget* root, const std::function<bool(QWidget*)>& matches) {
    if (root == nullptr) {
        return nullptr;
    }
    if (matches(root)) {
        return root;
    }
    for (QObject* child : root->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child); widget != nullptr && !widget->isWindow()) {
            if (QWidget* found = firstWidgetIn(widget, matches)) {
                return found;
            }
        }
    }
    return nullptr;
}

} // namespace

QWidget* catcherIn(QWidget* root) {
    return firstWidgetIn(root, [](QWidget* widget) { return dynamic_cast<KeyCatcher*>(widget) != nullptr; });
}

// A read-only editor does not match, and the search goes on past it; a page that only displays
// text therefore yields null.
QWidget* editorIn(QWidget* root) {
    return firstWidgetIn(root, [](QWidget* widget) {
        if (auto* editor = qobject_cast<QTextEdit*>(widget)) {
            return !editor->isReadOnly();
        }
        if (auto* editor = qobject_cast<QPlainTextEdit*>(widget)) {
            return !editor->isReadOnly();
        }
        return false;
    });
}

QWidget* searchFieldIn(QWidget* root) {
    return firstWidgetIn(root, [](QWidget* widget) { return widget->objectName() == "sidebar-search"; });
}

MainWindow::MainWindow(AppState& state, SettingsWindow& settings, WindowActions actions,
                       MainWindowServices services)
    : state_(state), settings_(settings), services_(std::move(services)),
      window_(std::make_unique<DaylightWindow>()) {
    window_->setObjectName("main-window");
    window_->setWindowTitle("Tamsel Voice");
    window_->setMinimumSize(kMinimumWidth, kMinimumHeight);
    window_->resize(kWindowWidth, kWindowHeight);
    // Comes after resize(), so the default size stands when nothing usable was saved, and before
    // setFrameChanged(), so restoring does not report back to saveFrame().
    restoreFrame();

    host_ = std::make_unique<SettingsHostWindow>(window_.get());
    host_->setSheetAttached([this] { return hasSheet(); });
    background_ = new MainWindowContent(settings_, state_, std::move(actions), services_, window_.get());
    background_->setSheetEnded([this] { sheetEnded(); });
    background_->installEventFilter(this);
    window_->setCentralWidget(background_);

    // The page chat closes on Escape only for key events of this window.
    state_.pageChatWindowNumber = std::int64_t(window_->winId());
    settings_.mainWindow = this;
    host_->setSettings(&settings_);

    window_->setWillClose([this] { windowWillClose(); });
    window_->setFrameChanged([this] { saveFrame(); });
    window_->installEventFilter(this);
    // winId() above has already created the native window, so its QWindow exists by now and its
    // Expose events can be watched.
    if (QWindow* handle = window_->windowHandle()) {
        handle->installEventFilter(this);
    }
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow*) { focusWindowChanged(); });
    watchSearchFocus();
}

MainWindow::~MainWindow() {
    notesFocusTask_.reset();
    // Clears the link only while it still points here, so a presenter registered later is left in
    // place.
    if (settings_.mainWindow == this) {
        settings_.mainWindow = nullptr;
    }
    // The settings view belongs to the settings model, not to the window going away.
    if (SettingsOverlayView* overlay = overlay_.data()) {
        overlay->settingsHost()->setParent(nullptr);
    }
}

// Expects an array of four numbers: x, y, width, height. Anything else leaves the default frame
// untouched.
void MainWindow::restoreFrame() {
    std::optional<nlohmann::json> saved = services_.defaults->object(frameKey);
    if (!saved || !saved->is_array() || saved->size() != 4) {
        return;
    }
    for (const nlohmann::json& value : *saved) {
        if (!value.is_number()) {
            return;
        }
    }
    // Clamped while still a double, because converting a double outside the range of int is
    // undefined. A saved [50, 60, 800, 600] then opens at 50, 60 with the minimum size, 1100 by
    // 700.
    const auto read = [&](std::size_t index) { return std::clamp((*saved)[index].get<double>(), -1e6, 1e6); };
    const int width = std::max(int(read(2)), kMinimumWidth);
    const int height = std::max(int(read(3)), kMinimumHeight);
    window_->setGeometry(int(read(0)), int(read(1)), width, height);
}

void MainWindow::saveFrame() {
    if (!window_->isVisible()) {
        return;
    }
    const QRect frame = window_->geometry();
    try {
        services_.defaults->set(frameKey,
                                nlohmann::json::array({frame.x(), frame.y(), frame.width(), frame.height()}));
    } catch (const platform::Error&) {
        // A frame that cannot be saved is not worth interrupting the user for; the next move tries again.
    }
}

bool MainWindow::isVisible() const {
    return window_->isVisible();
}

void MainWindow::setMenuBar(QMenuBar* menuBar) {
    window_->setMenuBar(menuBar);
}

// Marks the window visible at once instead of waiting for the first Expose event;
// visibilityChanged() corrects the value later if the window turns out not to be exposed.
void MainWindow::show() {
    AppActivation::setPolicy(AppActivation::Policy::regular);
    window_->show();
    window_->raise();
    window_->activateWindow();
    if (!state_.windowVisible.get()) {
        setWindowVisible(true);
    }
}

// Acts on a real change only, so repeated Expose events do not refresh the home speech again.
void MainWindow::setWindowVisible(bool visible) {
    if (state_.windowVisible.get() != visible) {
        state_.windowVisible.set(visible);
        state_.refreshHomeSpeech();
    }
}

// Returns false throughout: the filter just listens, and the watched objects still handle their
// events themselves.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_->windowHandle() && event->type() == QEvent::Expose) {
        // Handled after the window has taken the exposure in.
        QMetaObject::invokeMethod(
            this, [this] { visibilityChanged(); }, Qt::QueuedConnection);
    } else if (watched == window_.get() && event->type() == QEvent::DynamicPropertyChange) {
        // The app's appearance is set on its windows: the card's shadow follows at once.
        if (SettingsOverlayView* overlay = overlay_.data()) {
            overlay->applyAppearance();
        }
    } else if (watched == background_ && event->type() == QEvent::Resize) {
        if (SettingsOverlayView* overlay = overlay_.data()) {
            overlay->setGeometry(background_->rect());
        }
    }
    return false;
}

// Being shown is not enough: a minimized window, or one the platform reports as not exposed,
// counts as invisible.
void MainWindow::visibilityChanged() {
    QWindow* handle = window_->windowHandle();
    setWindowVisible(window_->isVisible() && !window_->isMinimized() && handle != nullptr &&
                     handle->isExposed());
}

// Runs for every change of focus window in the app. The null test keeps a missing focus window
// from matching a missing handle, and a switch between two other windows ends at the comparison
// with the stored value.
void MainWindow::focusWindowChanged() {
    const bool key = QGuiApplication::focusWindow() != nullptr &&
                     QGuiApplication::focusWindow() == window_->windowHandle();
    if (key == state_.windowKey.get()) {
        return;
    }
    state_.windowKey.set(key);
    if (!settings_.isPresented.get()) {
        return;
    }
    if (key) {
        settings_.refresh();
        focusSettings();
    } else {
        // A shortcut being recorded stops when the window loses the keyboard.
        state_.endRecording();
    }
}

void MainWindow::windowWillClose() {
    // Dropped before anything else, so that a sheet ending after the close finds no held tab to
    // open.
    pendingSettings.reset();
    settings_.dismiss(false);
    setWindowVisible(false);
    // Cleared here without waiting for the focus signal; when that arrives, focusWindowChanged()
    // finds the value unchanged and returns.
    if (state_.windowKey.get()) {
        state_.windowKey.set(false);
    }
    AppActivation::windowDidClose(window_.get());
}

bool MainWindow::focusNotes() {
    if (settings_.isPresented.get()) {
        return false;
    }
    QWidget* editor = editorIn(background_);
    return editor != nullptr && host_->makeFirstResponder(editor);
}

bool MainWindow::notesFocused() const {
    if (settings_.isPresented.get()) {
        return false;
    }
    QWidget* editor = editorIn(background_);
    return editor != nullptr && window_->focusWidget() == editor;
}

bool MainWindow::notesFocusPending() const {
    return notesFocusTask_ != nullptr && !notesFocusTask_->isFinished();
}

void MainWindow::focusNotesSoon() {
    if (settings_.isPresented.get()) {
        return;
    }
    // A new request replaces a loop still running, so two loops never compete for focus.
    notesFocusTask_.reset();
    QPointer<MainWindow> self(this);
    notesFocusTask_ = AttemptLoop::start(
        *services_.queue, services_.clock, kNotesFocusAttempts, kNotesFocusInterval, [self] {
            // A try answers true even when it has just succeeded; the next one sees notesFocused()
            // and answers false. Settings opening in the meantime end it the same way.
            if (!self || self->settings_.isPresented.get() || self->notesFocused()) {
                return false;
            }
            self->focusNotes();
            return true;
        });
}

bool MainWindow::presentSettings(QWidget* view) {
    if (view == nullptr || background_ == nullptr) {
        return false;
    }
    // Must be taken before clearFocus() below, after which the window no longer has a focus widget
    // to remember.
    FocusBookmark bookmark(window_.get(), background_);
    // Ends any edit in the content; a Qt widget always gives the focus up.
    if (QWidget* focus = window_->focusWidget()) {
        focus->clearFocus();
    }
    // A notes loop left running could pull focus back under the card.
    notesFocusTask_.reset();
    focusBookmark_ = std::move(bookmark);
    // A child of the content, so it covers exactly that area; eventFilter() resizes it along with
    // the content.
    auto* overlay = new SettingsOverlayView(view, settingsSize_, background_);
    overlay->setGeometry(background_->rect());
    overlay->raise();
    overlay->show();
    overlay_ = overlay;
    host_->setSettingsOverlay(overlay);
    return true;
}

void MainWindow::dismissSettings(bool restoreFocus) {
    host_->setSettingsOverlay(nullptr);
    if (QWidget* focus = window_->focusWidget()) {
        focus->clearFocus();
    }
    if (SettingsOverlayView* overlay = overlay_.data()) {
        // The settings model keeps its view for the next presentation.
        QWidget* view = overlay->settingsHost();
        // Unparented before the delete, because a Qt parent destroys its children and the view
        // would go with the overlay.
        view->hide();
        view->setParent(nullptr);
        delete overlay;
    }
    overlay_ = nullptr;
    // Moving from an optional leaves it engaged, so it is emptied explicitly. This happens even
    // without restoreFocus: a bookmark serves one presentation at most.
    std::optional<FocusBookmark> bookmark = std::move(focusBookmark_);
    focusBookmark_.reset();
    if (!restoreFocus) {
        return;
    }
    QPointer<MainWindow> self(this);
    services_.queue->async([self, bookmark = std::move(bookmark)] {
        // Checked when the closure runs, not when it is queued: by then settings may have opened
        // again or the window may have been hidden, and focus must stay where it is.
        if (!self || self->settings_.isPresented.get() || !self->window_->isVisible()) {
            return;
        }
        const FocusBookmark::Admit admit = [&](QWidget* widget) {
            return self->host_->makeFirstResponder(widget);
        };
        if (bookmark && bookmark->restore(self->window_.get(), admit)) {
            return;
        }
        // The fallback when there is no bookmark or its widget is gone, moved or refused.
        if (QWidget* catcher = catcherIn(self->background_)) {
            self->host_->makeFirstResponder(catcher);
        }
    });
}

// Leaves focus alone when it already lies within the settings, so a field being edited there keeps
// it.
void MainWindow::focusSettings() {
    SettingsOverlayView* overlay = overlay_.data();
    if (overlay != nullptr && !host_->isSettingsResponder(window_->focusWidget())) {
        host_->makeFirstResponder(overlay);
    }
}

// Searches all descendants, so the delete alert of MainWindowContent counts while it shows. Hidden
// dialogs and those with another modality do not.
bool MainWindow::hasSheet() const {
    const auto dialogs = window_->findChildren<QDialog*>();
    return std::any_of(dialogs.begin(), dialogs.end(), [](const QDialog* dialog) {
        return dialog->isVisible() && dialog->windowModality() == Qt::WindowModal;
    });
}

// Holds one tab: a second request made during the same sheet replaces the first.
void MainWindow::holdSettings(SettingsWindow::Tab tab) {
    pendingSettings = tab;
}

void MainWindow::sheetEnded() {
    if (!pendingSettings) {
        return;
    }
    const SettingsWindow::Tab tab = *pendingSettings;
    // Emptied before the work is queued, so a second call cannot open the settings twice.
    pendingSettings.reset();
    QPointer<MainWindow> self(this);
    services_.queue->async([self, tab] {
        if (self) {
            self->settings_.show(tab);
        }
    });
}

void MainWindow::watchSearchFocus() {
    QPointer<MainWindow> self(this);
    withObservationTracking(
        [this] {
            // Read for the sake of the tracking, which notes the states touched here; the values
            // themselves are not used.
            state_.searchFocused.get();
            state_.sidebarVisible.get();
        },
        [self] {
            if (!self) {
                return;
            }
            self->services_.queue->async([self] {
                if (self) {
                    self->searchFocusChanged();
                }
            });
        });
}

// A wanted search field comes first. Otherwise focus moves only when the sidebar is hidden and no
// widget holds it, so hiding the sidebar while typing in an editor does not interrupt the typing.
void MainWindow::searchFocusChanged() {
    if (!settings_.isPresented.get()) {
        QWidget* field = searchFieldIn(background_);
        if (state_.searchFocused.get() && field != nullptr) {
            host_->makeFirstResponder(field);
        } else if (!state_.sidebarVisible.get()) {
            QWidget* focus = window_->focusWidget();
            if (focus == nullptr || focus == window_.get()) {
                if (QWidget* catcher = catcherIn(background_)) {
                    host_->makeFirstResponder(catcher);
                }
            }
        }
    }
    // Registers again for the next change. It stands outside the settings test, since otherwise a
    // change made while settings show would end the watching for good.
    watchSearchFocus();
}

} // namespace tamsel::app
