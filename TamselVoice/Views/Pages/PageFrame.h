#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QVBoxLayout>
#include <QWidget>

#include "Platform/Foundation/Date.h"
#include "TamselVoice/State/SidebarSection.h"
#include "TamselVoice/State/WindowSelection.h"

namespace tamsel::app {

class DaylightScroll;

// The frame every page of the column shares: a daylight scroll 52 from the top, 90 below the content
// with a 70-point fade, whose content column the page fills again at each rendering. Rows that can be
// scrolled to carry their identity as the "page-row" property.
class PageFrame : public QWidget {
public:
    PageFrame(SidebarSection section, double height, QWidget* parent);

    DaylightScroll* scroll() const { return scroll_; }
    QVBoxLayout* column() const { return column_; }
    // Removes everything from the column.
    void clear();
    // Paints the header for `now`.
    void setDate(platform::Date now);
    // Centres the row carrying `identity`, without animation; nothing when no row carries it.
    bool centreRow(const std::string& identity);
    // The row carrying `identity`, if any.
    QWidget* row(const std::string& identity) const;

    static void markRow(QWidget* row, const WindowSelection& selection);
    // "meeting-", "dictation-" or "event-" and the item's id.
    static std::string identity(const WindowSelection& selection);

private:
    DaylightScroll* scroll_;
    QWidget* content_;
    QVBoxLayout* column_;
};

} // namespace tamsel::app
