#include "TamselVoice/Views/MainWindow/Sidebar.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "TamselVoice/State/AppState.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/MainWindow/ObservedRender.h"

namespace tamsel::app {

Sidebar::Sidebar(AppState& state, const WindowActions& actions, ConfirmDelete, std::function<void()> show,
                 QWidget* parent)
    : QWidget(parent), state_(state), actions_(actions), show_(std::move(show)),
      search_(new QLineEdit(this)) {
    setObjectName("sidebar");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 52, 14, 14);
    layout->setSpacing(6);
    search_->setObjectName("sidebar-search");
    search_->setPlaceholderText("Search");
    search_->installEventFilter(this);
    layout->addWidget(search_);
    connect(search_, &QLineEdit::textEdited, this, &Sidebar::applyQuery);

    const auto addRow = [&](const QString& title, std::function<void()> click) {
        auto* row = new QPushButton(title, this);
        row->setFlat(true);
        connect(row, &QPushButton::clicked, this, [click = std::move(click)] { click(); });
        layout->addWidget(row);
        return row;
    };
    const std::pair<const char*, SidebarSection::Case> sections[] = {
        {"Home", SidebarSection::home},
        {"Meetings", SidebarSection::meetings},
        {"Dictations", SidebarSection::dictations},
        {"Vocabulary", SidebarSection::vocabulary},
    };
    for (const auto& [title, section] : sections) {
        addRow(title, [this, section] { state_.applySection(section); });
    }
    layout->addStretch(1);
    addRow("New meeting", [this] {
        if (actions_.newMeeting) {
            actions_.newMeeting();
        }
    });
    addRow("Settings", [this] {
        if (actions_.openSettings) {
            actions_.openSettings();
        }
    });
    addRow("About", [this] { state_.applySection(SidebarSection::about); });

    // Views never move focus themselves: Ctrl+F asks the window for the search field.
    auto* find = new QAction(this);
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    find->setShortcutContext(Qt::WindowShortcut);
    connect(find, &QAction::triggered, this, [this] {
        if (show_) {
            show_();
        }
        state_.searchFocused.set(true);
    });
    addAction(find);

    observeState(this, [this] {
        const QString query = QString::fromStdString(state_.searchQuery.get());
        if (search_->text() != query) {
            search_->setText(query);
        }
    });
}

void Sidebar::applyQuery(const QString& text) {
    state_.applySelection(std::nullopt);
    state_.applySearchQuery(text.toStdString());
}

bool Sidebar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_) {
        if (event->type() == QEvent::FocusIn) {
            state_.searchFocused.set(true);
        } else if (event->type() == QEvent::FocusOut) {
            state_.searchFocused.set(false);
        } else if (event->type() == QEvent::KeyPress &&
                   static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !search_->text().isEmpty()) {
            search_->clear();
            applyQuery({});
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Sidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::side.resolve(ThemeEnvironment::appearance(this)));
}

} // namespace tamsel::app
