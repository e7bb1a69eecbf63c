#include "TamselVoice/Views/StatusItem/StatusItem.h"

#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <utility>

#include "TamselVoice/App/Termination.h"
#include "TamselVoice/Theme/Palette.h"

namespace tamsel::app {

namespace {

// The tray's mark: the accent's dot.
QIcon statusItemIcon() {
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::orange.resolve(Appearance::dark));
    painter.drawEllipse(QRectF(5, 5, 12, 12));
    return QIcon(pixmap);
}

} // namespace

StatusItem::StatusItem(AppState& state, std::function<void()> openWindow, std::function<void()> toggleMeeting,
                       std::function<void()> openSettings, std::function<void()> checkForUpdates,
                       std::function<void()> verifyHotkey,
                       std::function<void(std::int64_t chars)> announceCopied)
    : state_(state), openWindow_(std::move(openWindow)), toggleMeeting_(std::move(toggleMeeting)),
      openSettings_(std::move(openSettings)), checkForUpdates_(std::move(checkForUpdates)),
      verifyHotkey_(std::move(verifyHotkey)), announceCopied_(std::move(announceCopied)),
      menu_(std::make_unique<QMenu>()), icon_(std::make_unique<QSystemTrayIcon>(statusItemIcon())) {
    QObject::connect(menu_->addAction(QStringLiteral("Open Tamsel Voice")), &QAction::triggered, [this] {
        if (openWindow_) {
            openWindow_();
        }
    });
    menu_->addSeparator();
    QObject::connect(menu_->addAction(QStringLiteral("Quit Tamsel Voice")), &QAction::triggered,
                     [] { Termination::request(); });
    icon_->setToolTip(QStringLiteral("Tamsel Voice"));
    icon_->setContextMenu(menu_.get());
    icon_->show();
}

StatusItem::~StatusItem() = default;

} // namespace tamsel::app
