/*
 * Draws one vocabulary entry as a fixed snapshot: the constructor builds the labels and, when
 * highlighted, the remove button, and nothing updates them afterwards. Clicks and pointer movement
 * go out through the handlers, so a hover changes nothing here by itself. The highlight is read
 * again at paint time for the tint, which lies behind the child widgets.
 */
#include "TamselVoice/Views/Detail/VocabularyRow.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Theme/Symbols.h"
#include "TamselVoice/Views/Pages/PageText.h"

namespace tamsel::app {
namespace {

// The small cross on a faint circle.
class VocabularyRemoveButton : public QAbstractButton {
public:
    explicit VocabularyRemoveButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(22, 22);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = ThemeEnvironment::appearance(this);
        QColor circle = Palette::t1.resolve(appearance);
        // Replaces the alpha of the resolved colour, so the circle follows light and dark
        // appearance at the same faint strength.
        circle.setAlphaF(0.07);
        painter.setPen(Qt::NoPen);
        painter.setBrush(circle);
        painter.drawEllipse(QRectF(0, 0, 22, 22));
        Symbols::draw(painter, "xmark", QRectF(6.5, 6.5, 9, 9), Palette::t2.resolve(appearance));
    }
};

} // namespace

VocabularyRow::VocabularyRow(const VocabularyEntry& entry, bool highlighted, bool selected, Handlers handlers,
                             QWidget* parent)
    : QWidget(parent), handlers_(std::move(handlers)), highlighted_(highlighted) {
    setObjectName("vocabulary-row");
    setMinimumHeight(46);
    setAccessibleName(QString::fromStdString(entry.term));
    // Selection shows only here, to assistive tools; the visible look depends on `highlighted`
    // alone.
    setAccessibleDescription(selected ? "selected" : QString());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 7, 16, 7);
    row->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* term =
        pageLabel(QString::fromStdString(entry.term), Fonts::system(14.5, QFont::Medium), Palette::t1, this);
    term->setObjectName("vocabulary-term");
    texts->addWidget(term);
    // An empty spoken form counts as none, so the row never shows a bare pair of quotes.
    if (entry.spoken && !entry.spoken->empty()) {
        QLabel* spoken =
            pageLabel(QString::fromStdString("said as \u201C" + *entry.spoken + "\u201D"),
                      Fonts::system(12, QFont::Normal, Fonts::Design::monospaced), Palette::t2, this);
        spoken->setObjectName("vocabulary-spoken");
        texts->addWidget(spoken);
    }
    row->addLayout(texts);
    row->addStretch(1);
    // Without the highlight the button is never created and `removeButton()` stays null.
    if (highlighted) {
        remove_ = new VocabularyRemoveButton(this);
        remove_->setAccessibleName(QString::fromStdString("Remove " + entry.term));
        QObject::connect(remove_, &QAbstractButton::clicked, this, [this] {
            if (handlers_.remove) {
                handlers_.remove();
            }
        });
        row->addWidget(remove_);
    }
}

void VocabularyRow::paintEvent(QPaintEvent*) {
    if (!highlighted_) {
        return;
    }
    QPainter painter(this);
    QColor tint = Palette::t1.resolve(ThemeEnvironment::appearance(this));
    tint.setAlphaF(0.08);
    painter.fillRect(rect(), tint);
}

void VocabularyRow::mousePressEvent(QMouseEvent* event) {
    // Selection happens on press, not release. Presses on the cross go to that button first, so a
    // left click there removes without selecting.
    if (event->button() == Qt::LeftButton && handlers_.select) {
        handlers_.select();
    }
}

void VocabularyRow::enterEvent(QEnterEvent*) {
    // Moving onto the cross, a child of the row, sends the row no leave event, so the hover holds
    // while the pointer is over it.
    if (handlers_.hover) {
        handlers_.hover(true);
    }
}

void VocabularyRow::leaveEvent(QEvent*) {
    if (handlers_.hover) {
        handlers_.hover(false);
    }
}

} // namespace tamsel::app
