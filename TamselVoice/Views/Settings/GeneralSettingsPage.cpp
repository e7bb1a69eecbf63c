/*
 * Builds the settings page in three sections and ties each control to a model or a system pane.
 * Clicks go out through SettingsWindow, SettingsStatus and the platform's permission calls; what
 * the controls show comes back through observeState, whose page-wide callback is render. The
 * shortcut rows have observers of their own for the caption and the refusal line. The constructor
 * fills the member pointers before it registers render, which uses them unchecked.
 */
#include "TamselVoice/Views/Settings/GeneralSettingsPage.h"

#include <array>
#include <tuple>
#include <utility>

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "Platform/Audio/Permissions.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Settings/SettingsStatus.h"
#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Views/Design/Glass.h"
#include "TamselVoice/Views/Design/ObservedRender.h"
#include "TamselVoice/Views/Settings/SettingsWindow.h"
#include "TamselVoice/Views/Settings/ShortcutField.h"
#include "TamselVoice/Views/Settings/ShortcutRefusalLine.h"

namespace tamsel::app {
namespace {

// A capsule of glass holding segments 2 apart, inset 3, at its ideal size.
class SegmentCapsule : public QWidget {
public:
    explicit SegmentCapsule(QWidget* parent = nullptr) : QWidget(parent) {
        row_ = new QHBoxLayout(this);
        row_->setContentsMargins(3, 3, 3, 3);
        row_->setSpacing(2);
        // Fixed both ways, so the settings row cannot stretch the capsule beyond what its segments
        // need.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void add(GlassSegment* segment) { row_->addWidget(segment); }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // A radius of half the height makes the ends half circles: 15 for a capsule 30 high.
        shape.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        paintGlass(painter, shape, ThemeEnvironment::appearance(this));
    }

private:
    QHBoxLayout* row_;
};

// A shortcut row's control: the field, and its refusal line 10 above the row's end when one shows.
QWidget* shortcutControl(Shortcuts::Slot slot, AppState& state) {
    // Has no parent yet; the SettingsRow that receives it as its trailing widget takes it over.
    auto* control = new QWidget();
    auto* column = new QVBoxLayout(control);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new ShortcutField(slot, state, control), 0, Qt::AlignRight);
    return control;
}

// A shortcut row's caption: how its dictation ends, with only what the session's road can do.
QString shortcutCaption(Shortcuts::Slot slot, const AppState& state) {
    const std::string finish = state.shortcutAccess.get().finishHint(slot);
    // Only the hold slot gets the extra sentence; otherwise the finish hint is the whole caption.
    return QString::fromStdString(slot == Shortcuts::Slot::hold ? "Hold to record. " + finish : finish);
}

} // namespace

GeneralSettingsPage::GeneralSettingsPage(SettingsWindow& settings, AppState& state, SettingsStatus& status,
                                         RequestCalendar requestCalendar, QWidget* parent)
    : SettingsPage("General", parent), settings_(settings), state_(state), status_(status) {
    setObjectName("settings-general");
    auto* shortcuts = new SettingsSection("Dictation shortcuts");
    for (const Shortcuts::Slot slot : {Shortcuts::Slot::hold, Shortcuts::Slot::toggle}) {
        // Passes the length along, so the conversion does not depend on a terminating zero.
        const QString title = QString::fromUtf8(slot.name().data(), static_cast<int>(slot.name().size()));
        auto* row = new SettingsRow(title, shortcutCaption(slot, state_), shortcutControl(slot, state_));
        // The session's road is learned after the launch, and changes where the desktop's portal answers late.
        observeState(row, [this, row, slot] { row->setCaption(shortcutCaption(slot, state_)); });
        shortcuts->addRow(row);
        // The refusal line is a row of the section's own, so a rule follows it only while it shows.
        auto* refusal = new QWidget();
        auto* refusalColumn = new QVBoxLayout(refusal);
        refusalColumn->setContentsMargins(0, 0, 0, 10);
        auto* line = new ShortcutRefusalLine(slot, state_, refusal);
        refusalColumn->addWidget(line);
        // Hides the wrapper, not just the line in it, so the bottom margin of 10 goes as well. A
        // refusal must exist and name this slot: one for the toggle shortcut leaves the hold row's
        // wrapper hidden.
        observeState(refusal, [this, refusal, slot] {
            const auto& shown = state_.shortcutRefusal.get();
            refusal->setHidden(!(shown && shown->slot == slot));
        });
        shortcuts->addRow(refusal);
    }
    addContent(shortcuts);

    auto* permissions = new SettingsSection("Permissions");
    accessibility_ = new PermissionRow("Accessibility", "To type in your apps.",
                                       [] { platform::Permissions::openAccessibilityPane(); });
    // Goes through the status model, not straight to a pane, because the microphone may still have
    // to be asked for; render words the button to match.
    microphone_ =
        new PermissionRow("Microphone", "To hear your voice.", [this] { status_.requestMicrophone(); });
    systemAudio_ = new PermissionRow("System Audio Recording", "To record both sides of a call.",
                                     [] { platform::Permissions::openSystemAudioPane(); });
    // The request function is moved into the handler, so the constructor's parameter must not be
    // used after this.
    calendars_ = new PermissionRow(
        "Calendars", "To show upcoming meetings and name recordings.",
        [this, requestCalendar = std::move(requestCalendar)] { calendarAction(state_, requestCalendar); });
    for (PermissionRow* row : {accessibility_, microphone_, systemAudio_, calendars_}) {
        permissions->addRow(row);
    }
    addContent(permissions);

    auto* app = new SettingsSection("App");
    auto* appearances = new SegmentCapsule();
    const std::array<std::tuple<SettingsWindow::Appearance::Case, const char*, const char*>, 3>
        appearanceCases{{
            {SettingsWindow::Appearance::system, "System", "circle.lefthalf.filled"},
            {SettingsWindow::Appearance::light, "Light", "sun.max"},
            {SettingsWindow::Appearance::dark, "Dark", "moon"},
        }};
    // The position in this array is also the index in appearance_, and render spells out the same
    // order: 0 system, 1 light, 2 dark. A change of order has to be made in both places.
    for (std::size_t index = 0; index < appearanceCases.size(); ++index) {
        const auto& [value, title, symbol] = appearanceCases[index];
        auto* segment = new GlassSegment(false, title, false, symbol, appearances);
        // The handler keeps its own copy of the value, since the array is gone once the
        // constructor returns. Naming the copy is needed before C++20, where a lambda cannot
        // capture a structured binding directly.
        QObject::connect(segment, &QAbstractButton::clicked, this,
                         [this, value = value] { settings_.setAppearance(value); });
        appearances->add(segment);
        appearance_[index] = segment;
    }
    app->addRow(new SettingsRow("Appearance", "System follows your desktop.", appearances));
    auto* indicators = new SegmentCapsule();
    const std::array<std::pair<SettingsWindow::RecordingIndicator::Case, const char*>, 2> indicatorCases{{
        {SettingsWindow::RecordingIndicator::pill, "Pill"},
        {SettingsWindow::RecordingIndicator::notch, "Notch"},
    }};
    // The order is shared with render here too: indicator_[0] is the pill and indicator_[1] the
    // notch.
    for (std::size_t index = 0; index < indicatorCases.size(); ++index) {
        const auto& [value, title] = indicatorCases[index];
        auto* segment = new GlassSegment(false, title, false, {}, indicators);
        QObject::connect(segment, &QAbstractButton::clicked, this,
                         [this, value = value] { settings_.setRecordingIndicator(value); });
        indicators->add(segment);
        indicator_[index] = segment;
    }
    app->addRow(new SettingsRow("Recording indicator", {}, indicators));
    login_ = new SettingsSwitch("Open at login");
    login_->setObjectName("settings-open-at-login");
    // The switch shows what the login item reports, so a failed change snaps back.
    QObject::connect(login_, &QAbstractButton::clicked, this, [this](bool on) {
        status_.setLoginItem(on);
        // clicked is not emitted by setChecked, so putting the switch back does not call this
        // handler again.
        login_->setChecked(status_.openAtLogin.get());
    });
    app->addRow(new SettingsRow("Open at login", {}, login_));
    addContent(app);

    observeState(this, [this] { render(); });
}

// Copies the models into the controls and writes nothing back. The handlers listen to clicked,
// which setChecked does not emit, so showing a login value cannot turn into a request to change
// it.
void GeneralSettingsPage::render() {
    accessibility_->setAllowed(status_.accessibilityGranted.get(), "Open Settings");
    // While the microphone question is undecided the button offers to ask it; after a refusal it
    // points to the settings.
    microphone_->setAllowed(status_.microphoneGranted.get(),
                            status_.microphoneNotDetermined.get() ? "Allow Microphone" : "Open Settings");
    systemAudio_->setAllowed(status_.systemAudioGranted.get(), "Open Settings");
    // Any state but granted shows the button, undecided included; calendarAction decides at the
    // click whether to ask or to open the pane.
    calendars_->setAllowed(state_.calendarAccess.get() == CalendarFeed::Access::granted, "Open Settings");
    const SettingsWindow::Appearance appearance = settings_.appearance.get();
    // Each segment is compared with the same value, so choosing one clears the others.
    appearance_[0]->setChosen(appearance == SettingsWindow::Appearance::system);
    appearance_[1]->setChosen(appearance == SettingsWindow::Appearance::light);
    appearance_[2]->setChosen(appearance == SettingsWindow::Appearance::dark);
    const SettingsWindow::RecordingIndicator indicator = settings_.recordingIndicator.get();
    indicator_[0]->setChosen(indicator == SettingsWindow::RecordingIndicator::pill);
    indicator_[1]->setChosen(indicator == SettingsWindow::RecordingIndicator::notch);
    login_->setChecked(status_.openAtLogin.get());
}

void GeneralSettingsPage::calendarAction(AppState& state, const RequestCalendar& requestCalendar) {
    // An empty request function is treated like an answered question: there is nothing to ask
    // with, and calling it would throw.
    if (state.calendarAccess.get() != CalendarFeed::Access::notDetermined || !requestCalendar) {
        platform::Permissions::openCalendarsPane();
        return;
    }
    // The answer may come after this function has returned, and the callback holds the state by
    // reference, so the state must outlive the request.
    requestCalendar([&state](CalendarFeed::Snapshot snapshot) {
        // Applied whatever the answer, before the check for a refusal, so the state has the new
        // access when the pane opens.
        state.applyCalendar(snapshot);
        if (snapshot.access == CalendarFeed::Access::denied) {
            platform::Permissions::openCalendarsPane();
        }
    });
}

} // namespace tamsel::app
