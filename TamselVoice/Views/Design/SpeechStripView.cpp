/*
 * Paints a timeline of speech as bars around a centre line, with optional hour labels above it and
 * a marker for the present. The widget only stores spans and a time range; at each paint it has a
 * chart computed for its current width and passes that to a static painter. That painter needs no
 * widget, so other code can draw the same strip at any origin. Whether a present time is set
 * decides both the marker and the extra label row, and so the height.
 */
#include "TamselVoice/Views/Design/SpeechStripView.h"

#include <algorithm>
#include <iterator>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "Platform/Text/DateFormatter.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Theme/Shapes.h"

namespace tamsel::app {
namespace {

// The label row's 11 plus 8 make 19; paintEvent centres the hours in the upper 15, which leaves 4
// free above the strip.
constexpr double kStripLabelRow = 11 + 8;

QFont stripLabelFont() {
    return Fonts::system(11, QFont::Normal, Fonts::Design::monospaced);
}

QColor withOpacity(QColor color, double opacity) {
    // Scales the alpha the colour already has instead of replacing it: 0.5 at opacity 0.4 becomes
    // 0.2.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QString stripHourText(const platform::Date& date) {
    // The hour alone with the day period where the user's locale has one ("9 AM"), as the locale writes it.
    static const platform::DateFormatter hours(platform::DateFormatter::Style::none,
                                               platform::DateFormatter::Style::shortStyle);
    std::string text = hours.string(date);
    // Short times carry minutes; the strip shows the hour alone.
    size_t colon = text.find(':');
    // Removes the colon and the two characters after it: "9:41 AM" becomes "9 AM" and "14:30"
    // becomes "14". A text without a colon, or with fewer than two characters after it, is kept
    // whole.
    if (colon != std::string::npos && colon + 3 <= text.size()) {
        text.erase(colon, 3);
    }
    return QString::fromStdString(text);
}

} // namespace

SpeechStripView::SpeechStripView(std::vector<SpeechSpan> spans, platform::Date start, platform::Date end,
                                 std::optional<platform::Date> now, bool showsAxis, QWidget* parent)
    : QWidget(parent), spans_(std::move(spans)), start_(start), end_(end), now_(now), showsAxis_(showsAxis) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName("Speech activity, orange for you and gray for others");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Replaces the tail of the spans: with 5 stored, `kept` 3 and 2 added, the last two are swapped
// for the new ones.
void SpeechStripView::updateSpans(std::size_t kept, std::vector<SpeechSpan> added, platform::Date start,
                                  platform::Date end) {
    // Limits `kept` to what is stored, since the erase below must not start past the end.
    kept = std::min(kept, spans_.size());
    // Nothing dropped, nothing added and the same range: the picture would be identical, so no
    // repaint is asked for.
    if (kept == spans_.size() && added.empty() && start == start_ && end == end_) {
        return;
    }
    spans_.erase(spans_.begin() + static_cast<std::ptrdiff_t>(kept), spans_.end());
    spans_.insert(spans_.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    start_ = start;
    end_ = end;
    update();
}

QSize SpeechStripView::sizeHint() const {
    // With a present time the label row is added, so a 44-high strip asks for 63.
    return QSize(400, int(SpeechStrip::height + (now_ ? kStripLabelRow : 0)));
}

QSize SpeechStripView::minimumSizeHint() const {
    // Zero width lets a layout squeeze the strip as far as it likes, while the height stays that
    // of the size hint.
    return QSize(0, sizeHint().height());
}

void SpeechStripView::paintStrip(QPainter& painter, QPointF origin, double width,
                                 const SpeechStrip::Chart& chart, const std::optional<platform::Date>& now,
                                 bool showsAxis, Appearance appearance) {
    // Paired with the restore at the end, so the caller's painter gets back its origin, pen, font
    // and render hints.
    painter.save();
    painter.translate(origin);
    painter.setRenderHint(QPainter::Antialiasing);
    const double centre = SpeechStrip::centreY;
    if (showsAxis) {
        QColor axis = Palette::t3.resolve(appearance);
        painter.setPen(QPen(withOpacity(axis, 0.4), 1));
        painter.drawLine(QPointF(0, centre), QPointF(chart.nowX, centre));
        QPen dashed(withOpacity(axis, 0.25), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Dash lengths count in pen widths; at width 1 this is 2 drawn and 3 left out.
        dashed.setDashPattern({2, 3});
        dashed.setMiterLimit(10);
        painter.setPen(dashed);
        painter.drawLine(QPointF(chart.nowX, centre), QPointF(width, centre));
    }
    QColor you = Palette::orange.resolve(appearance);
    QColor others = Palette::others.resolve(appearance);
    // Bars two widths apart or more share no pixel, so one fill of each side's bars draws what a fill for
    // each bar draws, at a fraction of the cost for a strip of hundreds. Closer bars (a short unit over a
    // long stretch) overlap, where the later one is drawn over the earlier.
    const auto apart =
        std::adjacent_find(chart.bars.begin(), chart.bars.end(), [](const auto& left, const auto& right) {
            return right.x - left.x < 2 * SpeechStrip::barWidth;
        }) == chart.bars.end();
    QPainterPath youBars;
    QPainterPath othersBars;
    for (const SpeechStrip::Bar& bar : chart.bars) {
        QRectF rect(bar.x, centre - bar.height / 2, SpeechStrip::barWidth, bar.height);
        // Bars that may overlap are filled one by one in chart order. Both paths then stay empty,
        // and the two fills after the loop draw nothing.
        if (!apart) {
            painter.fillPath(roundedRectanglePath(rect, 1), bar.you ? you : others);
        } else {
            (bar.you ? youBars : othersBars).addPath(roundedRectanglePath(rect, 1));
        }
    }
    painter.fillPath(othersBars, others);
    painter.fillPath(youBars, you);
    if (now) {
        painter.setPen(QPen(you, 1));
        painter.drawLine(QPointF(chart.nowX, 12), QPointF(chart.nowX, 32));
        static const platform::DateFormatter clock("HH:mm", "en_GB");
        QString time = QString::fromStdString(clock.string(*now));
        QFont font = stripLabelFont();
        QFontMetricsF metrics(font);
        double centreX = SpeechStrip::nowLabelCentreX(chart.nowX, width);
        double textWidth = metrics.horizontalAdvance(time);
        painter.setFont(font);
        painter.setPen(Palette::orangeText.resolve(appearance));
        // The point given is the left end of the baseline, so the ascent is added to put the top
        // of the text at 6. A 30-wide time centred on 100 starts at 85.
        painter.drawText(QPointF(centreX - textWidth / 2, 6 + metrics.ascent()), time);
    }
    painter.restore();
}

void SpeechStripView::paintEvent(QPaintEvent*) {
    Appearance appearance = ThemeEnvironment::appearance(this);
    QPainter painter(this);
    double top = 0;
    if (now_) {
        painter.setFont(stripLabelFont());
        painter.setPen(Palette::t2.resolve(appearance));
        QRectF row(0, 0, width(), 11 + 4);
        painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, stripHourText(start_));
        painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter, stripHourText(end_));
        top = kStripLabelRow;
    }
    // Computed for the width at hand, so a resize or new spans need no stored chart to be
    // refreshed.
    SpeechStrip::Chart chart = SpeechStrip::chart(spans_, start_, end_, now_, width());
    paintStrip(painter, QPointF(0, top), width(), chart, now_, showsAxis_, appearance);
}

} // namespace tamsel::app
