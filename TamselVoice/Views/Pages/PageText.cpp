#include "TamselVoice/Views/Pages/PageText.h"

#include <cmath>

#include <QFontMetricsF>
#include <QResizeEvent>

#include "TamselVoice/Theme/Appearance.h"

namespace tamsel::app {
namespace {

void colourPageLabel(QLabel* label, const ThemeColor& colour, QWidget* parent, double opacity) {
    QColor resolved = colour.resolve(ThemeEnvironment::appearance(parent));
    resolved.setAlphaF(float(resolved.alphaF() * opacity));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, resolved);
    label->setPalette(palette);
    // Inside a button a label would take the button's text role and miss its colour.
    label->setForegroundRole(QPalette::WindowText);
}

// Shows its whole text while it fits and the text cut with "…" when it does not; asks for no width.
class ElidedPageLabel : public QLabel {
public:
    ElidedPageLabel(const QString& text, QWidget* parent) : QLabel(parent), whole_(text) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setToolTip({});
        QLabel::setText(whole_);
    }

    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override {
        return {int(QFontMetricsF(font()).horizontalAdvance(whole_)) + 1, QLabel::sizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::setText(QFontMetricsF(font()).elidedText(whole_, Qt::ElideRight, event->size().width()));
        QLabel::resizeEvent(event);
    }

private:
    QString whole_;
};

// Asks for room for the whole text, settles for the fallback's.
class WholeOrFallbackLabel : public QLabel {
public:
    WholeOrFallbackLabel(const QString& whole, const QString& fallback, QWidget* parent)
        : QLabel(parent), whole_(whole), fallback_(fallback) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        QLabel::setText(whole_);
    }

    QSize sizeHint() const override { return {advance(whole_), QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {advance(fallback_), QLabel::sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::setText(event->size().width() >= advance(whole_) ? whole_ : fallback_);
        QLabel::resizeEvent(event);
    }

private:
    int advance(const QString& text) const {
        return text.isEmpty() ? 0 : int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text)));
    }

    QString whole_;
    QString fallback_;
};

} // namespace

QLabel* wholeOrFallbackLabel(const QString& whole, const QString& fallback, const QFont& font,
                             const ThemeColor& colour, QWidget* parent) {
    auto* label = new WholeOrFallbackLabel(whole, fallback, parent);
    label->setFont(font);
    colourPageLabel(label, colour, parent, 1);
    return label;
}

QLabel* pageLabel(const QString& text, const QFont& font, const ThemeColor& colour, QWidget* parent,
                  double opacity) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    colourPageLabel(label, colour, parent, opacity);
    return label;
}

QLabel* elidedPageLabel(const QString& text, const QFont& font, const ThemeColor& colour, QWidget* parent,
                        double opacity) {
    auto* label = new ElidedPageLabel(text, parent);
    label->setFont(font);
    colourPageLabel(label, colour, parent, opacity);
    return label;
}

} // namespace tamsel::app
