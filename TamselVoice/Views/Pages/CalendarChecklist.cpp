/*
 * Shows the calendar checklist: headings and a footnote around a scrolling list that rebuild()
 * fills from the state's calendars. The constructor lays out the frame and then hands rebuild() to
 * observeState, so the list follows calendarInfos. A click on a checkbox goes out through
 * setCalendarIncluded, and the changed mark comes back with the state's calendars. showPopup()
 * wraps the panel in a popup that sets calendarChecklistOpen when opened and clears it when
 * hidden.
 */
#include "TamselVoice/Views/Pages/CalendarChecklist.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/MainWindow/CalendarGroups.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/Design/ObservedRender.h"

namespace tamsel::app {
namespace {

QColor checklistColor(std::uint32_t colorHex) {
    const CalendarGroups::Color color = CalendarGroups::color(colorHex);
    return QColor::fromRgbF(float(color.red), float(color.green), float(color.blue));
}

// A 7-point dot of the calendar's colour before its name.
QIcon checklistDot(std::uint32_t colorHex) {
    // 14 device pixels at a ratio of 2 make 7 logical units, so the 7 by 7 ellipse below fills the
    // pixmap. The ratio has to be set before the painter starts, and the fill is needed because a
    // new pixmap's pixels are undefined.
    QPixmap pixmap(14, 14);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(checklistColor(colorHex));
    painter.drawEllipse(QRectF(0, 0, 7, 7));
    return QIcon(pixmap);
}

QLabel* checklistText(const QString& text, const QFont& font, QColor color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Account names reach this label, so text is taken literally; with format detection a name
    // that looks like markup would be rendered as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// Closing the popup, by a click outside or Escape, closes the state's flag too.
class ChecklistPopup : public QWidget {
public:
    ChecklistPopup(AppState& state, QWidget* parent) : QWidget(parent, Qt::Popup), state_(state) {
        setAttribute(Qt::WA_DeleteOnClose);
    }

protected:
    // Runs on any hide, so a close from code clears the flag as well.
    void hideEvent(QHideEvent*) override { state_.calendarChecklistOpen.set(false); }

private:
    AppState& state_;
};

} // namespace

CalendarChecklist::CalendarChecklist(AppState& state, const WindowActions& actions, QWidget* parent)
    : QWidget(parent), state_(state), actions_(actions) {
    setObjectName("calendar-checklist");
    setFixedWidth(310);
    const Appearance appearance = ThemeEnvironment::appearance(this);
    const QColor primary = Palette::t1.resolve(appearance);
    QColor secondary = primary;
    secondary.setAlphaF(0.62F);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    column->addWidget(checklistText("Calendars", Fonts::system(14, QFont::DemiBold), primary, this));
    column->addWidget(
        checklistText("Choose which calendars appear in Tamsel Voice.", Fonts::system(12), secondary, this));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setMaximumHeight(340);
    scroll->setStyleSheet("background: transparent;");
    auto* listBox = new QWidget(scroll);
    list_ = new QVBoxLayout(listBox);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(12);
    list_->setAlignment(Qt::AlignTop);
    scroll->setWidget(listBox);
    column->addWidget(scroll);
    column->addWidget(
        checklistText("Meetings from checked calendars show here when they include someone else or a "
                      "video link.",
                      Fonts::system(12), Palette::t2.resolve(appearance), this));
    // Comes last because rebuild() inserts into list_, which must exist by then.
    observeState(this, [this] { rebuild(); });
}

void CalendarChecklist::rebuild() {
    const std::vector<CalendarInfo>& calendars = state_.calendarInfos.get();
    // Deleting a widget also takes it out of list_, so the layout needs no clearing of its own.
    for (QWidget* item : items_) {
        delete item;
    }
    items_.clear();
    QWidget* listBox = list_->parentWidget();
    const Appearance appearance = ThemeEnvironment::appearance(this);
    QColor secondary = Palette::t1.resolve(appearance);
    secondary.setAlphaF(0.62F);
    // Two accounts with two calendars and one give five items: heading, box, box, heading, box.
    for (const CalendarGroup& group : CalendarGroups::of(calendars)) {
        QLabel* account = checklistText(QString::fromStdString(group.account),
                                        Fonts::system(11, QFont::DemiBold), secondary, listBox);
        list_->addWidget(account);
        items_.push_back(account);
        for (const CalendarInfo& calendar : group.calendars) {
            auto* box = new QCheckBox(QString::fromStdString(calendar.name), listBox);
            box->setIcon(checklistDot(calendar.colorHex));
            box->setIconSize(QSize(7, 7));
            box->setChecked(calendar.included);
            // Listens to clicked, not toggled: setChecked() in the handler emits toggled but not
            // clicked, so undoing the mark can't start the handler again. For an empty box Qt
            // passes checked = true; the box goes back to empty and the action asks for true. The
            // id is copied because the loop's reference is gone when a click comes.
            connect(box, &QCheckBox::clicked, this, [this, box, id = calendar.id](bool checked) {
                // The mark shows the state's choice: it changes once the new snapshot arrives.
                box->setChecked(!checked);
                if (actions_.setCalendarIncluded) {
                    actions_.setCalendarIncluded(id, checked);
                }
            });
            list_->addWidget(box);
            items_.push_back(box);
        }
    }
}

QWidget* CalendarChecklist::showPopup(AppState& state, const WindowActions& actions, QWidget* anchor) {
    auto* popup = new ChecklistPopup(state, anchor);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CalendarChecklist(state, actions, popup));
    // Sized before it is placed and shown. With an anchor 30 high the popup's top lands 36 below
    // the anchor's top; without one the position is left to Qt, and the popup has no parent to
    // free it, just its own close.
    popup->adjustSize();
    if (anchor != nullptr) {
        popup->move(anchor->mapToGlobal(QPoint(0, anchor->height() + 6)));
    }
    state.calendarChecklistOpen.set(true);
    popup->show();
    return popup;
}

void CalendarChecklist::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::page.resolve(ThemeEnvironment::appearance(this)));
}

} // namespace tamsel::app
