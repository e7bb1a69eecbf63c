#pragma once

#include <optional>

#include <QAbstractButton>
#include <QFont>
#include <QMargins>
#include <QString>

#include "TamselVoice/Theme/Palette.h"

namespace tamsel::app {

// A borderless button of a symbol and a title (either may be absent), drawn in one palette colour on an
// optional rounded fill that the whole rectangle shares, so a click anywhere in it counts. Symbols are
// drawn a text line high unless a size is given. Drawn at 0.4 opacity when disabled.
class SymbolButton : public QAbstractButton {
public:
    struct Look {
        QString symbol;
        // A second symbol after the title (a disclosure chevron).
        QString trailingSymbol;
        double symbolSize = 0;
        double trailingSymbolSize = 0;
        QFont font;
        ThemeColor colour = Palette::t1;
        double spacing = 6;
        QMargins padding;
        // Content at the leading edge, or centred.
        bool centred = false;
        // Fixed height; 0 leaves it to the content.
        int height = 0;
        std::optional<ThemeColor> fill;
        double radius = 8;
    };

    SymbolButton(const QString& title, Look look, QWidget* parent = nullptr);

    const Look& look() const { return look_; }
    void setFill(std::optional<ThemeColor> fill);
    void setTitleFont(const QFont& font);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double symbolSide(double size) const;

    Look look_;
};

} // namespace tamsel::app
