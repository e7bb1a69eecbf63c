/*
 * Builds the application's menu bar and routes its items to the settings window, the delegate, the
 * termination request, the active window or the focused text field. Every item goes through one
 * helper that ties an action to a callback, and the Edit items share a dispatcher that picks its
 * target when the item is triggered. An observer set up at the end asks the delegate whether three
 * of the items are enabled. The callbacks hold the settings window and the delegate by reference,
 * so both must outlive the bar's actions.
 */
#include "TamselVoice/App/MainMenu.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <functional>

#include "TamselVoice/App/AppDelegate.h"
#include "TamselVoice/Shell/Termination.h"
#include "TamselVoice/Views/Design/ObservedRender.h"
#include "TamselVoice/Views/Settings/SettingsWindow.h"

namespace tamsel::app {

namespace {

// The switch that carries these out has no default: a command added here without a case there does
// nothing when triggered.
enum class EditCommand { undo, redo, cut, copy, paste, selectAll };

// The standard editing command, sent to the text field that has the keyboard focus.
void sendEditCommand(EditCommand command) {
    // Null when no widget of the application has the focus; the casts below then all give null and
    // the command is dropped.
    QWidget* focused = QApplication::focusWidget();
    // Generic because the three editor classes have these slots under the same names but no common
    // base that declares them.
    auto perform = [command](auto* editor) {
        switch (command) {
        case EditCommand::undo:
            editor->undo();
            break;
        case EditCommand::redo:
            editor->redo();
            break;
        case EditCommand::cut:
            editor->cut();
            break;
        case EditCommand::copy:
            editor->copy();
            break;
        case EditCommand::paste:
            editor->paste();
            break;
        case EditCommand::selectAll:
            editor->selectAll();
            break;
        }
    };
    // None of the three classes derives from another, so the order of the casts doesn't matter,
    // and subclasses of each match too. A focused widget of another kind ignores the command.
    if (auto* line = qobject_cast<QLineEdit*>(focused)) {
        perform(line);
    } else if (auto* text = qobject_cast<QTextEdit*>(focused)) {
        perform(text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focused)) {
        perform(plain);
    }
}

// The menu owns the returned action. An empty key, passed as {}, leaves the item without a
// shortcut.
QAction* addMenuItem(QMenu* menu, const QString& title, const QKeySequence& key,
                     std::function<void()> action) {
    QAction* item = menu->addAction(title);
    if (!key.isEmpty()) {
        item->setShortcut(key);
    }
    // No context object is given, so the connection lasts as long as the action, and whatever the
    // callback captured must last as long too.
    QObject::connect(item, &QAction::triggered, [action = std::move(action)] { action(); });
    return item;
}

} // namespace

// The bar is returned without a parent, so the caller must place or delete it; its menus and their
// actions go with it.
QMenuBar* buildMainMenu(SettingsWindow& settings, AppDelegate& delegate) {
    auto* bar = new QMenuBar();

    QMenu* application = bar->addMenu(QStringLiteral("Tamsel Voice"));
    QAction* about = addMenuItem(application, QStringLiteral("About Tamsel Voice"), {},
                                 [&delegate] { delegate.showAbout(); });
    application->addSeparator();
    addMenuItem(application, QStringLiteral("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
                [&settings] { settings.openFromMenu(); });
    application->addSeparator();
    addMenuItem(application, QStringLiteral("Quit Tamsel Voice"), QKeySequence(Qt::CTRL | Qt::Key_Q),
                [] { Termination::request(); });

    QMenu* file = bar->addMenu(QStringLiteral("File"));
    QAction* newMeeting = addMenuItem(file, QStringLiteral("New Meeting"), QKeySequence(Qt::CTRL | Qt::Key_N),
                                      [&delegate] { delegate.newMeetingFromMenu(); });

    QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
    addMenuItem(edit, QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z),
                [] { sendEditCommand(EditCommand::undo); });
    addMenuItem(edit, QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                [] { sendEditCommand(EditCommand::redo); });
    edit->addSeparator();
    addMenuItem(edit, QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X),
                [] { sendEditCommand(EditCommand::cut); });
    addMenuItem(edit, QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
                [] { sendEditCommand(EditCommand::copy); });
    addMenuItem(edit, QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V),
                [] { sendEditCommand(EditCommand::paste); });
    addMenuItem(edit, QStringLiteral("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A),
                [] { sendEditCommand(EditCommand::selectAll); });
    // Shortcuts of the menu bar would take these keys from the text fields; the fields answer them.
    for (QAction* item : edit->actions()) {
        // With this context a key matches only while the widget holding the action has the focus.
        // Ctrl+C typed in a text field therefore reaches the field as a key press, while the menu
        // still shows the shortcut. The loop covers only items already added, so a new Edit item
        // belongs above it.
        item->setShortcutContext(Qt::WidgetShortcut);
    }

    QMenu* window = bar->addMenu(QStringLiteral("Window"));
    addMenuItem(window, QStringLiteral("Minimize"), QKeySequence(Qt::CTRL | Qt::Key_M), [] {
        // Null when none of the application's windows is active; the item then does nothing.
        if (QWidget* active = QApplication::activeWindow()) {
            active->showMinimized();
        }
    });
    addMenuItem(window, QStringLiteral("Close"), QKeySequence(Qt::CTRL | Qt::Key_W), [] {
        if (QWidget* active = QApplication::activeWindow()) {
            // Goes through the window's close event, which the window may refuse.
            active->close();
        }
    });

    QMenu* help = bar->addMenu(QStringLiteral("Help"));
    QAction* agents = addMenuItem(help, QStringLiteral("Use with AI Apps…"), {},
                                  [&delegate] { delegate.openAgentsPage(); });

    // Validated whenever what the answers read changes, not only when a menu opens: a disabled item's
    // shortcut is dead too, and Ctrl+N must work again as soon as the settings card goes.
    observeState(bar, [&delegate, about, newMeeting, agents] {
        // The actions are captured as plain pointers owned by the bar's menus, so this must not
        // run once the bar is gone. Items not listed here stay enabled.
        about->setEnabled(delegate.validateMenuItem(AppDelegate::MenuItem::about));
        newMeeting->setEnabled(delegate.validateMenuItem(AppDelegate::MenuItem::newMeeting));
        agents->setEnabled(delegate.validateMenuItem(AppDelegate::MenuItem::agentsPage));
    });
    return bar;
}

} // namespace tamsel::app
