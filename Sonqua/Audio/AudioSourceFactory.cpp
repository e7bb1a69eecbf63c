/*
 * Converts an audio file block by block into raw float samples in a temporary file, then maps that
 * file as a sample source, so the whole recording is not held in a buffer here. The decoder moves
 * into a reader, streamConvert drains the reader into the file, and mapping starts once the file
 * is closed. Until the mapping has succeeded, a guard removes the file on every early exit.
 * Standard exceptions from these steps reach the caller as AudioSourceError.
 */
#include "Sonqua/Audio/AudioSourceFactory.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fmt/format.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Platform/Foundation/File.h"
#include "Platform/Foundation/StandardDirectories.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Media/AudioFileDecoder.h"
#include "Platform/Media/AudioFormat.h"
#include "Platform/Media/SampleRateConverter.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/DecimalText.h"
#include "Sonqua/Audio/AudioConverterFileReader.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"

namespace sonqua {
namespace {

// Frames asked for per read; this bounds the work per round whatever the recording's length.
constexpr std::int64_t inputBlockFrames = 16384;
constexpr std::uint64_t minimumOutputBlockFrames = 1024;

// The user's own folder inside the shared temporary directory.
std::filesystem::path privateTemporaryFolder() {
    return platform::StandardDirectories::temporary() / fmt::format("sonqua-{}", ::geteuid());
}

// Creates the folder 0700 when it is missing; an existing one is used only while it is a real folder
// of this user that nobody else can enter.
void ensurePrivateFolder(const std::filesystem::path& folder) {
    // An existing folder is the normal case after the first run, since nothing here removes it, so
    // EEXIST goes on to the checks below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw platform::FileError(fmt::format("Cannot create {}: {}", folder.string(), std::strerror(errno)));
    }
    struct stat status {};
    // lstat does not follow a symbolic link, so a link to a folder fails S_ISDIR. The mask 077
    // covers group and others: mode 0700 passes, 0755 leaves 055 and is refused.
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() ||
        (status.st_mode & 077) != 0) {
        throw platform::FileError(fmt::format("{} is not a private folder", folder.string()));
    }
}

// Removes the file this call made unless it has been handed to the caller.
class TemporaryFileGuard {
public:
    explicit TemporaryFileGuard(std::filesystem::path path) : path_(std::move(path)) {}
    ~TemporaryFileGuard() {
        if (armed_) {
            // The error_code overload reports failure without throwing; an exception leaving a
            // destructor would end the process.
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
    }
    // A copy would stay armed after the original was released and delete the file the caller now
    // uses.
    TemporaryFileGuard(const TemporaryFileGuard&) = delete;
    TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;

    void release() { armed_ = false; }

private:
    std::filesystem::path path_;
    bool armed_ = true;
};

// Writes the floats' bytes as they lie in memory, with no header: 1000 four-byte samples make 4000
// bytes.
void writeSamples(platform::File& handle, const std::vector<float>& samples) {
    handle.write(
        std::string_view(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float)));
}

} // namespace

AudioSourceFactory::AudioSourceFactory() : logger_("AudioSourceFactory") {}

AudioSourceFactory::DiskBackedSource
AudioSourceFactory::makeDiskBackedSource(const std::filesystem::path& file,
                                         std::int64_t targetSampleRate) const {
    const auto start = std::chrono::steady_clock::now();
    // Declared outside the try block so that it outlives the handle, reader and mapping: on
    // failure those are destroyed before the file is removed.
    std::optional<TemporaryFileGuard> guard;
    try {
        // Opened first, so a file that cannot be decoded fails before a temporary file exists.
        // Rate and channel count are read now because the decoder is moved into the reader below.
        auto decoder = std::make_unique<platform::AudioFileDecoder>(file);
        const double inputRate = decoder->sampleRate();
        const auto inputChannels = static_cast<std::uint32_t>(decoder->channelCount());
        const auto outputRate = static_cast<double>(targetSampleRate);

        const std::filesystem::path folder = privateTemporaryFolder();
        const std::filesystem::path temporaryFile =
            folder / ("sonqua-streaming-" + platform::UUID::random().uuidString() + ".raw");
        std::optional<platform::File> handle;
        try {
            ensurePrivateFolder(folder);
            handle = platform::File::createExclusive(temporaryFile);
        } catch (const platform::FileError&) {
            throw AudioSourceError::processingFailed("Failed to create temporary audio buffer at " +
                                                     temporaryFile.string());
        }
        // Armed only once exclusive creation has succeeded; earlier, a name clash would make the
        // guard delete a file this call did not make.
        guard.emplace(temporaryFile);

        std::optional<AudioConverterFileReader> reader;
        try {
            reader.emplace(std::move(decoder), outputRate);
        } catch (const platform::SampleRateConverterError&) {
            const platform::AudioFormat input{platform::AudioFormat::CommonFormat::pcmFloat32, inputRate,
                                              inputChannels, false};
            throw AudioSourceError::processingFailed("Unsupported audio format " + input.description() +
                                                     "; failed to create converter");
        }
        logger_.debug(fmt::format("Streaming conversion {}Hz×{}ch → {}Hz×1ch",
                                  platform::decimalText(inputRate), inputChannels,
                                  platform::decimalText(outputRate)));

        std::uint64_t written = 0;
        try {
            written = streamConvert(*reader, *handle);
        } catch (const std::exception&) {
            logger_.error("Streaming conversion failed before file mapping: " +
                          localizedDescription(std::current_exception()));
            // AudioSourceErrors from streamConvert pass the outer handlers unchanged; other
            // exceptions, such as one from writing, are wrapped there.
            throw;
        }
        handle->close();

        std::error_code sizeError;
        // The size serves the log alone, so failing to read it does not stop the call.
        if (const auto size = std::filesystem::file_size(temporaryFile, sizeError); !sizeError) {
            logger_.debug(fmt::format("Streaming audio temp file size={} bytes", size));
        }
        logger_.debug(fmt::format("Streaming audio total samples={}", written));

        DiskBackedAudioSampleSource source = DiskBackedAudioSampleSource::mapFile(temporaryFile);
        if (static_cast<std::uint64_t>(source.sampleCount()) != written) {
            logger_.warning(fmt::format("Mapped sample count mismatch (reported={}, tracked={}); continuing",
                                        source.sampleCount(), written));
        }
        // Comes after the mapping, so an exception up to here still removes the file.
        guard->release();
        const double loadDuration =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return {std::move(source), loadDuration};
    } catch (const AudioSourceError&) {
        // Rethrown as they are, because the next handler would wrap their text a second time.
        throw;
    } catch (const std::exception&) {
        const std::string message =
            "Streaming audio source creation failed: " + localizedDescription(std::current_exception());
        logger_.error(message);
        throw AudioSourceError::processingFailed(message);
    }
}

// Returns the number of samples written, which makeDiskBackedSource compares with the mapped
// count. Read and conversion failures are turned into AudioSourceError here, while write errors
// leave unchanged.
std::uint64_t AudioSourceFactory::streamConvert(AudioConverterFileReader& reader,
                                                platform::File& handle) const {
    // Expected output of one full block, rounded up: 16384 frames from 48000 Hz to 16000 Hz give
    // 5461.33, so 5462.
    const double outputBlock =
        std::ceil(static_cast<double>(inputBlockFrames) * reader.targetRate() / reader.sourceRate());
    // The limit is applied while the value is still a double, since converting one too large for
    // the integer type is undefined.
    const auto outputFrames = static_cast<std::uint64_t>(std::min(outputBlock, 4294967295.0));
    std::vector<float> output;
    try {
        output.reserve(std::max(outputFrames, minimumOutputBlockFrames));
    } catch (const std::bad_alloc&) {
        throw AudioSourceError::failedToAllocateBuffer("Output", outputFrames);
    }
    std::uint64_t total = 0;
    while (true) {
        std::int64_t frames = 0;
        try {
            frames = reader.readBlock(inputBlockFrames);
        } catch (const std::bad_alloc&) {
            // bad_alloc derives from std::exception, so this handler has to stand before the
            // general one.
            throw AudioSourceError::failedToAllocateBuffer("Input", inputBlockFrames);
        } catch (const std::exception&) {
            throw AudioSourceError::processingFailed("Failed while reading audio: " +
                                                     localizedDescription(std::current_exception()));
        }
        // The whole vector is written each round, so it starts empty; clear keeps the capacity,
        // and the reservation serves all blocks.
        output.clear();
        try {
            if (frames > 0) {
                reader.convertBlock(output);
            } else {
                // A read of 0 frames marks the end of the input; finish then supplies the samples
                // the conversion still owes.
                reader.finish(output);
            }
        } catch (const std::exception&) {
            throw AudioSourceError::processingFailed("Audio conversion failed: " +
                                                     localizedDescription(std::current_exception()));
        }
        if (!output.empty()) {
            writeSamples(handle, output);
            total += output.size();
        }
        // Tested after the write, because the samples from finish are produced in this same last
        // round and would otherwise be lost.
        if (frames == 0) {
            return total;
        }
    }
}

AudioSourceError::AudioSourceError(std::string message)
    : Error("Processing failed: " + message), message_(std::move(message)) {}

AudioSourceError AudioSourceError::processingFailed(std::string message) {
    return AudioSourceError(std::move(message));
}

AudioSourceError AudioSourceError::failedToAllocateBuffer(const std::string& label,
                                                          std::uint64_t requestedFrames) {
    return AudioSourceError(fmt::format("Failed to allocate {} buffer ({} frames)",
                                        platform::lowercased(label), requestedFrames));
}

} // namespace sonqua
