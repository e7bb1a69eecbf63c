/*
 * Builds and paints three small parts of the meeting pages: a back link with keyboard stepping, a
 * line marking the present, and a capsule button. The back link gets its behaviour as three
 * functions, which one constructor takes ready-made and the other binds to the app state. Clicks
 * and shortcuts end in those functions, so the widget itself keeps no selection. The other two mix
 * fixed measures with painting, and their paint code relies on the same offsets as their layout or
 * size hint.
 */
#include "TamselVoice/Views/Design/MeetingMarks.h"

#include <cmath>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShortcut>

#include "Platform/Text/DateFormatter.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Design/BackLink.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Theme/Shapes.h"
#include "TamselVoice/Theme/Symbols.h"
#include "TamselVoice/Theme/ThemeInk.h"
#include "TamselVoice/Views/Design/PaintedWords.h"

namespace tamsel::app {
namespace {

// The back link's face: the chevron symbol and the title in the label's painted colour.
class BackLinkButton : public QAbstractButton {
public:
    BackLinkButton(const QString& title, platform::Date date, QWidget* parent) : QAbstractButton(parent) {
        setText(title);
        setFont(Fonts::system(13));
        setCursor(Qt::PointingHandCursor);
        // This label is never shown: it only holds the palette that PaintedWords writes, and
        // paintEvent reads the ink back from it. Without the hide it would appear together with
        // the button.
        colours_ = new QLabel(this);
        colours_->hide();
        PaintedWords::apply(colours_, date, true);
    }

    QSize sizeHint() const override {
        QFontMetricsF metrics(font());
        // The chevron takes a square as wide as the font is high, then a gap of 4, then the title:
        // height 16 and a 60-wide title give 80 by 16. Rounding up keeps the title from being
        // elided at its natural size.
        return QSize(int(std::ceil(metrics.height() + 4 + metrics.horizontalAdvance(text()))),
                     int(std::ceil(metrics.height())));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor ink = colours_->palette().color(QPalette::WindowText);
        QFontMetricsF metrics(font());
        double side = metrics.height();
        Symbols::draw(painter, "chevron.left", QRectF(0, (height() - side) / 2, side, side), ink);
        painter.setPen(ink);
        painter.drawText(QRectF(side + 4, 0, width() - side - 4, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         metrics.elidedText(text(), Qt::ElideRight, width() - side - 4));
    }

private:
    QLabel* colours_;
};

// The functions hold the state by reference, so it must outlive any widget that is given them.
DetailNavigation::Actions actionsOfState(AppState& state) {
    return DetailNavigation::Actions{
        [&state] {
            // An empty selection is what leaves the detail page here; the home speech is refreshed
            // only after that.
            state.applySelection(std::nullopt);
            state.refreshHomeSpeech();
        },
        [&state](int offset) { return state.adjacentMeeting(offset); },
        [&state](const WindowSelection& selection) { state.applySelection(selection); },
    };
}

} // namespace

// The title is read from the state once, here, and later changes of the origin do not reach the
// button.
DetailNavigation::DetailNavigation(AppState& state, platform::Date date, QWidget* parent)
    : DetailNavigation(QString::fromStdString(backLinkTitle(state.detailOrigin.get())), actionsOfState(state),
                       date, parent) {}

DetailNavigation::DetailNavigation(const QString& title, Actions actions, platform::Date date,
                                   QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), button_(new BackLinkButton(title, date, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button_, 0, Qt::AlignLeft);
    QObject::connect(button_, &QAbstractButton::clicked, this, [this] {
        if (actions_.back) {
            actions_.back();
        }
    });
    auto* back = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), this);
    // The shortcut clicks the button instead of calling the action, so mouse and keyboard share
    // one path and a disabled button ignores both.
    QObject::connect(back, &QShortcut::activated, button_, &QAbstractButton::click);
    auto* previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Left), this);
    QObject::connect(previous, &QShortcut::activated, this, [this] { step(-1); });
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Right), this);
    QObject::connect(next, &QShortcut::activated, this, [this] { step(+1); });
}

QString DetailNavigation::title() const {
    return button_->text();
}

// Moves to the meeting `offset` places away. At either end of the timeline `adjacent` gives
// nothing and the page stays as it is; a caller that left out either function gets shortcuts that
// do nothing.
void DetailNavigation::step(int offset) {
    // Asked again at the key press: the neighbour may have gone since the page was drawn.
    if (!actions_.adjacent || !actions_.open) {
        return;
    }
    if (std::optional<WindowSelection> neighbour = actions_.adjacent(offset)) {
        actions_.open(*neighbour);
    }
}

MeetingNowLine::MeetingNowLine(platform::Date date, QWidget* parent) : QWidget(parent) {
    static const platform::DateFormatter shortTime(platform::DateFormatter::Style::none,
                                                   platform::DateFormatter::Style::shortStyle);
    label_ = new QLabel(QString::fromUtf8("Now · ") + QString::fromStdString(shortTime.string(date)), this);
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(Fonts::system(11, QFont::Medium));
    // Fixed at its own size, so the stretch below takes the remaining width, where paintEvent
    // draws the rule.
    label_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ThemeInk::set(label_, Palette::orangeText);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(label_);
    layout->addStretch(1);
}

void MeetingNowLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // QRect's right() is the last pixel inside, hence the + 1; the 8 is the gap. A label at 0 that
    // is 70 wide has right() 69, so the rule starts at 78.
    double left = label_->geometry().right() + 1 + 8;
    painter.fillRect(QRectF(left, height() / 2.0 - 0.5, width() - left, 1),
                     Palette::orange.resolve(ThemeEnvironment::appearance(this)));
}

RecordAction::RecordAction(std::function<void()> record, QWidget* parent) : QAbstractButton(parent) {
    setText("Record");
    setCursor(Qt::PointingHandCursor);
    QObject::connect(this, &QAbstractButton::clicked, this, [record = std::move(record)] {
        if (record) {
            record();
        }
    });
}

QSize RecordAction::sizeHint() const {
    QFontMetricsF metrics(font());
    // Left padding 13, dot 7, gap 7, the text, right padding 13: a 45-wide text gives 85.
    // paintEvent repeats these numbers, so change both together.
    return QSize(int(std::ceil(13 + 7 + 7 + metrics.horizontalAdvance(text()) + 13)), 28);
}

void RecordAction::paintEvent(QPaintEvent*) {
    bool dark = ThemeEnvironment::appearance(this) == Appearance::dark;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The capsule stays 28 high and is centred when the button is taller: at height 40 it starts
    // at 6.
    QRectF capsule(0, (height() - 28) / 2.0, width(), 28);
    painter.fillPath(capsulePath(capsule),
                     dark ? QColor(Qt::white) : Palette::stage.resolve(Appearance::light));
    QPainterPath dot;
    dot.addEllipse(QRectF(13, capsule.center().y() - 3.5, 7, 7));
    // The dot uses the light orange in both appearances, unlike the fill and the text, which
    // switch with `dark`.
    painter.fillPath(dot, Palette::orange.resolve(Appearance::light));
    painter.setPen(dark ? Palette::ink.resolve(Appearance::dark) : QColor(Qt::white));
    painter.drawText(QRectF(13 + 7 + 7, capsule.top(), width() - 27, 28), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}

} // namespace tamsel::app
