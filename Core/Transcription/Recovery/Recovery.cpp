/*
 * Settles meetings that the store still lists as recording or processing. Those with frame
 * progress get their WAV headers repaired and their saved frame counts stored, or else an error.
 * Those without it are marked ready or failed by how much was heard. Each meeting's failures are
 * caught on their own, so one bad meeting does not stop the rest.
 */
#include "Core/Transcription/Recovery/Recovery.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "Audio/Files/WavWriter.h"
#include "Core/Store/Store.h"
#include "Platform/Foundation/File.h"
#include "Platform/Foundation/FolderContainment.h"
#include "Platform/Log/Logger.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"

namespace tamsel {
namespace {

// Seconds of audio in a WAV file by its size alone; 0 when it cannot be told.
double recoveryWavDuration(const std::filesystem::path& url) {
    std::error_code error;
    const auto size = std::filesystem::file_size(url, error);
    if (error || size < 45) {
        return 0;
    }
    // Two bytes a sample at 16000 samples a second: 320000 bytes of audio give 10 s.
    return static_cast<double>(size - WavWriter::headerBytes) / 2.0 / 16000.0;
}

// Best effort: a file that cannot be repaired must not stop the recovery, and its length is judged
// by size anyway.
void recoveryRepairHeader(const std::filesystem::path& url) {
    try {
        WavWriter::repairHeader(url);
    } catch (...) {
    }
}

} // namespace

void Recovery::run(const Store& store, const std::filesystem::path& dataFolder) {
    const platform::Logger logger("com.tamselvoice", "meeting");
    std::vector<Meeting> meetings;
    try {
        meetings = store.meetings({Meeting::State::recording, Meeting::State::processing});
    } catch (...) {
        logger.error("recovery scan failed: {}",
                     platform::log::pub(sonqua::localizedDescription(std::current_exception())));
        return;
    }
    for (Meeting meeting : meetings) {
        const bool hasProgress = meeting.you.processedThroughFrame.has_value();
        // Both files must lie inside the data folder before either is written to; one outside bars
        // both.
        const bool ours = platform::isInsideFolder(meeting.you.audioURL, dataFolder) &&
                          platform::isInsideFolder(meeting.others.audioURL, dataFolder);
        if (!ours) {
            logger.error("recovery leaves the audio of {} alone: outside the data folder",
                         platform::log::pub(meeting.id.uuidString()));
        }
        if (!hasProgress && ours) {
            recoveryRepairHeader(meeting.you.audioURL);
            recoveryRepairHeader(meeting.others.audioURL);
        }
        const double longest =
            std::max(recoveryWavDuration(meeting.you.audioURL), recoveryWavDuration(meeting.others.audioURL));
        // An end time already stored is kept. Otherwise a start at 10:00:00 with 90 s in the
        // longer channel ends at 10:01:30, and without audio the end equals the start.
        if (!meeting.endedAt) {
            meeting.endedAt = meeting.startedAt.addingSeconds(longest);
        }
        if (hasProgress) {
            try {
                // Thrown so that the handler below stores it as the meeting's transcription error,
                // as it does for a failed count or repair.
                if (!ours) {
                    throw platform::fileError("repair", meeting.you.audioURL,
                                              std::make_error_code(std::errc::permission_denied));
                }
                // Counted from the files' lengths, so stale size fields in a header do not matter.
                const std::int64_t you = WavWriter::pcmFrames(meeting.you.audioURL);
                const std::int64_t others = WavWriter::pcmFrames(meeting.others.audioURL);
                WavWriter::repairHeader(meeting.you.audioURL);
                WavWriter::repairHeader(meeting.others.audioURL);
                // Reached only when both files were counted and repaired, so the two frame counts
                // are stored together or not at all.
                store.setSavedFrames(meeting.id, you, others, *meeting.endedAt, std::nullopt, std::nullopt);
            } catch (...) {
                try {
                    store.setTranscriptionError(sonqua::localizedDescription(std::current_exception()),
                                                meeting.id, meeting.endedAt);
                } catch (...) {
                }
            }
            continue;
        }
        std::optional<Store::WholeMeeting> detail;
        try {
            detail = store.meeting(meeting.id);
        } catch (...) {
        }
        // One second on either channel is enough, and so is a single stored segment: 0.4 s with no
        // segments is marked failed. Segments that could not be read count as none.
        const bool heard = longest >= 1.0 || (detail && !detail->segments.empty());
        meeting.state = heard ? Meeting::State::ready : Meeting::State::failed;
        try {
            store.update(meeting);
            logger.notice("recovered meeting {}", platform::log::pub(meeting.id.uuidString()));
        } catch (...) {
            logger.error("recovery failed for {}: {}", platform::log::pub(meeting.id.uuidString()),
                         platform::log::pub(sonqua::localizedDescription(std::current_exception())));
        }
    }
}

} // namespace tamsel
