/*
 * Stacks a title over a subtitle and has PaintedWords style both for a given date. The constructor
 * builds the labels and the layout, then goes through setDate(), so first painting and later
 * repainting share one path.
 */
#include "TamselVoice/Views/Design/DaylightHeading.h"

#include <QLabel>
#include <QVBoxLayout>

#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Views/Design/PaintedWords.h"

namespace tamsel::app {
namespace {

QLabel* headingLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Keeps markup in a title from being interpreted: "<b>" appears as typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    return label;
}

} // namespace

DaylightHeading::DaylightHeading(const QString& title, const QString& subtitle, platform::Date date,
                                 QWidget* parent)
    : QWidget(parent),
      title_(headingLabel(title, Fonts::system(40, QFont::Normal, Fonts::Design::serif), this)),
      subtitle_(headingLabel(subtitle, Fonts::system(16), this)), date_(date) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 32);
    layout->setSpacing(8);
    layout->addWidget(title_);
    layout->addWidget(subtitle_);
    setDate(date);
}

// The class handles no change events itself, so its owner has to call this when the date or the
// appearance changes.
void DaylightHeading::setDate(platform::Date date) {
    date_ = date;
    PaintedWords::apply(title_, date_, false);
    PaintedWords::apply(subtitle_, date_, true);
}

} // namespace tamsel::app
