#pragma once

#include <functional>

#include <QWidget>

#include "Platform/Foundation/UUID.h"

class QVBoxLayout;

namespace tamsel::app {

class AppState;
class NotepadDocument;

// The notepad panel's content: the page colour alone while there is no notepad meeting, else the
// document of that meeting, made anew when the meeting changes. Re-renders whenever a field it read
// changes. Main thread only.
class NotepadView : public QWidget {
public:
    using MeetingAction = std::function<void(const platform::UUID& meetingID)>;

    NotepadView(AppState& state, MeetingAction expand, MeetingAction stopMeeting,
                std::function<void()> turnOnCallAudio, MeetingAction openEnhanced, QWidget* parent = nullptr);

    NotepadDocument* document() const { return document_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    AppState& state_;
    MeetingAction expand_;
    MeetingAction stopMeeting_;
    std::function<void()> turnOnCallAudio_;
    MeetingAction openEnhanced_;
    QVBoxLayout* layout_;
    NotepadDocument* document_ = nullptr;
    bool following_ = false;
};

} // namespace tamsel::app
