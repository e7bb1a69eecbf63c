#include "TamselVoice/Views/Onboarding/OnboardingContent.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "Platform/Foundation/Date.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Onboarding/OnboardingWindow.h"
#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/Design/DaylightPaintView.h"
#include "TamselVoice/Views/Design/ObservedRender.h"
#include "TamselVoice/Views/Design/PaintedWords.h"
#include "TamselVoice/Views/Design/SpacedText.h"
#include "TamselVoice/Views/Onboarding/ChecklistRow.h"
#include "TamselVoice/Views/Onboarding/OnboardingControls.h"
#include "TamselVoice/Views/Pages/HeroKeycap.h"
#include "TamselVoice/Views/Pages/PageText.h"
#include "TamselVoice/Views/Settings/ShortcutField.h"
#include "TamselVoice/Views/Settings/ShortcutRefusalLine.h"

namespace tamsel::app {

namespace {

constexpr int margin = 34;
constexpr int headerHeight = 247;
constexpr int fieldHeight = 133;
constexpr double subtitleLineSpacing = 4;

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// The app mark's picture, read once per process; null when the resource is missing. An image, not a
// pixmap: it may outlive the application object.
const QImage& bird() {
    static const QImage picture(":/bird.png");
    return picture;
}

// Colours a label in one of the palette's colours at `opacity`.
void tint(QLabel* label, const ThemeColor& colour, double opacity) {
    QColor resolved = colour.resolve(ThemeEnvironment::appearance(label));
    resolved.setAlphaF(float(resolved.alphaF() * opacity));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, resolved);
    label->setPalette(palette);
}

QLabel* text(const QString& words, double size, const ThemeColor& colour, QWidget* parent,
             QFont::Weight weight = QFont::Normal) {
    QLabel* label = pageLabel(words, Fonts::system(size, weight), colour, parent);
    label->setWordWrap(true);
    return label;
}

// Takes everything out of `layout`, nested layouts too; the widgets go once the event loop comes back.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        if (QLayout* nested = item->layout()) {
            clearLayout(nested);
        }
        delete item;
    }
}

QVBoxLayout* column(QWidget* owner, QMargins margins, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

OnboardingContent::OnboardingContent(AppState& state, OnboardingWindow& onboarding, QWidget* parent)
    : QWidget(parent), state_(state), onboarding_(onboarding) {
    setObjectName("onboarding-content");
    // Behind everything: the header paint, fading into the page.
    paint_ = new DaylightPaintView(SidebarSection::home, platform::Date::now(), headerHeight, true, this);
    paint_->lower();
    QVBoxLayout* page = column(this, {}, 0);
    page->addWidget(makeHeader());
    page->addWidget(makeSetup());
    page->addWidget(makePractice());
    page->addStretch(1);
    page->addWidget(makeFooter());

    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState appState) {
        if (appState == Qt::ApplicationActive) {
            refreshAndRestoreFocus();
        }
    });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        if (focused != nullptr && focused == window()->windowHandle() && onboarding_.isVisible()) {
            refreshAndRestoreFocus();
        }
    });
    // GNOME's dialog is answered while it shows over the window, which has no focus to regain meanwhile.
    auto* answers = new QTimer(this);
    answers->setInterval(500);
    connect(answers, &QTimer::timeout, this, [this] {
        if (onboarding_.isVisible() && onboarding_.session.step.get() == OnboardingSession::Step::setup) {
            onboarding_.session.refreshTypingRefusal();
        }
    });
    answers->start();
    observeState(this, [this] { render(); });
}

QWidget* OnboardingContent::makeHeader() {
    auto* header = new QWidget(this);
    header->setObjectName("onboarding-header");
    header->setFixedHeight(headerHeight);
    QVBoxLayout* stack = column(header, {margin, 62, margin, 0}, 0);
    auto* mark = new QHBoxLayout;
    mark->setSpacing(8);
    if (!bird().isNull()) {
        auto* picture = new QLabel(header);
        picture->setObjectName("onboarding-bird");
        picture->setPixmap(QPixmap::fromImage(bird()));
        picture->setScaledContents(true);
        picture->setFixedSize(21, 21);
        mark->addWidget(picture);
    }
    mark->addWidget(pageLabel("Tamsel Voice", Fonts::system(13, QFont::DemiBold), Palette::t1, header));
    mark->addStretch(1);
    stack->addLayout(mark);
    stack->addSpacing(21);
    QFont titleFont = Fonts::system(40, QFont::Normal, Fonts::Design::serif);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -1);
    title_ = pageLabel({}, titleFont, Palette::t1, header);
    title_->setObjectName("onboarding-title");
    stack->addWidget(title_);
    stack->addSpacing(11);
    subtitle_ = pageLabel({}, Fonts::system(14), Palette::t2, header);
    subtitle_->setObjectName("onboarding-subtitle");
    subtitle_->setWordWrap(true);
    stack->addWidget(subtitle_);
    stack->addStretch(1);
    return header;
}

QWidget* OnboardingContent::makeSetup() {
    setup_ = new QWidget(this);
    setup_->setObjectName("onboarding-setup");
    QVBoxLayout* stack = column(setup_, {margin, 9, margin, 0}, 0);
    stack->addWidget(pageLabel("For dictation", Fonts::system(13, QFont::DemiBold), Palette::t1, setup_));
    stack->addSpacing(3);
    std::vector<ChecklistRow*> rows;
    for (const OnboardingContentModel::ChecklistItem& item : OnboardingContentModel::checklist(onboarding_)) {
        auto* row = new ChecklistRow(
            item.granted, qt(item.symbol), qt(item.label), qt(item.reason), qt(item.actionLabel),
            item.optional, [this, kind = item.kind] { OnboardingContentModel::perform(kind, onboarding_); },
            setup_);
        row->setObjectName(QString("onboarding-row-") + qt(item.label).toLower().replace(' ', '-'));
        rows.push_back(row);
    }
    accessibilityRow_ = rows.at(0);
    microphoneRow_ = rows.at(1);
    systemAudioRow_ = rows.at(2);
    stack->addWidget(accessibilityRow_);
    stack->addWidget(new OnboardingRule(setup_));
    stack->addWidget(microphoneRow_);
    stack->addWidget(new OnboardingRule(setup_));
    stack->addSpacing(25);
    auto* meetings = new QHBoxLayout;
    meetings->addWidget(pageLabel("For meetings", Fonts::system(13, QFont::DemiBold), Palette::t1, setup_));
    meetings->addStretch(1);
    meetings->addWidget(pageLabel("You can set this up later", Fonts::system(12), Palette::t2, setup_));
    stack->addLayout(meetings);
    stack->addWidget(systemAudioRow_);
    stack->addSpacing(23);
    stack->addWidget(text("Speech recognition runs on your computer.", 11, Palette::t2, setup_));
    stack->addSpacing(19);
    setupStatus_ = text({}, 12, Palette::t2, setup_);
    setupStatus_->setObjectName("onboarding-setup-status");
    stack->addWidget(setupStatus_);
    return setup_;
}

QWidget* OnboardingContent::makePractice() {
    practice_ = new QWidget(this);
    practice_->setObjectName("onboarding-practice");
    QVBoxLayout* stack = column(practice_, {margin, 0, margin, 0}, 0);

    keycapRow_ = new QWidget(practice_);
    keycapRow_->setObjectName("onboarding-keycap-row");
    auto* row = new QHBoxLayout(keycapRow_);
    // The cap's frame leaves room for its shadow; the row keeps its edge where the cap's is.
    const int shadow = int(HeroKeycap::shadowMargin);
    row->setContentsMargins(-shadow, 0, 0, 0);
    row->setSpacing(20 - shadow);
    keycap_ = new HeroKeycap(std::nullopt, 70, keycapRow_);
    row->addWidget(keycap_, 0, Qt::AlignVCenter);
    teaching_ = new QWidget(keycapRow_);
    QVBoxLayout* lines = column(teaching_, {}, 7);
    instruction_ = text({}, 16, Palette::t1, teaching_, QFont::Medium);
    instruction_->setObjectName("onboarding-instruction");
    lines->addWidget(instruction_);
    hint_ = text({}, 13, Palette::t2, teaching_);
    hint_->setObjectName("onboarding-hint");
    lines->addWidget(hint_);
    shortcutControls_ = new QWidget(teaching_);
    column(shortcutControls_, {}, 4);
    lines->addWidget(shortcutControls_);
    row->addWidget(teaching_, 1, Qt::AlignVCenter);
    stack->addWidget(keycapRow_);
    stack->addSpacing(21 - shadow);

    fieldBox_ = new PracticeField(fieldHeight, practice_);
    field_ = static_cast<PracticeField*>(fieldBox_)->editor();
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        const std::string words = field_->toPlainText().toStdString();
        if (words != onboarding_.session.practiceText.get()) {
            onboarding_.session.practiceText.set(words);
        }
    });
    stack->addWidget(fieldBox_);

    status_ = new QWidget(practice_);
    status_->setObjectName("onboarding-status");
    status_->setMinimumHeight(45);
    statusColumn_ = column(status_, {0, 15, 0, 0}, 8);
    stack->addWidget(status_);
    return practice_;
}

QWidget* OnboardingContent::makeFooter() {
    auto* footer = new QWidget(this);
    footer->setObjectName("onboarding-footer");
    QVBoxLayout* stack = column(footer, {}, 0);
    stack->addWidget(new OnboardingRule(footer));
    auto* bar = new QWidget(footer);
    bar->setFixedHeight(75);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(margin, 0, margin, 0);
    row->setSpacing(16);
    back_ = new OnboardingTextButton("Back", Fonts::system(12), Palette::t1, bar);
    back_->setObjectName("onboarding-back");
    connect(back_, &QAbstractButton::clicked, this, [this] { onboarding_.back(); });
    row->addWidget(back_, 0, Qt::AlignVCenter);
    counter_ = pageLabel({}, Fonts::system(11), Palette::t2, bar);
    counter_->setObjectName("onboarding-step-counter");
    row->addWidget(counter_, 0, Qt::AlignVCenter);
    tryLater_ = new OnboardingTextButton("Try later", Fonts::system(12), Palette::t2, bar);
    tryLater_->setObjectName("onboarding-try-later");
    connect(tryLater_, &QAbstractButton::clicked, this,
            [this] { OnboardingContentModel::tryLater(onboarding_); });
    row->addWidget(tryLater_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    primary_ = new OnboardingPrimaryButton(bar);
    connect(primary_, &QAbstractButton::clicked, this,
            [this] { OnboardingContentModel::primaryAction(onboarding_); });
    row->addWidget(primary_, 0, Qt::AlignVCenter);
    stack->addWidget(bar);
    return footer;
}

void OnboardingContent::render() {
    // The paint and the painted words follow the time of day.
    state_.minute.get();
    const platform::Date now = platform::Date::now();
    paint_->setDate(now);
    const OnboardingContentModel::Header header = OnboardingContentModel::header(onboarding_);
    title_->setText(qt(header.title));
    setSpacedText(*subtitle_, qt(header.subtitle), subtitleLineSpacing);
    PaintedWords::apply(title_, now, false);
    PaintedWords::apply(subtitle_, now, true);

    const OnboardingSession::Step step = onboarding_.session.step.get();
    const OnboardingPracticePhase phase = onboarding_.practicePhase();
    setup_->setVisible(step == OnboardingSession::Step::setup);
    practice_->setVisible(step == OnboardingSession::Step::practice);
    if (step == OnboardingSession::Step::setup) {
        renderSetup();
    } else {
        renderPractice(phase);
    }
    renderFooter();

    const FocusInputs inputs{step, phase, state_.recordingSlot.get()};
    const bool changed = focusInputs_ && !(*focusInputs_ == inputs);
    focusInputs_ = inputs;
    if (changed) {
        restoreFocus();
    }
}

void OnboardingContent::renderSetup() {
    const std::vector<OnboardingContentModel::ChecklistItem> items =
        OnboardingContentModel::checklist(onboarding_);
    for (const auto& [row, item] :
         {std::pair{accessibilityRow_, items.at(0)}, std::pair{microphoneRow_, items.at(1)},
          std::pair{systemAudioRow_, items.at(2)}}) {
        row->setTexts(qt(item.label), qt(item.reason));
        row->setGranted(item.granted, qt(item.actionLabel));
    }
    setupStatus_->setText(qt(OnboardingContentModel::setupStatus(onboarding_)));
}

void OnboardingContent::renderPractice(const OnboardingPracticePhase& phase) {
    const Shortcuts::Slot slot = onboarding_.practiceSlot();
    // Where the desktop holds the keys, the cap shows what it bound, not the app's own shortcut.
    const ShortcutAccess::Keycap cap = state_.shortcutAccess.get().keycap(slot, state_.shortcut(slot));
    if (cap.shortcut) {
        keycap_->setShortcut(cap.shortcut);
    } else {
        keycap_->setLegend(QString::fromStdString(cap.legend));
    }
    // Dimmed while speech is preparing.
    const double rowOpacity = OnboardingContentModel::keycapRowOpacity(onboarding_);
    keycap_->setOpacity(rowOpacity);
    tint(instruction_, Palette::t1, rowOpacity);
    tint(hint_, Palette::t2, rowOpacity);
    teaching_->setEnabled(!onboarding_.busy());
    instruction_->setText(qt(onboarding_.instruction()));
    hint_->setText(qt(state_.shortcutAccess.get().finishHint(slot)));
    renderShortcutControls(slot, OnboardingContentModel::shortcutControlsShown(onboarding_));
    if (auto* change = shortcutControls_->findChild<OnboardingTextButton*>("onboarding-change-shortcut")) {
        change->setOpacity(rowOpacity);
    }

    const bool shown = OnboardingContentModel::practiceFieldShown(onboarding_);
    fieldBox_->setVisible(shown);
    field_->setEnabled(shown);
    static_cast<PracticeField*>(fieldBox_)->setEmphasised(phase.is<OnboardingPracticePhase::Success>());
    const QString words = qt(onboarding_.session.practiceText.get());
    if (field_->toPlainText() != words) {
        field_->setPlainText(words);
        field_->moveCursor(QTextCursor::End);
    }
    renderStatus(OnboardingContentModel::status(onboarding_), phase.isPreparing());
}

void OnboardingContent::renderShortcutControls(Shortcuts::Slot slot, bool shown) {
    shortcutControls_->setVisible(shown);
    const bool recording = state_.recordingSlot.get() == slot;
    auto* controls = static_cast<QVBoxLayout*>(shortcutControls_->layout());
    auto* field = shortcutControls_->findChild<ShortcutField*>();
    auto* change = shortcutControls_->findChild<QAbstractButton*>("onboarding-change-shortcut");
    if (controlsSlot_ != slot) {
        // Another slot: new controls for it.
        while (QLayoutItem* item = controls->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        field = new ShortcutField(slot, state_, shortcutControls_);
        auto* button = new OnboardingTextButton(
            "Change shortcut",
            [] {
                QFont font = Fonts::system(11);
                font.setUnderline(true);
                return font;
            }(),
            Palette::t2, shortcutControls_);
        button->setObjectName("onboarding-change-shortcut");
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (onboarding_.canSkip()) {
                state_.beginRecording(onboarding_.practiceSlot());
            }
        });
        change = button;
        controls->addWidget(field, 0, Qt::AlignLeft);
        controls->addWidget(change, 0, Qt::AlignLeft);
        controls->addWidget(new ShortcutRefusalLine(slot, state_, shortcutControls_));
        controlsSlot_ = slot;
    }
    field->setVisible(recording);
    change->setVisible(!recording);
}

void OnboardingContent::renderStatus(const OnboardingContentModel::Status& status, bool preparing) {
    statusColumn_->setContentsMargins(0, preparing ? 25 : 15, 0, 0);
    if (shownStatus_ == status) {
        return;
    }
    shownStatus_ = status;
    clearLayout(statusColumn_);
    if (status.resultText) {
        auto* scroll = new QScrollArea(status_);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setMaximumHeight(64);
        scroll->viewport()->setAutoFillBackground(false);
        QLabel* result = text(qt(*status.resultText), 16, Palette::t1, scroll);
        result->setObjectName("onboarding-result");
        result->setTextInteractionFlags(Qt::TextSelectableByMouse);
        scroll->setWidget(result);
        // The scroll area fills its widget's background; the words stand on the page.
        result->setAutoFillBackground(false);
        statusColumn_->addWidget(scroll);
    }
    if (status.headline) {
        QLabel* headline = text(qt(*status.headline), 14, Palette::t1, status_);
        headline->setObjectName("onboarding-status-headline");
        statusColumn_->addWidget(headline);
    }
    if (status.retry) {
        auto* retry = new OnboardingTextButton("Retry", Fonts::system(12), Palette::orangeText, status_);
        retry->setObjectName("onboarding-retry");
        connect(retry, &QAbstractButton::clicked, this, [this] { onboarding_.retrySpeech(); });
        statusColumn_->addWidget(retry);
    }
    for (std::size_t index = 0; index < status.lines.size(); ++index) {
        QLabel* line = text(qt(status.lines[index]), 12, Palette::t2, status_);
        line->setObjectName("onboarding-status-line");
        if (index > 0 || status.mark == OnboardingContentModel::Status::Mark::none) {
            statusColumn_->addWidget(line);
            continue;
        }
        auto* marked = new QHBoxLayout;
        marked->setSpacing(8);
        if (status.mark == OnboardingContentModel::Status::Mark::spinner) {
            marked->addWidget(new OnboardingSpinner(status_), 0, Qt::AlignVCenter);
        } else {
            marked->addWidget(new OnboardingSymbol("checkmark", Palette::t2, 12, status_), 0,
                              Qt::AlignVCenter);
        }
        marked->addWidget(line, 1);
        statusColumn_->addLayout(marked);
    }
    if (status.progress) {
        auto* bar = new QProgressBar(status_);
        bar->setObjectName("onboarding-progress");
        bar->setRange(0, 1000);
        bar->setValue(int(std::clamp(*status.progress, 0.0, 1.0) * 1000));
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        QPalette colours = bar->palette();
        colours.setColor(QPalette::Highlight, Palette::t2.resolve(ThemeEnvironment::appearance(this)));
        bar->setPalette(colours);
        statusColumn_->addWidget(bar);
    }
    if (status.progressText) {
        QLabel* percent = text(qt(*status.progressText), 12, Palette::t2, status_);
        percent->setObjectName("onboarding-progress-text");
        statusColumn_->addWidget(percent);
    }
}

void OnboardingContent::renderFooter() {
    const OnboardingContentModel::Footer footer = OnboardingContentModel::footer(onboarding_);
    back_->setVisible(footer.showsBack);
    back_->setEnabled(footer.backEnabled);
    counter_->setText(qt(footer.counter));
    tryLater_->setVisible(footer.showsTryLater);
    tryLater_->setEnabled(footer.tryLaterEnabled);
    primary_->setText(qt(footer.primaryTitle));
    primary_->setAccessibleName(qt(footer.primaryTitle));
    primary_->setEnabled(footer.primaryEnabled);
    primary_->updateGeometry();
    primary_->update();
}

double OnboardingContent::primaryOpacity() const {
    return static_cast<const OnboardingPrimaryButton*>(primary_)->drawnOpacity();
}

void OnboardingContent::restoreFocus() {
    const bool wanted = OnboardingContentModel::practiceFieldFocused(onboarding_);
    if (wanted && !field_->hasFocus()) {
        field_->setFocus(Qt::OtherFocusReason);
    } else if (!wanted && field_->hasFocus()) {
        field_->clearFocus();
    }
}

void OnboardingContent::refreshAndRestoreFocus() {
    onboarding_.session.refreshPermissions();
    restoreFocus();
}

void OnboardingContent::disappear() {
    state_.endRecording();
}

void OnboardingContent::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        refreshAndRestoreFocus();
    }
}

void OnboardingContent::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    paint_->setGeometry(0, 0, width(), headerHeight);
}

void OnboardingContent::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::page.resolve(ThemeEnvironment::appearance(this)));
}

} // namespace tamsel::app
