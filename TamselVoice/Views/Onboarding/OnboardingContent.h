#pragma once

#include <optional>
#include <string>

#include <QWidget>

#include "Core/Dictation/Shortcuts/ShortcutSlot.h"
#include "TamselVoice/State/Onboarding/OnboardingContentModel.h"
#include "TamselVoice/State/Onboarding/OnboardingPracticePhase.h"
#include "TamselVoice/State/Onboarding/OnboardingSession.h"

class QAbstractButton;
class QBoxLayout;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace tamsel::app {

class AppState;
class ChecklistRow;
class DaylightPaintView;
class HeroKeycap;
class OnboardingWindow;

// The onboarding window's content: the painted header, the setup checklist or the practice step (a
// large key cap of the shortcut, a practice field and a status area), and the footer with the step
// counter and the buttons. It follows the app state, the session and the window object, and refreshes
// the permissions when first shown, when the app turns active and when its window gets the focus.
// Main thread only.
class OnboardingContent : public QWidget {
public:
    OnboardingContent(AppState& state, OnboardingWindow& onboarding, QWidget* parent = nullptr);

    // Its window is taking it away: ends a shortcut recording.
    void disappear();
    // Gives the practice field the focus exactly when it should have it.
    void restoreFocus();

    QLabel* title() const { return title_; }
    QLabel* subtitle() const { return subtitle_; }
    QPlainTextEdit* practiceField() const { return field_; }
    QAbstractButton* primaryButton() const { return primary_; }
    // What the primary button is drawn at: 1 enabled, 0.38 disabled.
    double primaryOpacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeSetup();
    QWidget* makePractice();
    QWidget* makeFooter();
    void render();
    void renderSetup();
    void renderPractice(const OnboardingPracticePhase& phase);
    void renderShortcutControls(Shortcuts::Slot slot, bool shown);
    void renderStatus(const OnboardingContentModel::Status& status, bool preparing);
    void renderFooter();
    void refreshAndRestoreFocus();

    AppState& state_;
    OnboardingWindow& onboarding_;
    DaylightPaintView* paint_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QWidget* setup_ = nullptr;
    ChecklistRow* accessibilityRow_ = nullptr;
    ChecklistRow* microphoneRow_ = nullptr;
    ChecklistRow* systemAudioRow_ = nullptr;
    QLabel* setupStatus_ = nullptr;
    QWidget* practice_ = nullptr;
    QWidget* keycapRow_ = nullptr;
    HeroKeycap* keycap_ = nullptr;
    QWidget* teaching_ = nullptr;
    QLabel* instruction_ = nullptr;
    QLabel* hint_ = nullptr;
    QWidget* shortcutControls_ = nullptr;
    std::optional<Shortcuts::Slot> controlsSlot_;
    QWidget* fieldBox_ = nullptr;
    QPlainTextEdit* field_ = nullptr;
    QWidget* status_ = nullptr;
    QVBoxLayout* statusColumn_ = nullptr;
    std::optional<OnboardingContentModel::Status> shownStatus_;
    QAbstractButton* back_ = nullptr;
    QLabel* counter_ = nullptr;
    QAbstractButton* tryLater_ = nullptr;
    QAbstractButton* primary_ = nullptr;
    // What a change of starts the focus rule again.
    struct FocusInputs {
        OnboardingSession::Step step;
        OnboardingPracticePhase phase;
        std::optional<Shortcuts::Slot> recordingSlot;
        friend bool operator==(const FocusInputs&, const FocusInputs&) = default;
    };
    std::optional<FocusInputs> focusInputs_;
    bool shownOnce_ = false;
};

} // namespace tamsel::app
