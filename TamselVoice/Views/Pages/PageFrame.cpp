/*
 * Keeps a page's content in one scrolled column and finds rows in it again by a text identity. A
 * page clears the column, adds its widgets and marks the rows; row() and centreRow() then look the
 * mark up. Rows are searched for at each call, so no pointer to a deleted one is kept.
 */
#include "TamselVoice/Views/Pages/PageFrame.h"

#include <QScrollBar>

#include "TamselVoice/Views/Design/DaylightScroll.h"

namespace tamsel::app {

PageFrame::PageFrame(SidebarSection section, double height, QWidget* parent) : QWidget(parent) {
    content_ = new QWidget;
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    scroll_ = new DaylightScroll(section, platform::Date::now(), height, 52, 0, 90, 70, content_, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
}

void PageFrame::clear() {
    // Taking an item out doesn't delete its widget, so both are deleted, at once. Spacers have no
    // widget, and deleting null does nothing.
    while (QLayoutItem* item = column_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void PageFrame::setDate(platform::Date now) {
    scroll_->setDate(now);
}

void PageFrame::markRow(QWidget* row, const WindowSelection& selection) {
    row->setProperty("page-row", QString::fromStdString(identity(selection)));
}

std::string PageFrame::identity(const WindowSelection& selection) {
    if (const auto* meeting = selection.meetingCase()) {
        return "meeting-" + meeting->id.uuidString();
    }
    if (const auto* dictation = selection.dictationCase()) {
        return "dictation-" + dictation->id.uuidString();
    }
    // What is neither meeting nor dictation must be an event; the pointer is not checked.
    return "event-" + selection.eventCase()->id;
}

QWidget* PageFrame::row(const std::string& identity) const {
    const QString wanted = QString::fromStdString(identity);
    // The search goes through all depths, and the first match wins.
    for (QWidget* child : content_->findChildren<QWidget*>()) {
        if (child->property("page-row").toString() == wanted) {
            return child;
        }
    }
    return nullptr;
}

bool PageFrame::centreRow(const std::string& identity) {
    QWidget* target = row(identity);
    if (target == nullptr) {
        return false;
    }
    // Rows just added have no final position until the layouts have run.
    content_->layout()->activate();
    scroll_->widget()->layout()->activate();
    const QPoint top = target->mapTo(scroll_->widget(), QPoint(0, 0));
    // A row at 600, 44 high, has its centre at 622; in a viewport of 500 the bar goes to 372. The
    // scroll bar limits values beyond its ends.
    const int centre = top.y() + target->height() / 2;
    scroll_->verticalScrollBar()->setValue(centre - scroll_->viewport()->height() / 2);
    return true;
}

} // namespace tamsel::app
