#include "TamselVoice/Views/Pages/PageText.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QFontMetricsF>
#include <QResizeEvent>

#include "TamselVoice/Theme/ThemeInk.h"

namespace tamsel::app {
namespace {

// Shows its whole text while it fits and the text cut with "…" when it does not; asks for no width. A
// text can be as long as a dictation of an hour: only the start that can show on a screen is ever measured
// or handed to the label, so its layout costs the same whatever the length.
class ElidedPageLabel : public QLabel {
public:
    ElidedPageLabel(const QString& text, QWidget* parent) : QLabel(parent), whole_(text) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setToolTip({});
        QLabel::setText(start(firstMeasure));
    }

    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override {
        if (!hintWidth_) {
            const double advance = QFontMetricsF(font()).horizontalAdvance(visiblePart(widestLine));
            hintWidth_ = int(std::min(advance, widestLine)) + 1;
        }
        return {*hintWidth_, QLabel::sizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        const double width = event->size().width();
        QLabel::setText(QFontMetricsF(font()).elidedText(visiblePart(width), Qt::ElideRight, width));
        QLabel::resizeEvent(event);
    }

    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange) {
            hintWidth_.reset();
        }
        QLabel::changeEvent(event);
    }

private:
    // Wider than any page offers a line: a text wider than that is cut however wide the label gets.
    static constexpr double widestLine = 4096;
    // The characters measured first; doubled until their start is wider than the line.
    static constexpr qsizetype firstMeasure = 256;

    // The first `length` UTF-16 units, never ending in half a surrogate pair.
    QString start(qsizetype length) const {
        if (length >= whole_.size()) {
            return whole_;
        }
        return whole_.left(whole_[length - 1].isHighSurrogate() ? length + 1 : length);
    }

    // The whole text when it fits in `width`, else a start of it that is already wider: eliding that gives
    // what eliding the whole would.
    QString visiblePart(double width) const {
        const QFontMetricsF metrics(font());
        for (qsizetype length = firstMeasure; length < whole_.size(); length *= 2) {
            QString part = start(length);
            if (metrics.horizontalAdvance(part) > width) {
                return part;
            }
        }
        return whole_;
    }

    QString whole_;
    mutable std::optional<int> hintWidth_;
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
    ThemeInk::set(label, colour);
    return label;
}

QLabel* pageLabel(const QString& text, const QFont& font, const ThemeColor& colour, QWidget* parent,
                  double opacity) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    ThemeInk::set(label, colour, opacity);
    return label;
}

QLabel* elidedPageLabel(const QString& text, const QFont& font, const ThemeColor& colour, QWidget* parent,
                        double opacity) {
    auto* label = new ElidedPageLabel(text, parent);
    label->setFont(font);
    ThemeInk::set(label, colour, opacity);
    return label;
}

} // namespace tamsel::app
