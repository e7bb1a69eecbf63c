#pragma once

#include <QSizeF>
#include <QWidget>

class QGraphicsDropShadowEffect;

namespace tamsel::app {

// The settings card over the whole window content: everything behind it dimmed to half brightness, the
// settings view centred on a black backing with rounded corners and a shadow. Clicks and scrolls outside
// the card land here and do nothing, so they neither reach the content nor close the settings.
class SettingsOverlayView : public QWidget {
public:
    SettingsOverlayView(QWidget* settingsHost, QSizeF preferredSize, QWidget* parent = nullptr);

    QWidget* settingsHost() const { return settingsHost_; }
    QWidget* lift() const { return lift_; }
    QSizeF preferredSize() const { return preferredSize_; }
    // The shadow follows the appearance: call after the window's appearance changed.
    void applyAppearance();
    // Lays the card out in the overlay's rectangle.
    void layOutCard();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QWidget* settingsHost_;
    QWidget* lift_;
    QGraphicsDropShadowEffect* shadow_;
    QSizeF preferredSize_;
};

} // namespace tamsel::app
