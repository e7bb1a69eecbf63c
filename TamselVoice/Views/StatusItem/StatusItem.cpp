/*
 * Builds the tray menu once and then keeps it current in two ways. The meeting item and the recent
 * dictations are read from the state just before their menu shows, so they cost nothing while it
 * is closed. The icon has to be right at all times, so observe() watches the state and refresh()
 * swaps the picture when recording starts or stops. The state is held by reference and must
 * outlive this object.
 */
#include "TamselVoice/Views/StatusItem/StatusItem.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <utility>

#include "TamselVoice/Shell/Termination.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/ProblemReport.h"
#include "TamselVoice/State/StatusItem/StatusMenu.h"

namespace tamsel::app {

namespace {

// The bird, with its breast drawn over it while recording; both sizes of the artwork, 19 x 18 points.
QIcon birdIcon(bool recording) {
    QIcon icon;
    for (const QString& suffix : {QString(), QStringLiteral("@2x")}) {
        // The glyph is loaded again on each call, so a breast painted into it never carries over
        // to the idle icon.
        QPixmap glyph(QStringLiteral(":/MenuBar/menubar-glyph%1.png").arg(suffix));
        if (recording) {
            const QPixmap breast(QStringLiteral(":/MenuBar/menubar-breast%1.png").arg(suffix));
            QPainter painter(&glyph);
            painter.drawPixmap((glyph.width() - breast.width()) / 2, (glyph.height() - breast.height()) / 2,
                               breast);
        }
        icon.addPixmap(glyph);
    }
    return icon;
}

} // namespace

StatusItem::StatusItem(AppState& state, std::function<void()> openWindow, std::function<void()> toggleMeeting,
                       std::function<void()> openSettings, std::function<void()> checkForUpdates,
                       std::function<void()> verifyHotkey,
                       std::function<void(std::int64_t chars)> announceCopied, RePaste::Environment rePaste)
    : state_(state), openWindow_(std::move(openWindow)), toggleMeeting_(std::move(toggleMeeting)),
      openSettings_(std::move(openSettings)), checkForUpdates_(std::move(checkForUpdates)),
      verifyHotkey_(std::move(verifyHotkey)), rePaste_(std::move(announceCopied), std::move(rePaste)),
      recentsMenu_(std::make_unique<QMenu>()), menu_(std::make_unique<QMenu>()),
      icon_(std::make_unique<QSystemTrayIcon>(birdIcon(false))) {
    // Wraps a handed-in function so that an empty one does nothing instead of throwing. The inner
    // lambda keeps a reference, so run() must be given a member such as openWindow_, never a
    // temporary or a constructor argument. The members are declared before the menus and so
    // outlive the actions that call them.
    auto run = [](const std::function<void()>& action) {
        return [&action] {
            if (action) {
                action();
            }
        };
    };
    // This title stands only until the first opening, when menuWillOpen() sets it from the state.
    meetingItem_ = menu_->addAction(QStringLiteral("Start meeting"));
    QObject::connect(meetingItem_, &QAction::triggered, run(toggleMeeting_));
    recentsMenu_->setTitle(QStringLiteral("Recent dictations"));
    // addMenu() does not take ownership, nor does setContextMenu() below. The member order settles
    // the teardown: the icon goes first, then the main menu, then this submenu.
    menu_->addMenu(recentsMenu_.get());
    menu_->addSeparator();
    QAction* open = menu_->addAction(QStringLiteral("Open Tamsel Voice"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    QObject::connect(open, &QAction::triggered, run(openWindow_));
    QAction* updates = menu_->addAction(QStringLiteral("Check for Updates…"));
    updates->setEnabled(static_cast<bool>(checkForUpdates_));
    QObject::connect(updates, &QAction::triggered, run(checkForUpdates_));
    menu_->addSeparator();
    QObject::connect(menu_->addAction(QStringLiteral("Report a problem…")), &QAction::triggered,
                     [this] { ProblemReport::send(state_, true); });
    QAction* settings = menu_->addAction(QStringLiteral("Settings…"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QObject::connect(settings, &QAction::triggered, run(openSettings_));
    QAction* quit = menu_->addAction(QStringLiteral("Quit Tamsel Voice"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QObject::connect(quit, &QAction::triggered, [] { Termination::request(); });

    QObject::connect(menu_.get(), &QMenu::aboutToShow, [this] { menuWillOpen(); });
    QObject::connect(recentsMenu_.get(), &QMenu::aboutToShow, [this] { rebuildRecents(); });

    icon_->setToolTip(QStringLiteral("Tamsel Voice"));
    icon_->setContextMenu(menu_.get());
    icon_->show();
    // Starts the watch once icon_ exists, since refresh() may set its picture at once.
    // isRecording_ begins as false, which matches the birdIcon(false) the icon was made with.
    observe();
}

StatusItem::~StatusItem() {
    *alive_ = false;
}

void StatusItem::menuWillOpen() {
    rePaste_.menuWillOpen();
    if (verifyHotkey_) {
        verifyHotkey_();
    }
    const StatusMenu::MeetingItem item = StatusMenu::meetingItem(state_.activeMeeting.get());
    meetingItem_->setText(QString::fromStdString(item.title));
    meetingItem_->setEnabled(item.enabled);
}

void StatusItem::rebuildRecents() {
    // Deletes the previous actions, and with them their connections to the old texts.
    recentsMenu_->clear();
    const std::vector<StatusMenu::RecentItem> items = StatusMenu::recentItems(state_.dictations.get());
    if (items.empty()) {
        // A disabled line stands in for an empty list, so the submenu still has something to show.
        recentsMenu_->addAction(QString::fromStdString(std::string(StatusMenu::noDictationsTitle)))
            ->setEnabled(false);
        return;
    }
    for (const StatusMenu::RecentItem& item : items) {
        // Dictated text is plain text: an ampersand in it is no mnemonic.
        QAction* action =
            recentsMenu_->addAction(QString::fromStdString(item.title).replace(u'&', QStringLiteral("&&")));
        // The text is captured by value because `items` is gone by the time of the click. It is
        // the unescaped text that gets pasted: "R&D" has its ampersand doubled in the title alone.
        QObject::connect(action, &QAction::triggered, [this, text = item.text] { rePaste_.paste(text); });
    }
}

// Runs refresh() under tracking, so that a change to the state it reads calls the second function.
// That function queues another observe(), which looks again and registers anew; without this the
// icon would follow one change and then stop.
void StatusItem::observe() {
    withObservationTracking([this] { refresh(); },
                            [this, alive = alive_] {
                                // Told inside the change: look again once it is done.
                                QMetaObject::invokeMethod(
                                    menu_.get(),
                                    [this, alive] {
                                        // The flag is shared, so it can still be read after the
                                        // StatusItem is gone. The destructor sets it to false, and
                                        // it has to be tested before `this` is used.
                                        if (*alive) {
                                            observe();
                                        }
                                    },
                                    Qt::QueuedConnection);
                            });
}

void StatusItem::refresh() {
    // The state is read before the early return, so the tracking in observe() registers it even
    // when the icon stays as it is.
    const bool recording = StatusMenu::isRecording(state_.activeMeeting.get());
    // A meeting can change without its recording state changing; the icon is then not rebuilt.
    if (recording == isRecording_) {
        return;
    }
    isRecording_ = recording;
    icon_->setIcon(birdIcon(recording));
}

} // namespace tamsel::app
