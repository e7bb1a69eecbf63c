#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "Platform/Foundation/Date.h"
#include "Sonqua/Diarizer/Speakers/Speaker.h"
#include "Sonqua/Diarizer/Speakers/SpeakerInitializationMode.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua::internal {

// Brings known speakers into a speaker table one at a time: a new id is stored, a stored one is skipped,
// merged or replaced by the mode (a permanent stored speaker left alone when asked), and a print of the
// wrong length is skipped. It remembers the largest numeric id it saw, after which numbering continues.
class KnownSpeakerLoader {
public:
    // The table, logger and clock are the owner's and must outlive the loader.
    KnownSpeakerLoader(std::map<std::string, Speaker>& speakers, std::size_t embeddingSize,
                       const AppLogger& logger, const std::function<platform::Date()>& now);

    void load(const Speaker& speaker, SpeakerInitializationMode mode, bool preserveIfPermanent);
    // The largest numeric id among the speakers taken in, 0 when there was none.
    std::int64_t highestNumber() const { return highest_; }

private:
    std::map<std::string, Speaker>& speakers_;
    std::size_t embeddingSize_;
    const AppLogger& logger_;
    const std::function<platform::Date()>& now_;
    std::int64_t highest_ = 0;
};

} // namespace sonqua::internal
