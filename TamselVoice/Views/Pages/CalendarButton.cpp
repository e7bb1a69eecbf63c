/*
 * Paints a button with a calendar label that opens and closes the calendar checklist. A click only
 * flips calendarChecklistOpen in the app state; render(), which has to run after such a change,
 * brings the label, the dots and the popup in line with the state, so it does not matter who
 * changed the flag. sizeHint() and paintEvent() walk the same row of symbol, dots, label and
 * chevron and must be changed together.
 */
#include "TamselVoice/Views/Pages/CalendarButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/MainWindow/CalendarGroups.h"
#include "TamselVoice/State/Pages/MeetingRowsModel.h"
#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Theme/Symbols.h"
#include "TamselVoice/Views/Design/Glass.h"
#include "TamselVoice/Views/Pages/CalendarChecklist.h"

namespace tamsel::app {
namespace {

QFont calendarButtonFont(CalendarButton::Look look) {
    return look == CalendarButton::Look::home ? Fonts::system(12) : Fonts::system(13, QFont::Medium);
}

constexpr double calendarButtonGap(CalendarButton::Look look) {
    return look == CalendarButton::Look::home ? 5 : 6;
}

} // namespace

CalendarButton::CalendarButton(Look look, AppState& state, const WindowActions& actions, QWidget* parent)
    : QAbstractButton(parent), look_(look), state_(state), actions_(actions) {
    setObjectName("calendar-button");
    setCursor(Qt::PointingHandCursor);
    setToolTip("Choose which calendars appear in Tamsel Voice");
    connect(this, &QAbstractButton::clicked, this,
            [this] { state_.calendarChecklistOpen.set(!state_.calendarChecklistOpen.get()); });
}

void CalendarButton::render() {
    const std::vector<CalendarInfo>& calendars = state_.calendarInfos.get();
    label_ = QString::fromStdString(MeetingRowsModel::calendarLabel(calendars));
    dots_ =
        look_ == Look::meetings ? MeetingRowsModel::calendarDots(calendars) : std::vector<std::uint32_t>{};
    setAccessibleName(label_);
    // The new label may need another width, and the repaint is asked for separately in case the
    // size stays the same.
    updateGeometry();
    update();
    const bool open = state_.calendarChecklistOpen.get();
    if (open && !popup_) {
        // Once laid out in its row, so the checklist opens under it.
        QTimer::singleShot(0, this, [this] {
            // Checked again, since by now the flag may be cleared, the button hidden, or the popup
            // opened by an earlier queued call. With this as the timer's context, the call is
            // dropped if the button is destroyed first.
            if (state_.calendarChecklistOpen.get() && !popup_ && isVisible()) {
                popup_ = CalendarChecklist::showPopup(state_, actions_, this);
            }
        });
    } else if (!open && popup_) {
        popup_->close();
    }
}

QSize CalendarButton::sizeHint() const {
    const QFontMetricsF metrics(calendarButtonFont(look_));
    const double gap = calendarButtonGap(look_);
    const double symbol = metrics.height();
    // The final 9 is the chevron. In the meetings look, a line height of 16, a label of 90 and two
    // dots give 16 + 6 + 90 + 6 + 9 = 127, plus 2 × 12 for the dots, plus 24 for the capsule's
    // ends: 175.
    double width = symbol + gap + metrics.horizontalAdvance(label_) + gap + 9;
    width += double(dots_.size()) * (6 + gap);
    if (look_ == Look::meetings) {
        return {int(std::ceil(width + 24)), 30};
    }
    return {int(std::ceil(width)), int(std::ceil(metrics.height() + 16))};
}

void CalendarButton::paintEvent(QPaintEvent*) {
    const Appearance appearance = ThemeEnvironment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = (look_ == Look::home ? Palette::t2 : Palette::t1).resolve(appearance);
    double x = 0;
    if (look_ == Look::meetings) {
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        paintGlass(painter, capsule, appearance);
        // Half of the 24 that sizeHint() adds; the other half stays free after the chevron.
        x = 12;
    }
    const QFont font = calendarButtonFont(look_);
    const QFontMetricsF metrics(font);
    const double gap = calendarButtonGap(look_);
    const double middle = height() / 2.0;
    const double symbol = metrics.height();
    Symbols::draw(painter, "calendar", QRectF(x, middle - symbol / 2, symbol, symbol), ink);
    x += symbol + gap;
    for (std::uint32_t colorHex : dots_) {
        const CalendarGroups::Color colour = CalendarGroups::color(colorHex);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(float(colour.red), float(colour.green), float(colour.blue)));
        painter.drawEllipse(QRectF(x, middle - 3, 6, 6));
        x += 6 + gap;
    }
    painter.setFont(font);
    painter.setPen(ink);
    const double textWidth = metrics.horizontalAdvance(label_);
    // The box is one wider than the text to absorb rounding, but x moves on by the bare text
    // width, as sizeHint() counts it.
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
    x += textWidth + gap;
    Symbols::draw(painter, "chevron.down", QRectF(x, middle - 4.5, 9, 9), ink);
}

} // namespace tamsel::app
