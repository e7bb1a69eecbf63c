#pragma once

#include <QScrollArea>

#include "Platform/Foundation/Date.h"
#include "TamselVoice/State/SidebarSection.h"

namespace tamsel::app {

// A page that scrolls vertically under its painted header: the content column starts at the inherited
// daylight inset (68 by default), is at most 960 wide with 48 trailing, at least `height` tall, and
// carries the paint (pulled up by `paintOffset`) behind it, so the paint scrolls away with it. A fade of
// `bottomFade` into the page colour lies over the bottom edge and lets clicks through.
class DaylightScroll : public QScrollArea {
public:
    DaylightScroll(SidebarSection section, platform::Date date, double height, double top, double paintOffset,
                   double bottom, double bottomFade, QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    QWidget* bottomFadeView() const { return fade_; }
    void setDate(platform::Date date);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void layOutFade();

    QWidget* content_;
    QWidget* fade_;
    double bottomFade_;
};

} // namespace tamsel::app
