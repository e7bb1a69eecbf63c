/*
 * Fills a capsule row with a countdown, a Join button when the event has a link for it, and a
 * Record button. The countdown is worked out once from the `now` passed in and no timer renews it
 * here, so it keeps showing that moment.
 */
#include "TamselVoice/Views/Blocks/OfferCapsule.h"

#include <QHBoxLayout>
#include <QLabel>

#include "Platform/Net/LinkOpener.h"
#include "TamselVoice/State/Blocks/CapsuleTexts.h"
#include "TamselVoice/State/Design/MeetingCountdown.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Views/Indicator/PillButton.h"

namespace tamsel::app {

OfferCapsule::OfferCapsule(CalendarMeeting event, platform::Date now, std::function<void()> record,
                           QWidget* parent)
    : PillCapsule(10, parent) {
    countdown_ = new QLabel(QString::fromStdString(meetingCountdown(event.start, now)), this);
    countdown_->setTextFormat(Qt::PlainText);
    countdown_->setFont(Fonts::system(13, QFont::Medium));
    QColor faint(Qt::white);
    faint.setAlphaF(0.72f);
    QPalette colours = countdown_->palette();
    colours.setColor(QPalette::WindowText, faint);
    countdown_->setPalette(colours);
    row()->addWidget(countdown_, 0, Qt::AlignVCenter);
    // Without a link `join_` stays null and Record follows the countdown directly. The click
    // handler keeps its own copy of the link, because `event` ends with the constructor.
    if (std::optional<std::string> link = offerJoinLink(event)) {
        // No application for the link: the click does nothing visible and reports nothing.
        join_ = new PillButton(
            "Join", PillButton::Style::secondary, false,
            [link = *link] { platform::LinkOpener::installed()->open(link); }, this);
        row()->addWidget(join_, 0, Qt::AlignVCenter);
    }
    record_ = new PillButton("Record", PillButton::Style::primary, false, std::move(record), this);
    row()->addWidget(record_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

} // namespace tamsel::app
