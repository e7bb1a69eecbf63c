/*
 * Provides the small square icons for applications and symbols. iconFor() turns a theme name or
 * file path into a QIcon once, at construction, and AppIcon paints that or a drawn tile if it is
 * null. IconWell paints a named symbol on glass instead. The two functions at the end choose
 * between these widgets, depending on whether an application is known.
 */
#include "TamselVoice/Views/Design/AppIcons.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include "TamselVoice/State/Design/AppIdentity.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Theme/Shapes.h"
#include "TamselVoice/Theme/Symbols.h"
#include "TamselVoice/Views/Design/Glass.h"

namespace tamsel::app {

QIcon AppIcon::iconFor(const std::string& icon) {
    QString name = QString::fromStdString(icon);
    // A leading slash marks a path. A missing or unreadable file goes straight to the generic icon
    // and is not tried as a theme name.
    if (name.startsWith('/')) {
        if (QFileInfo(name).isFile() && QImageReader(name).canRead()) {
            return QIcon(name);
        }
    } else if (!name.isEmpty() && QIcon::hasThemeIcon(name)) {
        return QIcon::fromTheme(name);
    }
    return QIcon::fromTheme(
        QString::fromUtf8(AppIdentity::genericIcon.data(), qsizetype(AppIdentity::genericIcon.size())));
}

AppIcon::AppIcon(const std::string& icon, double size, QWidget* parent)
    : QWidget(parent), icon_(iconFor(icon)) {
    // The size is cut to whole pixels, so 16.9 gives a square of 16.
    setFixedSize(int(size), int(size));
    setAttribute(Qt::WA_TranslucentBackground);
}

void AppIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!icon_.isNull()) {
        icon_.paint(&painter, rect());
        return;
    }
    // No theme has the generic icon: a plain rounded tile with a window bar.
    Appearance appearance = ThemeEnvironment::appearance(this);
    // For a size of 16 the tile is 14 wide with corners of 3.08, and the bar is 8.4 by 1.4,
    // starting at 3.8 from the left and 5.2 from the top.
    QRectF tile = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.fillPath(roundedRectanglePath(tile, tile.width() * 0.22), Palette::t3.resolve(appearance));
    painter.fillRect(QRectF(tile.left() + tile.width() * 0.2, tile.top() + tile.height() * 0.3,
                            tile.width() * 0.6, tile.height() * 0.1),
                     Palette::page.resolve(appearance));
}

IconWell::IconWell(const QString& symbol, double size, QWidget* parent) : QWidget(parent), symbol_(symbol) {
    setFixedSize(int(size), int(size));
    setAttribute(Qt::WA_TranslucentBackground);
}

void IconWell::paintEvent(QPaintEvent*) {
    Appearance appearance = ThemeEnvironment::appearance(this);
    QPainter painter(this);
    QRectF square(rect());
    paintGlass(painter, roundedRectanglePath(square, square.width() * 0.26), appearance);
    // For a size of 16 the symbol is 8.8 on a side and starts at 3.6, which centres it in the
    // well.
    double side = square.width() * 0.55;
    Symbols::draw(painter, symbol_,
                  QRectF(square.center().x() - side / 2, square.center().y() - side / 2, side, side),
                  Palette::t2.resolve(appearance));
}

QWidget* makeMeetingSourceIcon(const std::string& source, QWidget* parent) {
    // A source that matches no application gives an empty result and falls through to the well.
    if (std::optional<AppIdentity::Info> info = AppIdentity::shared().named(source)) {
        return new AppIcon(info->icon, 16, parent);
    }
    return new IconWell("person.2.fill", 16, parent);
}

QWidget* makeDictationTargetIcon(const std::optional<std::string>& bundleID, double size, QWidget* parent) {
    if (bundleID) {
        // The lookup result is used without a check; if its icon name leads nowhere, AppIcon falls
        // back by itself.
        return new AppIcon(AppIdentity::shared().bundle(*bundleID).icon, size, parent);
    }
    return new IconWell("text.cursor", size, parent);
}

} // namespace tamsel::app
