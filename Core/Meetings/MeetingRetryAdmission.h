#pragma once

#include "Platform/Foundation/UUID.h"
#include "Platform/Log/Logger.h"

#include <filesystem>
#include <memory>

namespace tamsel {

class Store;

// Lets a meeting back into transcription: a processing meeting's saved frames are recounted from its
// WAV files, whose headers are repaired, before the store clears its transcription error. Only files
// inside the recorder's folder are touched.
class MeetingRetryAdmission {
public:
    MeetingRetryAdmission(std::shared_ptr<Store> store, std::filesystem::path directory);

    // Throws the store's or the files' error, stored as the meeting's transcription error when the
    // files or the counts were refused.
    void admit(const platform::UUID& meetingID) const;

private:
    const std::shared_ptr<Store> store_;
    const std::filesystem::path directory_;
    const platform::Logger logger_{"com.tamselvoice", "meeting"};
};

} // namespace tamsel
