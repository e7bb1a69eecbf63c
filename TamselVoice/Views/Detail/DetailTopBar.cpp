/*
 * Lays out a detail page's top bar as one row and paints the backdrop under it. The actions button
 * owns a menu that starts empty and is filled by the page through menu(). setCapsule swaps an
 * optional widget in just before that button, and the bar owns it from then on. Bar and button
 * resolve their colours at each paint; an icon from detailSymbolIcon keeps the colour it was made
 * with.
 */
#include "TamselVoice/Views/Detail/DetailTopBar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "TamselVoice/State/Detail/MeetingPageValues.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Theme/Symbols.h"
#include "TamselVoice/Views/Design/DaylightPaintView.h"
#include "TamselVoice/Views/Design/Glass.h"
#include "TamselVoice/Views/Design/MeetingMarks.h"

namespace tamsel::app {

MeetingActionsButton::MeetingActionsButton(QWidget* parent)
    : QAbstractButton(parent), menu_(new QMenu(this)) {
    setObjectName("meeting-actions");
    setAccessibleName("Meeting actions");
    setToolTip("Meeting actions");
    setFixedSize(32, 32);
    setCursor(Qt::PointingHandCursor);
    // For a menu 180 wide, x is 32 - 180 = -148, which lines up the two right edges, and y is 32 +
    // 4 = 36. The size is asked for at each click, so entries added since are counted.
    QObject::connect(this, &QAbstractButton::clicked, this, [this] {
        // Hangs from the button's trailing edge, so it stays inside the window.
        menu_->popup(mapToGlobal(QPoint(width() - menu_->sizeHint().width(), height() + 4)));
    });
}

void MeetingActionsButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = ThemeEnvironment::appearance(this);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, 32, 32));
    paintGlass(painter, circle, appearance);
    Symbols::draw(painter, "ellipsis", QRectF(9, 9, 14, 14), Palette::t1.resolve(appearance));
}

QIcon detailSymbolIcon(const QString& symbol, const QWidget* context) {
    QPixmap pixmap(32, 32);
    // 32 pixels at ratio 2 make an icon of 16 × 16 points, so the symbol's 14 leave a margin of 1.
    // The ratio must be set before the painter opens, or the symbol would fill only a quarter of
    // the pixmap.
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    Symbols::draw(painter, symbol, QRectF(1, 1, 14, 14),
                  Palette::t1.resolve(ThemeEnvironment::appearance(context)));
    return QIcon(pixmap);
}

DetailTopBar::DetailTopBar(AppState& state, platform::Date date, QWidget* parent)
    : QWidget(parent), date_(date) {
    setObjectName("detail-top-bar");
    setFixedHeight(barHeight);
    row_ = new QHBoxLayout(this);
    // 54 less 10 above and 10 below leaves 34, enough for the button's 32.
    row_->setContentsMargins(leading(), 10, 48, 10);
    row_->setSpacing(0);
    row_->addWidget(new DetailNavigation(state, date, this), 0, Qt::AlignVCenter);
    row_->addSpacing(16);
    // Takes the spare width and so pushes the capsule and the button to the trailing edge; with
    // none to spare, the 16 before it remains.
    row_->addStretch(1);
    actions_ = new MeetingActionsButton(this);
    row_->addWidget(actions_, 0, Qt::AlignVCenter);
}

int DetailTopBar::leading() const {
    return int(detailTopBarLeading(ThemeEnvironment::daylightInset(this)));
}

void DetailTopBar::setCapsule(QWidget* capsule) {
    // Without this return, passing the present capsule again would delete it and then insert a
    // dead pointer.
    if (capsule == capsule_) {
        return;
    }
    // Deleting the widget also takes it out of the row, so pointers got earlier from capsule() end
    // here. Null stops at this step.
    delete capsule_;
    capsule_ = capsule;
    if (capsule_) {
        // The button's index is looked up each time because it moves as a capsule comes or goes.
        row_->insertWidget(row_->indexOf(actions_), capsule_, 0, Qt::AlignVCenter);
    }
}

void DetailTopBar::showEvent(QShowEvent* event) {
    // The inset is inherited, so it is read again once the bar sits in its window.
    QMargins margins = row_->contentsMargins();
    margins.setLeft(leading());
    row_->setContentsMargins(margins);
    QWidget::showEvent(event);
}

void DetailTopBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Appearance appearance = ThemeEnvironment::appearance(this);
    painter.fillRect(rect(), Palette::page.resolve(appearance));
    // The daylight is laid out for a height of 160 and cut at the bar's 54, so just its top part
    // shows.
    painter.setClipRect(rect());
    DaylightPaintView::paint(painter, QRectF(0, 0, width(), 160), SidebarSection::meetings, date_, false,
                             appearance);
}

} // namespace tamsel::app
