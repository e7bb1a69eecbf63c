#pragma once

#include <optional>

#include <QString>
#include <QWidget>

#include "Core/Dictation/Shortcuts/Shortcut.h"

namespace tamsel::app {

// A shortcut as one large key cap: a square `size` wide with continuous corners of 16 and a soft
// shadow, its face a light (or dark) gradient over a darker bottom band. The fn key shows "fn" at the
// top right and the globe at the bottom left; any other shortcut its text on one line, shrunk to half
// size at most to fit; no shortcut, an empty cap. It is drawn at `scale` about the centre of a frame
// `frame` wide and high (the shadow may reach past a small frame's edge).
class HeroKeycap : public QWidget {
public:
    // Full size, with room around the cap for its shadow.
    HeroKeycap(std::optional<Shortcut> shortcut, double size, QWidget* parent = nullptr);
    HeroKeycap(std::optional<Shortcut> shortcut, double size, double scale, double frame,
               QWidget* parent = nullptr);

    void setShortcut(std::optional<Shortcut> shortcut);
    // Without a shortcut of the app's, the desktop's own name of the keys it bound ("Ctrl+Alt+D").
    void setLegend(const QString& legend);
    // The whole cap drawn at this opacity (1 unless dimmed).
    void setOpacity(double opacity);
    const std::optional<Shortcut>& shortcut() const { return shortcut_; }
    // The legend as drawn: "fn" for the fn key, the shortcut's text otherwise, else the desktop's legend.
    QString keyText() const;
    bool drawsFnKey() const;

    // The shadow's reach beyond the cap's edge: radius 8, offset 4 downward.
    static constexpr double shadowMargin = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Shortcut> shortcut_;
    QString legend_;
    double size_;
    double scale_;
    double opacity_ = 1;
};

} // namespace tamsel::app
