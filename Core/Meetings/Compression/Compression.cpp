#include "Core/Meetings/Compression/Compression.h"

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <optional>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "Audio/Files/WavCompressor.h"
#include "Audio/Files/WavWriter.h"
#include "Core/Model/Meeting.h"
#include "Core/Store/Store.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/File.h"
#include "Platform/Foundation/FolderContainment.h"
#include "Platform/Log/Logger.h"
#include "Platform/Media/AudioFileDecoder.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"

namespace tamsel {
namespace {

// A ready meeting transcribed through every saved frame of both channels, or any meeting whose "you"
// channel never tracked its progress (rows from before the store did).
bool qualifiesForCompression(const Meeting& meeting) {
    if (!meeting.you.processedThroughFrame) {
        return true;
    }
    return meeting.state == Meeting::State::ready && !meeting.transcriptionError &&
           meeting.you.savedThroughFrame == meeting.you.processedThroughFrame &&
           meeting.others.processedThroughFrame == meeting.others.savedThroughFrame;
}

// The length a file's container gives, in seconds; none when it gives none.
std::optional<double> declaredSeconds(const std::filesystem::path& audioURL) {
    const platform::AudioFileDecoder file(audioURL);
    const std::optional<std::int64_t> frames = file.estimatedFrameCount();
    if (!frames || file.sampleRate() <= 0) {
        return std::nullopt;
    }
    return static_cast<double>(*frames) / file.sampleRate();
}

// Decoded to the end, so an m4a counts exactly the frames it plays.
std::int64_t decodedFrameCount(const std::filesystem::path& audioURL) {
    return platform::AudioFileDecoder(audioURL).skipToEnd();
}

std::filesystem::path withExtension(std::filesystem::path url, const char* extension) {
    url.replace_extension(extension);
    return url;
}

} // namespace

const platform::Logger& Compression::log() {
    static const platform::Logger logger("com.tamselvoice", "meeting");
    return logger;
}

std::array<std::filesystem::path, 2> Compression::audioFiles(const std::filesystem::path& audioURL) {
    return {withExtension(audioURL, "wav"), withExtension(audioURL, "m4a")};
}

void Compression::run(const Store& store, const std::filesystem::path& dataFolder) {
    std::vector<Meeting> meetings;
    try {
        meetings = store.meetings({Meeting::State::ready, Meeting::State::failed});
    } catch (...) {
        log().error("compression scan failed: {}",
                    platform::log::pub(sonqua::localizedDescription(std::current_exception())));
        return;
    }
    for (const Meeting& meeting : meetings) {
        if (!qualifiesForCompression(meeting)) {
            continue;
        }
        compressLogged(meeting.you.audioURL, Segment::Channel::you, meeting.id, store, dataFolder);
        compressLogged(meeting.others.audioURL, Segment::Channel::others, meeting.id, store, dataFolder);
    }
}

void Compression::compressLogged(const std::filesystem::path& audioURL, Segment::Channel channel,
                                 const platform::UUID& meetingID, const Store& store,
                                 const std::filesystem::path& dataFolder) {
    // A row may name any path; only the app's own files are converted or removed.
    const auto files = audioFiles(audioURL);
    if (!platform::isInsideFolder(audioURL, dataFolder) || !platform::isInsideFolder(files[0], dataFolder) ||
        !platform::isInsideFolder(files[1], dataFolder)) {
        log().error("compression skipped for {} {}: audio outside the data folder",
                    platform::log::pub(meetingID.uuidString()), platform::log::pub(channel.rawValue()));
        return;
    }
    try {
        // Longer recordings, or ones whose length is unknown, stay as they are.
        const std::optional<double> seconds = declaredSeconds(audioURL);
        if (!seconds || *seconds > maximumSeconds) {
            return;
        }
        compress(audioURL, channel, meetingID, store);
    } catch (...) {
        log().error("compression failed for {} {}: {}", platform::log::pub(meetingID.uuidString()),
                    platform::log::pub(channel.rawValue()),
                    platform::log::pub(sonqua::localizedDescription(std::current_exception())));
    }
}

void Compression::compress(const std::filesystem::path& audioURL, Segment::Channel channel,
                           const platform::UUID& meetingID, const Store& store) {
    if (audioURL.extension() == ".m4a") {
        settleLeftoverWAV(audioURL, channel, meetingID, store);
        return;
    }
    std::error_code unreadable;
    const std::uintmax_t size = std::filesystem::file_size(audioURL, unreadable);
    // A WAV no larger than its header holds no audio.
    if (unreadable || size <= static_cast<std::uintmax_t>(WavWriter::headerBytes)) {
        return;
    }
    WavWriter::repairHeader(audioURL);
    const std::filesystem::path m4a = WavCompressor::compress(audioURL);
    flushToDisk(m4a);
    if (store.replaceAudioURL(meetingID, channel, audioURL, m4a)) {
        removeFile(audioURL);
        flushFolder(audioURL);
    } else {
        // The row names another file now (the meeting was deleted, say); the WAV is not ours to touch.
        removeFile(m4a);
    }
}

void Compression::settleLeftoverWAV(const std::filesystem::path& m4a, Segment::Channel channel,
                                    const platform::UUID& meetingID, const Store& store) {
    const std::filesystem::path wav = withExtension(m4a, "wav");
    std::error_code unknown;
    if (!std::filesystem::exists(wav, unknown)) {
        return;
    }
    WavWriter::repairHeader(wav);
    const std::int64_t wavFrames = decodedFrameCount(wav);
    std::optional<std::int64_t> m4aFrames;
    try {
        m4aFrames = decodedFrameCount(m4a);
    } catch (const std::exception&) {
        // An m4a that cannot be read matches nothing.
    }
    if (m4aFrames == wavFrames) {
        removeFile(wav);
        flushFolder(wav);
        return;
    }
    // The m4a stays; the next pass compresses the WAV again and writes over it.
    if (store.replaceAudioURL(meetingID, channel, m4a, wav)) {
        log().error("m4a for {} {} does not match its WAV; back to the WAV",
                    platform::log::pub(meetingID.uuidString()), platform::log::pub(channel.rawValue()));
    }
}

void Compression::flushToDisk(const std::filesystem::path& file) {
    platform::File(file, O_RDWR).sync();
    flushFolder(file);
}

void Compression::flushFolder(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    platform::File(folder, O_RDONLY | O_DIRECTORY).sync();
}

void Compression::removeFile(const std::filesystem::path& file) {
    if (::unlink(file.c_str()) != 0) {
        throw platform::fileError("remove", file, errno);
    }
}

} // namespace tamsel
