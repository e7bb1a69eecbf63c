#include "TamselVoice/Views/Notepad/Notepad.h"

#include <utility>

#include <QMetaObject>
#include <QVBoxLayout>

#include "Platform/Foundation/UserDefaults.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Observation.h"
#include "TamselVoice/Views/Notepad/NotepadPanel.h"
#include "TamselVoice/Views/Notepad/NotepadView.h"

namespace tamsel::app {

Notepad::Notepad(AppState& state, MeetingAction expandAction, MeetingAction stopAction,
                 std::function<void()> callAudioAction, MeetingAction enhancedAction)
    : Notepad(state, std::move(expandAction), std::move(stopAction), std::move(callAudioAction),
              std::move(enhancedAction), platform::UserDefaults::standard()) {}

Notepad::Notepad(AppState& state, MeetingAction expandAction, MeetingAction stopAction,
                 std::function<void()> callAudioAction, MeetingAction enhancedAction,
                 platform::UserDefaults& defaults)
    : expand(std::move(expandAction)), stopMeeting(std::move(stopAction)),
      turnOnCallAudio(std::move(callAudioAction)), openEnhanced(std::move(enhancedAction)), state_(state),
      panel_(std::make_unique<NotepadPanel>(defaults, [&state] { state.closeNotepad(); })) {
    auto* layout = new QVBoxLayout(panel_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        new NotepadView(state_, expand, stopMeeting, turnOnCallAudio, openEnhanced, panel_.get()));
    state_.notepadChatWindowNumber = static_cast<std::int64_t>(panel_->winId());
    panel_->placeInitially();
    observe();
}

Notepad::~Notepad() {
    *alive_ = false;
}

QWidget* Notepad::panel() const {
    return panel_.get();
}

void Notepad::observe() {
    const bool shown = withObservationTracking([this] { return state_.notepad().has_value(); },
                                               [this, alive = alive_] {
                                                   // Told inside the change: look again once it is done.
                                                   QMetaObject::invokeMethod(
                                                       panel_.get(),
                                                       [this, alive] {
                                                           if (*alive) {
                                                               observe();
                                                           }
                                                       },
                                                       Qt::QueuedConnection);
                                               });
    if (!shown) {
        panel_->hide();
    } else if (!panel_->isVisible()) {
        // Shown without taking the focus from the application the user is in; never raised again.
        panel_->show();
    }
}

} // namespace tamsel::app
