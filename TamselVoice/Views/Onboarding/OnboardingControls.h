#pragma once

#include <QAbstractButton>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "TamselVoice/Theme/Palette.h"

class QFont;
class QPlainTextEdit;

namespace tamsel::app {

// The onboarding window's small controls.

// A hairline across the whole width in the glass edge colour.
class OnboardingRule : public QWidget {
public:
    explicit OnboardingRule(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A symbol in a colour of the palette, in a square `size` wide.
class OnboardingSymbol : public QWidget {
public:
    OnboardingSymbol(QString symbol, const ThemeColor& colour, int size, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    const ThemeColor& colour_;
};

// A small spinning progress indicator: twelve ticks, the brightest turning.
class OnboardingSpinner : public QWidget {
public:
    explicit OnboardingSpinner(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer timer_;
    int step_ = 0;
};

// A plain button: its text in one colour, no surface; dimmed while disabled, and drawn at an opacity
// of its own when asked.
class OnboardingTextButton : public QAbstractButton {
public:
    OnboardingTextButton(const QString& text, const QFont& font, const ThemeColor& colour, QWidget* parent);

    QSize sizeHint() const override;
    void setOpacity(double opacity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ThemeColor& colour_;
    double opacity_ = 1;
};

// The footer's primary button: 13-point medium text inset 18 and 10 on a filled capsule, page-coloured
// on t1 in the dark appearance and white on the stage colour in the light one; drawn at 0.38 while
// disabled.
class OnboardingPrimaryButton : public QAbstractButton {
public:
    explicit OnboardingPrimaryButton(QWidget* parent);

    double drawnOpacity() const { return isEnabled() ? 1 : 0.38; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The practice field: an editor without chrome of its own, its 16-point text inset 18 and 17, on a
// rounded rectangle of white at 2 % (dark) or 45 % (light) with a 1-point inner border, t2 after a
// success and the glass edge otherwise. `height` high.
class PracticeField : public QWidget {
public:
    PracticeField(int height, QWidget* parent);

    QPlainTextEdit* editor() const { return editor_; }
    void setEmphasised(bool emphasised);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPlainTextEdit* editor_;
    bool emphasised_ = false;
};

} // namespace tamsel::app
