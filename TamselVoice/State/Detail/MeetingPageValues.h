#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Core/Model/Meeting.h"
#include "Core/Model/MeetingNotes.h"
#include "Core/Model/Segment.h"
#include "Core/Speech/ModelDownloadNotice.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Text/Calendar.h"
#include "TamselVoice/State/ActiveMeeting.h"
#include "TamselVoice/State/PageTab.h"

namespace tamsel::app {

// What the meeting page derives from its meeting each time it is drawn; nothing here is stored.
namespace MeetingPageValues {

// The page shows a live meeting: it is the active one and still recording.
bool live(const std::optional<ActiveMeeting>& active);

// From start to end when the meeting has ended, cut to whole milliseconds; else up to the end of its
// last segment, 0 without segments.
std::int64_t durationMs(const Meeting& meeting, const std::vector<Segment>& segments);

// Only the microphone was recorded: the other side's file holds at most a 44-byte WAV header. A file
// that is missing or cannot be read says nothing, so false.
bool micOnly(const std::filesystem::path& othersAudio);

// The header's status group shows except on the Enhanced tab of a finished meeting whose cloud-written
// notes are current and not being worked on: those notes then speak for themselves.
bool showsLifecycle(PageTab tab, bool live, const Meeting& meeting, const MeetingNotes& notes,
                    bool enhancementRunning);

// The line that says why a meeting past its recording has no speaker labels: the labelling model's first
// download with its whole percent, or that the labels are unavailable and the cause. None while
// recording, once the meeting has speaker turns, and while the model is neither downloading nor failed.
std::optional<std::string> speakerLabelsNotice(const Meeting& meeting, bool hasSpeakerTurns,
                                               const ModelDownloadNotice& labelling);

// The space between the header block and a tab's content.
double contentTopGap(bool captureError, bool showsLifecycle);

// The meeting's time as the header and the menu show it: "Started " and the start time while live;
// else the day title, a space and the interval to its end, or the start time when it has no later end.
std::string when(const Meeting& meeting, bool live, const platform::Date& now,
                 const platform::Calendar& calendar);

// The facts of the "Meeting info" submenu: the source, `when` and (once ended) the duration, the empty
// ones left out.
std::vector<std::string> infoFacts(const Meeting& meeting, const std::string& when, std::int64_t durationMs);

// The recording and the folder it lives in, for showing it in the file manager: the two channels'
// files that exist, "you" first.
std::vector<std::filesystem::path> existingRecordingFiles(const Meeting& meeting);
std::filesystem::path recordingFolder(const Meeting& meeting);

} // namespace MeetingPageValues

// The top bar of a detail page: the page inset before its first item, except that the inset of a hidden
// sidebar (120) gives 232, clearing the window's own buttons.
double detailTopBarLeading(double pageInset);

// The short time style of the user's locale, "9:41 AM".
std::string shortTimeText(const platform::Date& date);

} // namespace tamsel::app
