#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include "Platform/Foundation/Date.h"
#include "TamselVoice/State/SidebarSection.h"
#include "TamselVoice/Theme/Appearance.h"

class QPainter;

namespace tamsel::app {

// The painted page header: the picture of the date's band for the section, scaled to fill and pinned to
// the trailing edge (top-trailing for vocabulary), darkened in the dark appearance, and fading into the
// page colour from 45% of its height when `fades`. It shows no text.
class DaylightPaintView : public QWidget {
public:
    DaylightPaintView(SidebarSection section, platform::Date date, double height, bool fades,
                      QWidget* parent = nullptr);

    void setDate(platform::Date date);
    double paintHeight() const { return height_; }

    // Draws the paint into `rect`; the pictures are decoded once per process and kept.
    static void paint(QPainter& painter, const QRectF& rect, SidebarSection section,
                      const platform::Date& date, bool fades, Appearance appearance);
    // The decoded picture for the key (":/<key>.jpg"); a null image when it is missing or unreadable, which
    // is tried again on the next drawing. Safe from any thread, so that a picture can be decoded ahead of
    // the window that paints it.
    static QImage picture(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SidebarSection section_;
    platform::Date date_;
    double height_;
    bool fades_;
};

} // namespace tamsel::app
