#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "Platform/Foundation/Error.h"
#include "Sonqua/Audio/DiskBackedAudioSampleSource.h"
#include "Sonqua/Shared/AppLogger.h"

namespace platform {
class File;
}

namespace sonqua {

// A sample source that could not be made; the message says which step failed.
class AudioSourceError : public platform::Error {
public:
    // "Processing failed: " followed by the message.
    static AudioSourceError processingFailed(std::string message);
    // processingFailed with "Failed to allocate <label in lower case> buffer (<frames> frames)".
    static AudioSourceError failedToAllocateBuffer(const std::string& label, std::uint64_t requestedFrames);

    const std::string& message() const { return message_; }
    std::string errorDescription() const { return what(); }

private:
    explicit AudioSourceError(std::string message);

    std::string message_;
};

class AudioConverterFileReader;

// Makes sample sources for recordings too long to hold in memory.
class AudioSourceFactory {
public:
    struct DiskBackedSource {
        DiskBackedAudioSampleSource source;
        // Wall-clock seconds the conversion took.
        double loadDuration = 0;
    };

    AudioSourceFactory();

    const AppLogger& logger() const { return logger_; }

    // Converts the file, block by block, into raw mono floats at `targetSampleRate` (positive) in a
    // new temporary file, readable by its owner only, in a private folder of the temporary
    // directory, and maps it. The caller owns the file and calls cleanup() on the source; on failure
    // the file is already gone. Throws AudioSourceError.
    DiskBackedSource makeDiskBackedSource(const std::filesystem::path& file,
                                          std::int64_t targetSampleRate) const;

private:
    std::uint64_t streamConvert(AudioConverterFileReader& reader, platform::File& handle) const;

    AppLogger logger_;
};

} // namespace sonqua
