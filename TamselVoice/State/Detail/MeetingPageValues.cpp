/*
 * Computes what the meeting page shows from the meeting, its notes, its files and the current
 * time. The live flag is an input to the status group and the time text, and the finished time
 * text and duration in turn feed the info facts. File checks report failures through error codes
 * instead of exceptions, so an unreadable file just changes the answer.
 */
#include "TamselVoice/State/Detail/MeetingPageValues.h"

#include <algorithm>
#include <system_error>
#include <variant>

#include "Core/Model/MeetingLifecycleSnapshot.h"
#include "Platform/Text/DateFormatter.h"
#include "Platform/Text/DateIntervalFormatter.h"
#include "TamselVoice/State/ModelDownloadNoticeText.h"
#include "TamselVoice/State/Timeline.h"

namespace tamsel::app {

// The largest file that is still only a WAV header.
constexpr std::uintmax_t wavHeaderBytes = 44;

bool MeetingPageValues::live(const std::optional<ActiveMeeting>& active) {
    return active && active->state == Meeting::State::recording;
}

std::int64_t MeetingPageValues::durationMs(const Meeting& meeting, const std::vector<Segment>& segments) {
    if (meeting.endedAt) {
        // The difference is in seconds; 90.5 seconds become 90500, and the cast drops any fraction
        // of a millisecond.
        return static_cast<std::int64_t>(meeting.endedAt->secondsSince(meeting.startedAt) * 1000);
    }
    std::int64_t last = 0;
    for (const Segment& segment : segments) {
        // The maximum and not the last entry, because an earlier segment can end later: ends of
        // 9000 and 7000 give 9000.
        last = std::max(last, segment.endMs);
    }
    return last;
}

bool MeetingPageValues::micOnly(const std::filesystem::path& othersAudio) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(othersAudio, error);
    // A file of exactly 44 bytes still counts as holding no sound; the error is tested first
    // because the size means nothing after a failure.
    return !error && size <= wavHeaderBytes;
}

std::optional<std::string> MeetingPageValues::speakerLabelsNotice(const Meeting& meeting,
                                                                  bool hasSpeakerTurns,
                                                                  const ModelDownloadNotice& labelling) {
    if (meeting.state == Meeting::State::recording || hasSpeakerTurns) {
        return std::nullopt;
    }
    return modelDownloadNoticeText(labelling, "Speaker labels are unavailable. ",
                                   "Downloading the model that labels speakers: ");
}

bool MeetingPageValues::showsLifecycle(PageTab tab, bool live, const Meeting& meeting,
                                       const MeetingNotes& notes, bool enhancementRunning) {
    const MeetingLifecycleSnapshot snapshot = MeetingLifecycleSnapshot::of(meeting, notes);
    // All five conditions must hold to hide the group, so a running enhancement brings it back
    // even over current notes.
    const bool settled = tab == PageTab::enhanced && !live && snapshot.state == Meeting::State::ready &&
                         !enhancementRunning &&
                         std::holds_alternative<MeetingLifecycleSnapshot::Current>(snapshot.enhancement);
    return !settled;
}

double MeetingPageValues::contentTopGap(bool captureError, bool showsLifecycle) {
    return captureError || showsLifecycle ? 16 : 22;
}

std::string MeetingPageValues::when(const Meeting& meeting, bool live, const platform::Date& now,
                                    const platform::Calendar& calendar) {
    if (live) {
        return "Started " + shortTimeText(meeting.startedAt);
    }
    std::string text = Timeline::dayTitle(meeting.startedAt, now, calendar) + " ";
    if (meeting.endedAt && *meeting.endedAt > meeting.startedAt) {
        static const platform::DateIntervalFormatter interval;
        return text + interval.string(meeting.startedAt, *meeting.endedAt);
    }
    return text + shortTimeText(meeting.startedAt);
}

std::vector<std::string> MeetingPageValues::infoFacts(const Meeting& meeting, const std::string& when,
                                                      std::int64_t durationMs) {
    std::vector<std::string> facts;
    // Empty while the meeting has no end, which makes the loop below leave the duration out.
    const std::string duration = meeting.endedAt ? minutesText(durationMs) : std::string();
    for (const std::string* fact : {&meeting.source, &when, &duration}) {
        if (!fact->empty()) {
            facts.push_back(*fact);
        }
    }
    return facts;
}

std::vector<std::filesystem::path> MeetingPageValues::existingRecordingFiles(const Meeting& meeting) {
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::path* file : {&meeting.you.audioURL, &meeting.others.audioURL}) {
        std::error_code error;
        // The error code overload answers false when the check fails, so such a file is left out
        // like a missing one.
        if (!file->empty() && std::filesystem::exists(*file, error)) {
            files.push_back(*file);
        }
    }
    return files;
}

std::filesystem::path MeetingPageValues::recordingFolder(const Meeting& meeting) {
    // The other side's file decides only when your own path is empty; with both empty the folder
    // is empty too.
    const std::filesystem::path& file =
        meeting.you.audioURL.empty() ? meeting.others.audioURL : meeting.you.audioURL;
    return file.parent_path();
}

double detailTopBarLeading(double pageInset) {
    // An inset of 120 gives 232, one of 40 stays 40.
    return pageInset == 120 ? 232 : pageInset;
}

std::string shortTimeText(const platform::Date& date) {
    static const platform::DateFormatter shortTime(platform::DateFormatter::Style::none,
                                                   platform::DateFormatter::Style::shortStyle);
    return shortTime.string(date);
}

} // namespace tamsel::app
