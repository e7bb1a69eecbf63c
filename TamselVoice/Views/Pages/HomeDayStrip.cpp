/*
 * Draws one calendar day as an hour ruler with a clickable block for each meeting. The strip
 * paints the ruler, the line and the now mark itself, while the blocks are child buttons that
 * layOutBlocks() deletes and builds again on every resize. A resize to a new width also stores
 * that width, from which the size hint works out the strip's height. The current time is fixed at
 * construction, so showing a later moment takes a new strip.
 */
#include "TamselVoice/Views/Pages/HomeDayStrip.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include "Platform/Text/DateFormatter.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Pages/HomeStrip.h"
#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"

namespace tamsel::app {
namespace {

// Multiplies the theme colour's own alpha rather than replacing it: a colour with alpha 0.5 drawn
// at 0.4 ends up at 0.2, so a translucent palette entry stays translucent.
QColor dayStripColour(const ThemeColor& colour, double opacity, Appearance appearance) {
    QColor resolved = colour.resolve(appearance);
    resolved.setAlphaF(float(resolved.alphaF() * opacity));
    return resolved;
}

QString dayStripShortTime(const platform::Date& date) {
    static const platform::DateFormatter formatter(platform::DateFormatter::Style::none,
                                                   platform::DateFormatter::Style::shortStyle);
    return QString::fromStdString(formatter.string(date));
}

} // namespace

// The parameter is moved into block_ by the initialiser list, so the body has to read block_ and
// never block. The click is connected by the strip, not here.
HomeDayBlock::HomeDayBlock(HomeDay::Block block, platform::Date now, QWidget* parent)
    : QAbstractButton(parent), block_(std::move(block)), now_(now) {
    setObjectName("home-day-block");
    setCursor(Qt::PointingHandCursor);
    setToolTip(QString::fromStdString(HomeStrip::blockTooltip(block_.event)));
    setAccessibleName(QString::fromStdString(HomeStrip::blockAccessibilityLabel(block_.event)));
}

double HomeDayBlock::barOpacity() const {
    return HomeStrip::barOpacity(block_.event, now_);
}

void HomeDayBlock::paintEvent(QPaintEvent*) {
    const Appearance appearance = ThemeEnvironment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The bar stops at the block's right edge: with a bar of 100, a width of 80 and an offset of
    // 10 it is drawn 70 long. An offset beyond the width gives 0 instead of a negative rectangle.
    const double barLength = std::max(0.0, std::min(block_.bar, block_.width - block_.barOffset));
    QPainterPath bar;
    bar.addRoundedRect(QRectF(block_.barOffset, 0, barLength, 9), 3, 3);
    painter.fillPath(bar, dayStripColour(Palette::others, barOpacity(), appearance));

    const QFont titleFont = Fonts::system(12, QFont::Medium);
    const QFontMetricsF titleMetrics(titleFont);
    const double titleTop = 9 + 3;
    painter.setFont(titleFont);
    painter.setPen(Palette::t1.resolve(appearance));
    painter.drawText(
        QRectF(0, titleTop, width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignTop,
        titleMetrics.elidedText(QString::fromStdString(block_.event.title), Qt::ElideRight, width()));
    const QFont timeFont = Fonts::system(10, QFont::Normal, Fonts::Design::monospaced);
    painter.setFont(timeFont);
    painter.setPen(Palette::t2.resolve(appearance));
    painter.drawText(
        QRectF(0, titleTop + titleMetrics.height() + 3, width(), QFontMetricsF(timeFont).height()),
        Qt::AlignLeft | Qt::AlignTop, dayStripShortTime(block_.event.start));
}

HomeDayStrip::HomeDayStrip(HomeDay day, AppState& state, platform::Date now, QWidget* parent)
    : QWidget(parent), day_(std::move(day)), state_(state), now_(now), storedWidth_(HomeStrip::initialWidth) {
    setObjectName("home-day-strip");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QString::fromStdString(HomeStrip::accessibilityLabel(now_)));
    layOutBlocks();
}

// The height depends on the lanes the meetings need at the stored width, so a narrower strip may
// ask for a different height.
QSize HomeDayStrip::sizeHint() const {
    return {int(storedWidth_), int(HomeStrip::height(day_.blocks(storedWidth_)))};
}

// A minimum width of 0 lets the page shrink the strip freely, while the height stays at what the
// lanes need.
QSize HomeDayStrip::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void HomeDayStrip::resizeEvent(QResizeEvent* event) {
    // Only a new width asks for another layout pass. The resize that changes just the height in
    // answer to it finds the width already stored, which ends the cycle.
    if (event->size().width() != int(storedWidth_)) {
        storedWidth_ = event->size().width();
        // The lanes at the new width decide the height from the next layout on.
        updateGeometry();
    }
    // Runs even when the stored width is unchanged: a first resize to exactly the initial width
    // skips the branch above, yet the constructor placed the blocks at whatever width the new
    // widget had then.
    layOutBlocks();
}

void HomeDayStrip::layOutBlocks() {
    // The buttons are deleted at once, so pointers taken earlier from blocks() are invalid after a
    // resize.
    for (HomeDayBlock* block : blocks_) {
        delete block;
    }
    blocks_.clear();
    for (HomeDay::Block block : day_.blocks(width() > 0 ? width() : storedWidth_)) {
        auto* button = new HomeDayBlock(block, now_, this);
        button->setGeometry(int(block.x), int(HomeStrip::blockTop(block.lane)), int(block.width),
                            int(HomeStrip::blockHeight));
        connect(button, &QAbstractButton::clicked, this,
                [this, meeting = block.event] { state_.openCalendarMeeting(meeting); });
        // Qt keeps a child hidden when it is added to a parent already on screen, so blocks
        // rebuilt during a resize need this call.
        button->show();
        blocks_.push_back(button);
    }
}

void HomeDayStrip::paintEvent(QPaintEvent*) {
    const Appearance appearance = ThemeEnvironment::appearance(this);
    const double stripWidth = width();
    const double nowX = HomeStrip::position(now_, day_.start, day_.end, stripWidth);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setPen(QPen(dayStripColour(Palette::t3, 0.4, appearance), 1));
    painter.drawLine(QPointF(0, HomeStrip::lineY), QPointF(nowX, HomeStrip::lineY));
    QPen dashed(dayStripColour(Palette::t3, 0.25, appearance), 1, Qt::CustomDashLine, Qt::FlatCap,
                Qt::MiterJoin);
    // Dash lengths count in pen widths, here 1, giving 2 drawn and 3 blank. The flat cap keeps the
    // dashes from growing into the gaps.
    dashed.setDashPattern({2, 3});
    dashed.setMiterLimit(10);
    painter.setPen(dashed);
    painter.drawLine(QPointF(nowX, HomeStrip::lineY), QPointF(stripWidth, HomeStrip::lineY));

    const platform::Calendar calendar = platform::Calendar::current();
    const QFont labelFont = Fonts::system(11, QFont::Normal, Fonts::Design::monospaced);
    const QFontMetricsF labelMetrics(labelFont);
    painter.setFont(labelFont);
    painter.setPen(Palette::t2.resolve(appearance));
    for (const HomeStrip::HourLabel& label : HomeStrip::hourLabels(day_.start, day_.end, stripWidth)) {
        const QString text = QString::fromStdString(HomeStrip::hourText(label.time, calendar));
        const double textWidth = labelMetrics.horizontalAdvance(text);
        // Centred on its hour unless anchored: for x 100 and a text 30 wide, left is 85 centred,
        // 100 leading and 70 trailing.
        double left = label.x - textWidth / 2;
        if (label.anchor == HomeStrip::HourLabel::Anchor::leading) {
            left = label.x;
        } else if (label.anchor == HomeStrip::HourLabel::Anchor::trailing) {
            left = label.x - textWidth;
        }
        painter.drawText(QRectF(left, 0, textWidth + 1, labelMetrics.height()), Qt::AlignLeft | Qt::AlignTop,
                         text);
    }

    // Painted last, so the mark lies over the ruler and its labels. The blocks are children and
    // still paint above it.
    painter.setPen(QPen(dayStripColour(Palette::orange, 0.8, appearance), 1));
    painter.drawLine(QPointF(nowX, HomeStrip::nowLineTop), QPointF(nowX, height()));
    const QString nowText = QString::fromStdString(HomeStrip::nowText(now_, calendar));
    const double nowWidth = labelMetrics.horizontalAdvance(nowText);
    const double centre = HomeStrip::nowLabelCentre(nowX, stripWidth);
    painter.setPen(Palette::orangeText.resolve(appearance));
    painter.drawText(
        QRectF(centre - nowWidth / 2, HomeStrip::nowLabelTop, nowWidth + 1, labelMetrics.height()),
        Qt::AlignLeft | Qt::AlignTop, nowText);
}

} // namespace tamsel::app
