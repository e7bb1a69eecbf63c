/*
 * Lays out one row from the leading edge: the icon with an optional name, the time texts, then the
 * attendees if there are any. The name and time labels come from one helper, which fixes their
 * size and paints their words for the date; the attendee label is given the same painting
 * afterwards.
 */
#include "TamselVoice/Views/Blocks/MetaLine.h"

#include <QHBoxLayout>
#include <QLabel>

#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Views/Blocks/Attendees.h"
#include "TamselVoice/Views/Design/PaintedWords.h"

namespace tamsel::app {
namespace {

QLabel* metaLineText(const std::string& text, const QFont& font, platform::Date date, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setFont(font);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    PaintedWords::apply(label, date, true);
    return label;
}

} // namespace

MetaLine::MetaLine(platform::Date date, std::optional<std::string> name, std::vector<std::string> times,
                   std::vector<std::string> attendees, QWidget* icon, QWidget* parent)
    : QWidget(parent), icon_(icon) {
    // Set before the labels are made, because the name and the attendee names take their font from
    // font().
    setFont(Fonts::system(13));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    // A nested layout, so that 6 separates icon and name while the outer 16 separates the groups.
    auto* lead = new QHBoxLayout();
    lead->setSpacing(6);
    // `icon` must not be null; the new parent deletes it along with the row.
    icon_->setParent(this);
    lead->addWidget(icon_, 0, Qt::AlignVCenter);
    if (name) {
        nameLabel_ = metaLineText(*name, font(), date, this);
        lead->addWidget(nameLabel_, 0, Qt::AlignVCenter);
    }
    layout->addLayout(lead);

    QFont timeFont = Fonts::system(12.5, QFont::Normal, Fonts::Design::monospaced);
    for (const std::string& time : times) {
        QLabel* label = metaLineText(time, timeFont, date, this);
        timeLabels_.push_back(label);
        layout->addWidget(label, 0, Qt::AlignVCenter);
    }
    if (!attendees.empty()) {
        // `attendees` is moved from here, so nothing below may read it.
        attendees_ = new Attendees(std::move(attendees), this);
        attendees_->namesLabel()->setFont(font());
        PaintedWords::apply(attendees_->namesLabel(), date, true);
        layout->addWidget(attendees_, 0, Qt::AlignVCenter);
    }
    // Takes up the spare width, which keeps the facts together at the leading edge.
    layout->addStretch(1);
}

} // namespace tamsel::app
