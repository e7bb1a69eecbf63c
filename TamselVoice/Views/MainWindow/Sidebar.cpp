/*
 * Builds the sidebar's fixed widgets once in the constructor and afterwards adjusts them from
 * AppState. Clicks, typing and shortcuts write to the state or call one of the window actions;
 * render(), registered with observeState, reads the query, section and selection back into the
 * field, the row highlights and the history. The meeting history and an empty spacer take turns
 * filling the room between the section rows and the lower buttons. One event filter serves two
 * objects: the search field, for focus and Escape, and the window, whose actions decide whether
 * the sidebar's own Ctrl+N and Ctrl+comma stay set.
 */
#include "TamselVoice/Views/MainWindow/Sidebar.h"

#include <QAction>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Sidebar/MeetingHistoryModel.h"
#include "TamselVoice/State/Sidebar/SidebarModel.h"
#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Theme/Shapes.h"
#include "TamselVoice/Theme/Symbols.h"
#include "TamselVoice/Theme/ThemeInk.h"
#include "TamselVoice/Views/Design/ObservedRender.h"
#include "TamselVoice/Views/Design/SymbolButton.h"
#include "TamselVoice/Views/MainWindow/MeetingHistory.h"
#include "TamselVoice/Views/Pages/PageText.h"

namespace tamsel::app {
namespace {

// The side of the logo's label in logical pixels; setLogo() keeps a picture of twice this size for
// it.
constexpr int sidebarLogoSide = 22;

// The search field's glass, corner radius 9.
class SidebarSearchRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(roundedRectanglePath(QRectF(rect()), 9),
                         Palette::glass.resolve(ThemeEnvironment::appearance(this)));
    }
};

// A symbol drawn a text line high in one colour, taking no clicks.
class SidebarGlyph : public QWidget {
public:
    SidebarGlyph(QString symbol, ThemeColor colour, int side, QWidget* parent)
        : QWidget(parent), symbol_(std::move(symbol)), colour_(colour) {
        // The glyph is a fixed square, and clicks on it go to the widget underneath.
        setFixedSize(side, side);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Symbols::draw(painter, symbol_, QRectF(rect()), colour_.resolve(ThemeEnvironment::appearance(this)));
    }

private:
    QString symbol_;
    ThemeColor colour_;
};

// "New meeting": an orange dot and the title, white on the stage colour, in a capsule as wide as the
// column.
class NewMeetingButton : public QAbstractButton {
public:
    explicit NewMeetingButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName("sidebar-new-meeting");
        setText("New meeting");
        setAccessibleName(text());
        setFont(Fonts::system(13, QFont::DemiBold));
        setFixedHeight(38);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The height repeats the fixed height set in the constructor, so change both together.
    QSize sizeHint() const override { return {180, 38}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown()) {
            painter.setOpacity(0.7);
        }
        // Stage and orange are resolved for the light appearance whatever the window uses, so the
        // button looks the same in both.
        painter.fillPath(capsulePath(QRectF(rect())), Palette::stage.resolve(Appearance::light));
        const QFontMetricsF metrics(font());
        const double title = metrics.horizontalAdvance(text());
        // Dot, gap and title are centred as one group. With a width of 180 and a title 83 wide the
        // content is 100, so x is 40: the dot covers 40 to 48 and the title starts at 57, which is
        // x + 17.
        const double content = 8 + 9 + title;
        const double x = (width() - content) / 2;
        painter.setBrush(Palette::orange.resolve(Appearance::light));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(x, height() / 2.0 - 4, 8, 8));
        painter.setPen(Qt::white);
        painter.setFont(font());
        // The title's box is one pixel wider than measured, as room for rounding.
        painter.drawText(QRectF(x + 17, 0, title + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

SymbolButton* sidebarRowButton(const SidebarModel::SectionRow& row, const ThemeColor& colour,
                               QWidget* parent) {
    SymbolButton::Look look;
    look.symbol = QString::fromStdString(row.symbol);
    look.symbolSize = 15;
    look.font = Fonts::system(14);
    look.colour = colour;
    look.spacing = 8;
    look.padding = QMargins(10, 0, 10, 0);
    look.height = 32;
    auto* button = new SymbolButton(QString::fromStdString(row.label), look, parent);
    // The object name is built from the section's raw value, so changing that value also changes
    // the name the button is found by.
    button->setObjectName(QString::fromStdString("sidebar-" + std::string(row.section.rawValue())));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

} // namespace

Sidebar::Sidebar(AppState& state, const WindowActions& actions, ConfirmDelete confirmDelete,
                 std::function<void()> show, QWidget* parent)
    : QWidget(parent), state_(state), actions_(actions), confirmDelete_(std::move(confirmDelete)),
      show_(std::move(show)), logo_(new QLabel(this)),
      layout_(new QVBoxLayout(this)), spacer_(new QWidget(this)), newMeeting_(new QAction(this)),
      settings_(new QAction(this)) {
    setObjectName("sidebar");
    setAccessibleName("Sidebar");
    // The top leaves room for the window's sidebar button above the logo.
    layout_->setContentsMargins(16, 52, 16, 14);
    layout_->setSpacing(6);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(0, 0, 0, 6);
    header->setSpacing(8);
    logo_->setObjectName("sidebar-logo");
    logo_->setFixedSize(sidebarLogoSide, sidebarLogoSide);
    header->addWidget(logo_);
    name_ = pageLabel("Tamsel Voice", Fonts::system(15, QFont::Medium), Palette::t1, this);
    name_->setObjectName("sidebar-name");
    header->addWidget(name_);
    header->addStretch(1);
    layout_->addLayout(header);
    setLogo(":/bird.png");

    auto* searchRow = new SidebarSearchRow(this);
    auto* searchLine = new QHBoxLayout(searchRow);
    searchLine->setContentsMargins(10, 10, 10, 10);
    searchLine->setSpacing(7);
    searchLine->addWidget(new SidebarGlyph("magnifyingglass", Palette::t2, 14, searchRow));
    layout_->addWidget(searchRow);
    layout_->addSpacing(8);
    for (const SidebarModel::SectionRow& row : SidebarModel::sectionRows()) {
        SymbolButton* button = sidebarRowButton(row, Palette::t1, this);
        // The section is captured by value, since the row reference ends with the loop. The click
        // only writes the state; the highlight follows in render().
        connect(button, &QAbstractButton::clicked, this,
                [this, section = row.section] { state_.applySection(section); });
        // render() pairs each button with the entry of sectionRows() at the same index, so the
        // order here must stay that of the rows.
        sections_.push_back(button);
        layout_->addWidget(button);
    }
    // The stretch gives the spacer all spare height, which pushes the buttons below it to the
    // bottom.
    layout_->addWidget(spacer_, 1);

    auto* newMeeting = new NewMeetingButton(this);
    // Shared by the button and the Ctrl+N action. The callback may be empty, and calling an empty
    // std::function throws, hence the test.
    const auto startMeeting = [this] {
        if (actions_.newMeeting) {
            actions_.newMeeting();
        }
    };
    connect(newMeeting, &QAbstractButton::clicked, this, startMeeting);
    layout_->addWidget(newMeeting);

    SymbolButton::Look settingsLook;
    settingsLook.symbol = "gearshape";
    settingsLook.symbolSize = 15;
    settingsLook.font = Fonts::system(13);
    settingsLook.colour = Palette::t2;
    settingsLook.spacing = 8;
    settingsLook.padding = QMargins(10, 7, 10, 7);
    auto* settings = new SymbolButton("Settings", settingsLook, this);
    settings->setObjectName("sidebar-settings");
    settings->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const auto openSettings = [this] {
        if (actions_.openSettings) {
            actions_.openSettings();
        }
    };
    connect(settings, &QAbstractButton::clicked, this, openSettings);
    layout_->addWidget(settings);

    // Copied from the Settings look, so both buttons keep the same font, colour and padding; only
    // the symbol differs.
    SymbolButton::Look aboutLook = settingsLook;
    aboutLook.symbol = "info.circle";
    about_ = new SymbolButton("About", aboutLook, this);
    about_->setObjectName("sidebar-about");
    about_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(about_, &QAbstractButton::clicked, this, [this] { state_.applySection(SidebarSection::about); });
    layout_->addWidget(about_);

    newMeeting_->setObjectName("sidebar-new-meeting-shortcut");
    // The keys work wherever the focus is in the window. An action needs a widget to act through,
    // which is why it is also added to the sidebar.
    newMeeting_->setShortcutContext(Qt::WindowShortcut);
    connect(newMeeting_, &QAction::triggered, this, startMeeting);
    addAction(newMeeting_);
    settings_->setObjectName("sidebar-settings-shortcut");
    settings_->setShortcutContext(Qt::WindowShortcut);
    connect(settings_, &QAction::triggered, this, openSettings);
    addAction(settings_);
    // The sidebar may not be in its final window yet, so showEvent() claims the keys again.
    claimShortcuts();

    // "Focus search": a command without a control of its own.
    auto* find = new QAction("Focus search", this);
    find->setObjectName("sidebar-focus-search");
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    find->setShortcutContext(Qt::WindowShortcut);
    connect(find, &QAction::triggered, this, [this] { SidebarModel::focusCommand(state_, show_); });
    addAction(find);

    // The field lays out its text as it is made, which waits for the font database while the launch is still
    // reading it: made last, it lets the rest of the sidebar be built meanwhile.
    addSearchField(searchRow, searchLine);

    // render() uses search_ and clear_, so observing starts only after addSearchField() has made
    // them.
    observeState(this, [this] { render(); });
    observeState(this, [this] { followVisibility(); });
}

void Sidebar::addSearchField(QWidget* searchRow, QHBoxLayout* searchLine) {
    search_ = new QLineEdit(searchRow);
    search_->setObjectName("sidebar-search");
    search_->setAccessibleName("Search");
    search_->setPlaceholderText("Search");
    search_->setFrame(false);
    search_->setFont(Fonts::system(13));
    search_->setStyleSheet("QLineEdit { background: transparent; }");
    // Lets eventFilter() see the field's focus changes and Escape before the field handles them.
    search_->installEventFilter(this);
    ThemeInk::setTyped(search_, Palette::t1);
    searchLine->addWidget(search_, 1);
    SymbolButton::Look clearLook;
    clearLook.symbol = "xmark.circle.fill";
    clearLook.symbolSize = 14;
    clearLook.colour = Palette::t3;
    clear_ = new SymbolButton({}, clearLook, searchRow);
    clear_->setObjectName("sidebar-search-clear");
    clear_->setToolTip("Clear search");
    clear_->setAccessibleName("Clear search");
    // A click on the button leaves the keyboard in the field. If it took the focus, the field's
    // FocusOut would report to the model that searching has lost it.
    clear_->setFocusPolicy(Qt::NoFocus);
    // Only the query in the state is emptied here; render() then empties the field and hides this
    // button.
    connect(clear_, &QAbstractButton::clicked, this, [this] { state_.applySearchQuery({}); });
    searchLine->addWidget(clear_);
    // textEdited comes from the user's edits and not from setText, so the text that render()
    // writes into the field is not sent back to the model as typing.
    connect(search_, &QLineEdit::textEdited, this,
            [this](const QString& text) { SidebarModel::edit(state_, text.toStdString()); });
    connect(search_, &QLineEdit::returnPressed, this,
            [this] { SidebarModel::returnPressed(state_, actions_.ask); });
    // Made after the rows, the field would follow them for the keyboard; it goes right after its own row,
    // before them. Qt orders only widgets that take focus, as the row does for that moment.
    searchRow->setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(searchRow, search_);
    searchRow->setFocusPolicy(Qt::NoFocus);
}

QAbstractButton* Sidebar::clearButton() const {
    return clear_;
}

QPixmap Sidebar::logoPixmap(const QString& path) {
    // Read as the PNG it is: left to guess the format, the reader would load every image format plugin
    // (and the libraries they bring) to ask each whether it knows the file, before the first window.
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    return QPixmap::fromImage(image);
}

void Sidebar::setLogo(const QString& path) {
    const QPixmap pixmap = logoPixmap(path);
    // Without a picture the label is hidden, so the layout gives it no room and the name moves to
    // the left edge.
    if (pixmap.isNull()) {
        logo_->clear();
        logo_->hide();
        return;
    }
    // The picture is kept at up to 44 pixels a side while the label is 22, and the label scales it
    // down when drawing. A screen with two pixels per logical pixel therefore gets its full
    // detail.
    logo_->setPixmap(pixmap.scaled(sidebarLogoSide * 2, sidebarLogoSide * 2, Qt::KeepAspectRatio,
                                   Qt::SmoothTransformation));
    logo_->setScaledContents(true);
    logo_->show();
}

// Decides both shortcuts afresh on each call, so keys that were given up come back once the other
// action is gone. For example, a menu action on Ctrl+N leaves newMeeting_ without keys, and the
// next call after its removal sets them again.
void Sidebar::claimShortcuts() {
    const std::pair<QAction*, QKeySequence> claims[] = {
        {newMeeting_, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {settings_, QKeySequence(Qt::CTRL | Qt::Key_Comma)},
    };
    QWidget* top = window();
    for (const auto& [action, keys] : claims) {
        bool answered = false;
        // The search covers all descendants of the window, the sidebar's own actions included, so
        // the action being decided has to be left out or it would count as its own rival.
        for (const QAction* other : top->findChildren<QAction*>()) {
            if (other != action && other->shortcut() == keys) {
                answered = true;
            }
        }
        // Two actions on the same keys would both go quiet as ambiguous.
        action->setShortcut(answered ? QKeySequence() : keys);
    }
}

void Sidebar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Actions the window gains later (its menu bar's) may take the keys over.
    if (watchedWindow_ != window()) {
        // The pointer is null before the first show and also after the watched window was
        // destroyed; in both cases there is no filter to remove.
        if (watchedWindow_) {
            watchedWindow_->removeEventFilter(this);
        }
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
    }
    // Covers actions the window gained before the filter was installed, for which no event arrives
    // here.
    claimShortcuts();
}

void Sidebar::render() {
    const std::string& query = state_.searchQuery.get();
    const SidebarSection current = state_.section.get();
    const QString text = QString::fromStdString(query);
    // setText moves the cursor to the end and drops the undo history. When the user types in the
    // middle of the text, the state already equals the field, and skipping the call keeps the
    // cursor in place.
    if (search_->text() != text) {
        search_->setText(text);
    }
    clear_->setVisible(!query.empty());
    // Relies on sections_ holding one button for each entry of sectionRows(), in the same order.
    for (std::size_t index = 0; index < sections_.size(); ++index) {
        const SidebarModel::RowLook look =
            SidebarModel::rowLook(SidebarModel::sectionRows()[index].section, current, query);
        sections_[index]->setTitleFont(Fonts::system(14, look.semibold ? QFont::DemiBold : QFont::Normal));
        sections_[index]->setFill(look.highlighted ? std::optional<ThemeColor>(Palette::selected)
                                                   : std::nullopt);
    }
    // About takes only the highlight from the row look; its title keeps its weight.
    about_->setFill(SidebarModel::rowLook(SidebarSection::about, current, query).highlighted
                        ? std::optional<ThemeColor>(Palette::selected)
                        : std::nullopt);

    // The history widget exists only while this is true; otherwise history_ is null and the spacer
    // is shown.
    const bool shows =
        MeetingHistoryModel::shows(state_.selection.get(), current, query, state_.meetingTimeline());
    if (shows && !history_) {
        history_ = new MeetingHistory(state_, confirmDelete_, this);
        spacer_->hide();
        // The hidden spacer keeps its place in the layout and so marks where the history goes.
        // Both have stretch 1, so whichever is visible gets the spare height.
        layout_->insertWidget(layout_->indexOf(spacer_) + 1, history_, 1);
    } else if (!shows && history_) {
        // Deleting the widget also takes it out of the layout. The pointer must be reset, since
        // the next render() tests it and history() hands it out.
        delete history_;
        history_ = nullptr;
        spacer_->show();
    }
}

void Sidebar::followVisibility() {
    const bool visible = state_.sidebarVisible.get();
    // Acts only on the change from visible to hidden. wasVisible_ starts as true, so a sidebar
    // that is hidden from the beginning counts as such a change on the first run.
    if (wasVisible_ && !visible) {
        SidebarModel::focusChanged(state_, false);
        // The hidden field must not go on receiving keys.
        if (search_->hasFocus()) {
            search_->clearFocus();
        }
    }
    wasVisible_ = visible;
}

bool Sidebar::eventFilter(QObject* watched, QEvent* event) {
    // The window's set of actions changed, perhaps freeing or taking one of the sidebar's keys.
    if (watched == watchedWindow_ &&
        (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionChanged ||
         event->type() == QEvent::ActionRemoved)) {
        claimShortcuts();
    }
    if (watched == search_) {
        if (event->type() == QEvent::FocusIn) {
            SidebarModel::focusChanged(state_, true);
        } else if (event->type() == QEvent::FocusOut) {
            SidebarModel::focusChanged(state_, false);
        } else if (event->type() == QEvent::KeyPress &&
                   static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            SidebarModel::escape(state_);
            search_->clearFocus();
            // clearFocus sends FocusOut only if the field had the focus, so the loss is reported
            // here in any case.
            SidebarModel::focusChanged(state_, false);
            // Escape ends here, so neither the field nor a parent widget acts on it as well.
            return true;
        }
    }
    // Focus changes and window events are only observed: they go on to their own object.
    return QWidget::eventFilter(watched, event);
}

void Sidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::side.resolve(ThemeEnvironment::appearance(this)));
}

} // namespace tamsel::app
