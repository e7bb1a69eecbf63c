/*
 * Lays the sidebar and the page column side by side and runs the slide between them. The toggle
 * and the sidebar only write sidebarVisible; followState() reacts to the state, starts the
 * animation, and each animated width goes through layOut(). Settings being presented disables both
 * halves. Deletes take a separate path: confirmDelete() stores the item, opens a window-modal
 * alert and carries out the delete from the alert's finished signal, after which the owner hears
 * that the sheet has ended.
 */
#include "TamselVoice/Views/MainWindow/MainWindowContent.h"

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QAction>
#include <QEasingCurve>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVariantAnimation>

#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/MainWindow/MinuteClock.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Theme/Symbols.h"
#include "TamselVoice/Views/Design/ObservedRender.h"
#include "TamselVoice/Views/MainWindow/PageColumn.h"
#include "TamselVoice/Views/MainWindow/Sidebar.h"
#include "TamselVoice/Views/Settings/SettingsWindow.h"

namespace tamsel::app {
namespace {

constexpr double kShownInset = 68;
constexpr double kHiddenInset = 120;

// Drawn at 36 pixels with a ratio of 2, which gives 18 by 18 logical units, the size of the
// rectangle passed to draw(). The tint is baked into the pixmap.
QIcon contentSymbolIcon(const QString& name, const QColor& tint) {
    QPixmap pixmap(36, 36);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    Symbols::draw(painter, name, QRectF(0, 0, 18, 18), tint);
    return QIcon(pixmap);
}

} // namespace

MainWindowContent::MainWindowContent(SettingsWindow& settings, AppState& state, WindowActions actions,
                                     const MainWindowServices& services, QWidget* parent)
    : QWidget(parent), settings_(settings), state_(state), actions_(std::move(actions)),
      queue_(*services.queue), sidebarFrame_(new QWidget(this)), toggle_(new QAction(this)),
      toggleButton_(new QToolButton(this)), slide_(new QVariantAnimation(this)) {
    setObjectName("main-window-content");
    const ConfirmDelete confirm = [this](const WindowSelection& item) { confirmDelete(item); };
    sidebar_ = new Sidebar(
        state_, actions_, confirm, [this] { setSidebar(true); }, sidebarFrame_);
    sidebar_->setFixedWidth(int(sidebarWidth));
    column_ = new PageColumn(state_, actions_, confirm, this);

    toggle_->setShortcut(QKeySequence(Qt::CTRL | Qt::META | Qt::Key_S));
    toggle_->setShortcutContext(Qt::WindowShortcut);
    toggle_->setIcon(
        contentSymbolIcon("sidebar.left", Palette::t2.resolve(ThemeEnvironment::appearance(this))));
    connect(toggle_, &QAction::triggered, this, [this] { setSidebar(!state_.sidebarVisible.get()); });
    addAction(toggle_);
    toggleButton_->setDefaultAction(toggle_);
    toggleButton_->setAutoRaise(true);
    toggleButton_->setObjectName("sidebar-toggle");
    // A click on the button leaves keyboard focus where it was.
    toggleButton_->setFocusPolicy(Qt::NoFocus);

    slide_->setDuration(sidebarSlideMilliseconds);
    slide_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shownSidebarWidth_ = value.toDouble();
        layOut();
    });

    minuteClock_ = std::make_unique<MinuteClock>(state_, queue_, services.clock, services.now);
    // Set to its final value before followState(), which then finds the target already reached and
    // starts no slide when the window opens.
    shownSidebarWidth_ = state_.sidebarVisible.get() ? sidebarWidth : 0;
    followState();
    layOut();
}

MainWindowContent::~MainWindowContent() = default;

void MainWindowContent::followState() {
    observeState(this, [this] {
        const bool visible = state_.sidebarVisible.get();
        const bool presented = settings_.isPresented.get();
        const QString help = visible ? "Hide Sidebar" : "Show Sidebar";
        toggle_->setToolTip(help);
        toggle_->setText(help);
        toggleButton_->setAccessibleName(help);
        toggle_->setEnabled(!presented);
        // The settings card lies above: the content takes no clicks and no focus meanwhile.
        sidebarFrame_->setEnabled(!presented);
        column_->setEnabled(!presented);
        // A hidden sidebar takes no clicks and is left out of accessibility.
        sidebar_->setAttribute(Qt::WA_TransparentForMouseEvents, !visible);
        ThemeEnvironment::setDaylightInset(column_, visible ? kShownInset : kHiddenInset);
        const double target = visible ? sidebarWidth : 0;
        // Exact comparison works because a finished slide ends on its end value, 0 or 220. A slide
        // already heading for the right target is left alone, which matters because a change of
        // isPresented runs this closure too.
        if (shownSidebarWidth_ != target && slide_->state() != QAbstractAnimation::Running) {
            slide_->setStartValue(shownSidebarWidth_);
            slide_->setEndValue(target);
            slide_->start();
        } else if (slide_->state() == QAbstractAnimation::Running &&
                   slide_->endValue().toDouble() != target) {
            // Reversed midway, the slide starts again from the width now shown: hidden at 150,
            // then shown, it runs from 150 to 220 without a jump.
            slide_->stop();
            slide_->setStartValue(shownSidebarWidth_);
            slide_->setEndValue(target);
            slide_->start();
        }
    });
}

void MainWindowContent::setSidebar(bool visible) {
    if (state_.sidebarVisible.get() != visible) {
        state_.sidebarVisible.set(visible);
    }
}

void MainWindowContent::confirmDelete(const WindowSelection& item) {
    std::optional<WindowSelection> pending =
        DeleteConfirmation::pending(item, settings_.isPresented.get(), state_.activeMeeting.get());
    if (!pending) {
        return;
    }
    // Made before the move on the next line, which takes the item out of `pending`.
    const std::optional<DeleteConfirmation::Alert> texts = DeleteConfirmation::alert(*pending);
    pendingDelete_ = std::move(pending);
    // Disconnecting matters because pendingDelete_ already holds the new item: the old alert's
    // finished handler would take it, and the new alert would then have nothing to delete.
    if (QMessageBox* previous = alert_.data()) {
        // A new request replaces the one waiting; the old alert goes without answering.
        previous->disconnect(this);
        previous->close();
    }
    auto* alert = new QMessageBox(window());
    alert->setObjectName("delete-alert");
    alert->setWindowModality(Qt::WindowModal);
    // Titles can hold text that looks like markup; plain format shows it as typed.
    alert->setTextFormat(Qt::PlainText);
    alert->setIcon(QMessageBox::Warning);
    alert->setText(QString::fromStdString(texts->title));
    alert->setInformativeText(QString::fromStdString(texts->message));
    QPushButton* remove = alert->addButton("Delete", QMessageBox::DestructiveRole);
    QPushButton* cancel = alert->addButton("Cancel", QMessageBox::RejectRole);
    // Return and Escape both lead to Cancel, so deleting takes a deliberate choice.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert, &QMessageBox::finished, this, [this, alert, remove] {
        const bool confirmed = alert->clickedButton() == remove;
        // Taken out and cleared before the delete runs, so pendingDelete() is already empty while
        // the action is carried out.
        std::optional<WindowSelection> pendingItem = std::move(pendingDelete_);
        pendingDelete_.reset();
        if (confirmed && pendingItem) {
            DeleteConfirmation::confirm(*pendingItem, actions_);
        }
        // The sheet counts as ended once it has gone.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (sheetEnded_) {
                    sheetEnded_();
                }
            },
            Qt::QueuedConnection);
    });
    alert_ = alert;
    // Returns at once; the answer arrives through the finished signal.
    alert->open();
}

// With 110 shown, the frame covers 0 to 110, the sidebar sits at -110 so that its right half is
// visible, the column starts at 110 and the button stands at 70. Fully hidden, the button moves to
// 12 and stays reachable.
void MainWindowContent::layOut() {
    const int sidebar = int(std::lround(shownSidebarWidth_));
    sidebarFrame_->setGeometry(0, 0, sidebar, height());
    // Laid out 220 wide against the frame's trailing edge and clipped by it.
    sidebar_->setGeometry(sidebar - int(sidebarWidth), 0, int(sidebarWidth), height());
    column_->setGeometry(sidebar, 0, std::max(width() - sidebar, 0), height());
    toggleButton_->move(sidebar > 0 ? sidebar - 40 : 12, 12);
    toggleButton_->raise();
}

void MainWindowContent::resizeEvent(QResizeEvent*) {
    layOut();
}

// The colour is resolved on each paint, so a repaint after a change of appearance picks up the new
// one.
void MainWindowContent::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::side.resolve(ThemeEnvironment::appearance(this)));
}

} // namespace tamsel::app
