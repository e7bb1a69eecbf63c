/*
 * Draws the onboarding window's small widgets by hand with QPainter. Colours are resolved from the
 * palette inside each paintEvent, so a repaint picks up the current appearance; the editor inside
 * the practice field is the exception, as its palette is filled once on construction. The setters
 * only store a value and ask for a repaint. The buttons' size hints are measured with the font and
 * text they paint, so the two have to be changed together.
 */
#include "TamselVoice/Views/Onboarding/OnboardingControls.h"

#include <cmath>
#include <utility>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QVBoxLayout>

#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Symbols.h"

namespace tamsel::app {

OnboardingRule::OnboardingRule(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OnboardingRule::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::glassEdge.resolve(ThemeEnvironment::appearance(this)));
}

// Keeps a reference to the colour, not a copy, so the caller must pass one that outlives the
// widget.
OnboardingSymbol::OnboardingSymbol(QString symbol, const ThemeColor& colour, int size, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), colour_(colour) {
    setFixedSize(size, size);
}

void OnboardingSymbol::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Symbols::draw(painter, symbol_, QRectF(rect()), colour_.resolve(ThemeEnvironment::appearance(this)));
}

OnboardingSpinner::OnboardingSpinner(QWidget* parent) : QWidget(parent) {
    setObjectName("onboarding-spinner");
    setFixedSize(14, 14);
    timer_.setInterval(80);
    // The timer runs from construction to destruction, shown or not. Twelve steps of 80 ms make
    // one turn in 0.96 s.
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % 12;
        QWidget::update();
    });
    timer_.start();
}

void OnboardingSpinner::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const QColor ink = Palette::t2.resolve(ThemeEnvironment::appearance(this));
    for (int tick = 0; tick < 12; ++tick) {
        QColor shade = ink;
        // The tick just behind step_ is the brightest and the ones before it fade. With step_ at
        // 3, tick 2 gives (2 - 3 + 12) % 12 = 11 and the full ink, tick 1 gives 10, and tick 3
        // gives 0 and a fifth of the ink. Adding 12 keeps the remainder from going negative.
        shade.setAlphaF(float(ink.alphaF() * (0.2 + 0.8 * (((tick - step_ + 12) % 12) / 11.0))));
        painter.setPen(QPen(shade, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -3), QPointF(0, -6));
        // The rotation adds up over the loop, so the same upright line lands 30 degrees further
        // clockwise each time.
        painter.rotate(30);
    }
}

OnboardingTextButton::OnboardingTextButton(const QString& text, const QFont& font, const ThemeColor& colour,
                                           QWidget* parent)
    : QAbstractButton(parent), colour_(colour) {
    setText(text);
    setAccessibleName(text);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize OnboardingTextButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Rounded up with two to spare, so a fractional text width is not cut at the edge: 40.3 wide
    // gives 43.
    return {int(std::ceil(metrics.horizontalAdvance(text()))) + 2, int(std::ceil(metrics.height())) + 2};
}

void OnboardingTextButton::setOpacity(double opacity) {
    opacity_ = opacity;
    update();
}

void OnboardingTextButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // The factors multiply, and disabled takes precedence over pressed: an opacity of 0.5 on a
    // disabled button paints at 0.5 × 0.4 = 0.2.
    painter.setOpacity(opacity_ * (!isEnabled() ? 0.4 : (isDown() ? 0.7 : 1)));
    painter.setPen(colour_.resolve(ThemeEnvironment::appearance(this)));
    painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

OnboardingPrimaryButton::OnboardingPrimaryButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName("onboarding-primary");
    setFont(Fonts::system(13, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize OnboardingPrimaryButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // The additions are the insets of both sides: 2 × 18 across and 2 × 10 down.
    return {int(std::ceil(metrics.horizontalAdvance(text()))) + 36, int(std::ceil(metrics.height())) + 20};
}

void OnboardingPrimaryButton::paintEvent(QPaintEvent* /*event*/) {
    const Appearance appearance = ThemeEnvironment::appearance(this);
    const bool dark = appearance == Appearance::dark;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before the capsule and the text, so both fade together. A pressed, enabled button paints
    // at 0.8.
    painter.setOpacity(drawnOpacity() * (isDown() ? 0.8 : 1));
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.fillPath(capsule, dark ? Palette::t1.resolve(appearance) : Palette::stage.resolve(appearance));
    painter.setPen(dark ? Palette::page.resolve(appearance) : QColor(Qt::white));
    painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
}

PracticeField::PracticeField(int height, QWidget* parent) : QWidget(parent) {
    setFixedHeight(height);
    editor_ = new QPlainTextEdit(this);
    editor_->setObjectName("onboarding-practice-field");
    editor_->setAccessibleName("Your first dictated sentence");
    editor_->setPlaceholderText("Try saying: Let\u2019s make some time for good ideas.");
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setFont(Fonts::system(16));
    // Without the document's own margin, the layout margins below are the whole inset of the text.
    editor_->document()->setDocumentMargin(0);
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves the focus on instead of typing a tab character, so the keyboard can leave the
    // field.
    editor_->setTabChangesFocus(true);
    // The editor and its viewport paint no background, so the rounded fill drawn by this widget's
    // paintEvent shows through.
    editor_->setStyleSheet("QPlainTextEdit { background: transparent; }");
    editor_->viewport()->setAutoFillBackground(false);
    // Taken once, from the parent, and not again on repaint: a change of appearance needs a newly
    // built field for the text and placeholder colours to follow.
    const Appearance appearance = ThemeEnvironment::appearance(parent);
    QPalette colours = editor_->palette();
    colours.setColor(QPalette::Text, Palette::t1.resolve(appearance));
    colours.setColor(QPalette::PlaceholderText, Palette::t3.resolve(appearance));
    editor_->setPalette(colours);
    // Line spacing 5 beyond the font's own.
    QTextBlockFormat spacing;
    spacing.setLineHeight(5, QTextBlockFormat::LineDistanceHeight);
    QTextCursor cursor(editor_->document());
    cursor.mergeBlockFormat(spacing);
    editor_->setTextCursor(cursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 17, 18, 17);
    layout->addWidget(editor_);
}

void PracticeField::setEmphasised(bool emphasised) {
    emphasised_ = emphasised;
    update();
}

void PracticeField::paintEvent(QPaintEvent* /*event*/) {
    const Appearance appearance = ThemeEnvironment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill(Qt::white);
    fill.setAlphaF(appearance == Appearance::dark ? 0.02F : 0.45F);
    QPainterPath shape;
    // The pen is 1 wide and centred on the path, so moving the path in by 0.5 keeps the border
    // wholly inside the widget instead of losing its outer half.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    painter.fillPath(shape, fill);
    painter.setPen(
        QPen(emphasised_ ? Palette::t2.resolve(appearance) : Palette::glassEdge.resolve(appearance), 1));
    painter.drawPath(shape);
}

} // namespace tamsel::app
