/*
 * Sizes and styles a page heading whose height follows its wrapped text. The constructor and
 * styleField apply the same font, top margin, width limit and painted colours, so the label and
 * the field used to edit it line up; a change to one belongs in the other too.
 */
#include "TamselVoice/Views/Blocks/PageTitle.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QLineEdit>

#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Views/Design/PaintedWords.h"

namespace tamsel::app {
namespace {

constexpr double pageTitleTracking = -0.64;

} // namespace

QFont PageTitle::titleFont() {
    QFont font = Fonts::system(38, QFont::Normal, Fonts::Design::serif);
    font.setLetterSpacing(QFont::AbsoluteSpacing, pageTitleTracking);
    return font;
}

PageTitle::PageTitle(const QString& title, platform::Date date, QWidget* parent)
    : LineLimitedLabel(lineLimit, parent) {
    setText(title);
    setFont(titleFont());
    setContentsMargins(0, int(spaceAbove), 0, 0);
    setMaximumWidth(int(widthLimit));
    // The height-for-width flag makes a layout ask again for the height when a narrower column
    // wraps the title onto its second line.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    PaintedWords::apply(this, date, false);
}

void PageTitle::styleField(QLineEdit* field, platform::Date date) {
    field->setFont(titleFont());
    field->setFrame(false);
    field->setMaximumWidth(int(widthLimit));
    field->setContentsMargins(0, int(spaceAbove), 0, 0);
    PaintedWords::apply(field, date, false);
}

QSize PageTitle::sizeHint() const {
    const int width = std::min(LineLimitedLabel::sizeHint().width(), int(widthLimit));
    return QSize(width, heightForWidth(width));
}

// Width may shrink to nothing; the least height is the one at 760, where the text wraps least.
QSize PageTitle::minimumSizeHint() const {
    return QSize(0, heightForWidth(int(widthLimit)));
}

} // namespace tamsel::app
