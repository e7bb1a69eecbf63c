#include "Core/Meetings/MeetingRetryAdmission.h"

#include "Audio/Files/WavWriter.h"
#include "Core/Model/Meeting.h"
#include "Core/Store/Store.h"
#include "Platform/Foundation/File.h"
#include "Platform/Foundation/FolderContainment.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"

#include <cstdint>
#include <system_error>
#include <utility>

namespace tamsel {

MeetingRetryAdmission::MeetingRetryAdmission(std::shared_ptr<Store> store, std::filesystem::path directory)
    : store_(std::move(store)), directory_(std::move(directory)) {}

void MeetingRetryAdmission::admit(const platform::UUID& meetingID) const {
    const auto meeting = store_->meetingRecord(meetingID);
    if (meeting && meeting->state == Meeting::State::processing && meeting->endedAt) {
        try {
            // Only the recorder's own files are repaired.
            for (const auto* audio : {&meeting->you.audioURL, &meeting->others.audioURL}) {
                if (!platform::isInsideFolder(*audio, directory_)) {
                    logger_.error("retry of {} skipped: audio outside the data folder",
                                  platform::log::pub(meetingID.uuidString()));
                    throw platform::fileError("repair", *audio,
                                              std::make_error_code(std::errc::permission_denied));
                }
            }
            // Counted from the files' lengths: a file that grew after its header was last written
            // counts in full.
            const std::int64_t you = WavWriter::pcmFrames(meeting->you.audioURL);
            const std::int64_t others = WavWriter::pcmFrames(meeting->others.audioURL);
            WavWriter::repairHeader(meeting->you.audioURL);
            WavWriter::repairHeader(meeting->others.audioURL);
            store_->setSavedFrames(meetingID, you, others, *meeting->endedAt, std::nullopt, std::nullopt);
        } catch (...) {
            // The meeting stays out of transcription with the reason; a failure to say so wins.
            const auto refused = std::current_exception();
            store_->setTranscriptionError(sonqua::localizedDescription(refused), meetingID, std::nullopt);
            std::rethrow_exception(refused);
        }
    }
    store_->retryTranscription(meetingID);
}

} // namespace tamsel
