/*
 * Shows the document of the current notepad meeting and keeps it in step with the state. The
 * constructor runs follow once; follow reads the meeting inside a tracking block and renders it,
 * and a later change of what was read queues follow again, which renders and sets up tracking
 * anew.
 */
#include "TamselVoice/Views/Notepad/NotepadView.h"

#include <utility>

#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Observation.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/Notepad/NotepadDocument.h"

namespace tamsel::app {

NotepadView::NotepadView(AppState& state, MeetingAction expand, MeetingAction stopMeeting,
                         std::function<void()> turnOnCallAudio, MeetingAction openEnhanced, QWidget* parent)
    : QWidget(parent), state_(state), expand_(std::move(expand)), stopMeeting_(std::move(stopMeeting)),
      turnOnCallAudio_(std::move(turnOnCallAudio)), openEnhanced_(std::move(openEnhanced)),
      layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    follow();
}

void NotepadView::follow() {
    withObservationTracking(
        [this] {
            const std::optional<NotepadMeeting>& content = state_.notepadMeeting.get();
            // Without a meeting the pointer is cleared along with the document, since document()
            // hands it out and the next pass tests it.
            if (!content) {
                delete document_;
                document_ = nullptr;
                return;
            }
            if (document_ && document_->meetingID() != content->meeting.id) {
                // Another meeting: a new document, with its first showing again.
                delete document_;
                document_ = nullptr;
            }
            if (!document_) {
                document_ = new NotepadDocument(state_, *content, expand_, stopMeeting_, turnOnCallAudio_,
                                                openEnhanced_, this);
                layout_->addWidget(document_);
            }
            document_->render(*content);
        },
        [guard = QPointer<NotepadView>(this)] {
            // Queued, so the new pass starts from the event loop and not in the middle of the
            // change that caused it. The guard covers a view destroyed before the notice; a queued
            // call is dropped with the view it is addressed to.
            if (guard) {
                QMetaObject::invokeMethod(
                    guard.data(), [guard] { guard->follow(); }, Qt::QueuedConnection);
            }
        });
}

void NotepadView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::page.resolve(ThemeEnvironment::appearance(this)));
}

} // namespace tamsel::app
