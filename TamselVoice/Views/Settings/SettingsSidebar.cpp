/*
 * Draws the panel's sidebar and turns clicks on its two rows into tab changes. A click only calls
 * select on SettingsWindow; the rows are never marked directly by it. An observer reads the
 * model's tab and marks the matching row, so a tab chosen elsewhere, such as from the menu, moves
 * the highlight in the same way.
 */
#include "TamselVoice/Views/Settings/SettingsSidebar.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "Platform/Foundation/Bundle.h"
#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Theme/Symbols.h"
#include "TamselVoice/Views/Design/ObservedRender.h"
#include "TamselVoice/Views/Settings/SettingsBlocks.h"
#include "TamselVoice/Views/Settings/SettingsWindow.h"

namespace tamsel::app {
namespace {

// One page's row: its symbol and title in system 14 (semibold when current), 32 high, padded 10, on the
// selected fill with corners of 8 when current; the whole row takes clicks.
class SidebarPageRow : public QAbstractButton {
public:
    SidebarPageRow(const QString& title, QString symbol, QWidget* parent)
        : QAbstractButton(parent), symbol_(std::move(symbol)) {
        setText(title);
        setAccessibleName(title);
        setFixedHeight(32);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Stores the flag for the fill and sets the matching font weight, which paintEvent reads back
    // through font(). Both have to change together, or the row would show the fill and the weight
    // of different states.
    void setCurrent(bool current) {
        current_ = current;
        setFont(Fonts::system(14, current ? QFont::DemiBold : QFont::Normal));
        update();
    }
    bool current() const { return current_; }
    // 176 is the sidebar's width of 200 less its side margins of 12 each.
    QSize sizeHint() const override { return {176, 32}; }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = ThemeEnvironment::appearance(this);
        if (current_) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 8, 8);
            painter.fillPath(shape, Palette::selected.resolve(appearance));
        }
        const QColor ink = Palette::t1.resolve(appearance);
        // Centres the 16-high symbol vertically: in a row 32 high it starts at y = 8.
        Symbols::draw(painter, symbol_, QRectF(10, (height() - 16) / 2.0, 16, 16), ink);
        painter.setPen(ink);
        painter.setFont(font());
        // The text starts at 34, which is the 10 of padding, the 16 of the symbol and a gap of 8.
        painter.drawText(rect().adjusted(34, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QString symbol_;
    bool current_ = false;
};

} // namespace

SettingsSidebar::SettingsSidebar(SettingsWindow& settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
    setFixedWidth(200);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 20, 12, 16);
    column->setSpacing(6);
    // The inner margin of 10 adds to the column's 12, so the heading starts at x = 22, in line
    // with the symbols in the rows below. The version line uses the same margin.
    QLabel* heading = settingsLabel("Settings", Fonts::system(15, QFont::Medium), Palette::t1, this);
    heading->setContentsMargins(10, 0, 10, 8);
    column->addWidget(heading);
    auto* general = new SidebarPageRow("General", "slider.horizontal.3", this);
    auto* account = new SidebarPageRow("Account", "person.crop.circle", this);
    general->setObjectName("settings-sidebar-general");
    account->setObjectName("settings-sidebar-account");
    connect(general, &QAbstractButton::clicked, this,
            [this] { settings_.select(SettingsWindow::Tab::general); });
    connect(account, &QAbstractButton::clicked, this,
            [this] { settings_.select(SettingsWindow::Tab::account); });
    column->addWidget(general);
    column->addWidget(account);
    // Takes up the spare height, which holds the rows at the top and pushes the version line to
    // the bottom.
    column->addStretch(1);
    QLabel* version = settingsLabel(versionLine(), Fonts::system(12), Palette::t3, this);
    version->setObjectName("settings-version");
    version->setContentsMargins(10, 0, 10, 0);
    column->addWidget(version);
    general_ = general;
    account_ = account;
    // Captures the local pointers because the members are typed as QAbstractButton, which has no
    // setCurrent. Each run sets both rows, so the one left behind loses its mark as the other
    // gains it.
    observeState(this, [general, account, this] {
        const SettingsWindow::Tab page = settings_.page();
        general->setCurrent(page == SettingsWindow::Tab::general);
        account->setCurrent(page == SettingsWindow::Tab::account);
    });
}

QString SettingsSidebar::versionLine() {
    return "Tamsel Voice " + QString::fromStdString(platform::Bundle::main().shortVersion().value_or("?"));
}

} // namespace tamsel::app
