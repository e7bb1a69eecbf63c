#pragma once

#include <optional>

#include <QWidget>

#include "Core/Dictation/Shortcuts/Shortcut.h"

namespace tamsel::app {

// A stand-in for the onboarding's key cap: a rounded cap `size` wide with the shortcut's key text (an
// empty cap without a shortcut), drawn at `scale` about its centre in a frame `frame` wide and high.
class HeroKeycap : public QWidget {
public:
    HeroKeycap(std::optional<Shortcut> shortcut, double size, double scale, double frame,
               QWidget* parent = nullptr);

    QString keyText() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    double size_;
    double scale_;
};

} // namespace tamsel::app
