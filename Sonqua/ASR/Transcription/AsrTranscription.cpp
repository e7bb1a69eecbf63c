/*
 * Brings the different kinds of input to one of two paths. Buffers and files converted in memory
 * become samples for WindowTranscription, while files sent to disk are read by a ChunkProcessor
 * through a temporary source. Both paths run inside withProgressSession(), which compares the
 * sample count with the manager's single pass and, for longer audio, ties the progress session to
 * the outcome of the work.
 */
#include "Sonqua/ASR/Transcription/AsrTranscription.h"

#include <cmath>
#include <memory>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Media/AudioFileDecoder.h"
#include "Sonqua/ASR/LongAudio/ChunkProcessor.h"
#include "Sonqua/ASR/Windows/WindowTranscription.h"
#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Audio/AudioSourceFactory.h"
#include "Sonqua/Shared/ASRConstants.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua::AsrTranscription {
namespace {

// Runs `body`, closing the manager's progress session with its outcome when the audio is longer than one
// pass.
template <class Body>
ASRResult withProgressSession(AsrManager& manager, std::int64_t sampleCount, Body&& body) {
    // Audio of exactly one pass still counts as short and opens no session here.
    if (sampleCount <= manager.singlePassSamples()) {
        return body();
    }
    manager.progressEmitter().ensureSession();
    try {
        ASRResult result = body();
        manager.progressEmitter().finishSession();
        return result;
    } catch (...) {
        // The session gets the error first, then the same exception goes on to the caller.
        manager.progressEmitter().failSession(std::current_exception());
        throw;
    }
}

} // namespace

ASRResult transcribe(AsrManager& manager, std::vector<float> samples, TdtDecoderState& decoderState,
                     std::optional<Language> language, std::stop_token stop) {
    // Read before the lambda moves `samples` away, as the session decision needs the length.
    const auto count = static_cast<std::int64_t>(samples.size());
    return withProgressSession(manager, count, [&] {
        return WindowTranscription::transcribeWithState(manager, std::move(samples), decoderState, language,
                                                        std::move(stop));
    });
}

ASRResult transcribe(AsrManager& manager, const platform::AudioPCMBuffer& buffer,
                     TdtDecoderState& decoderState, std::optional<Language> language, std::stop_token stop) {
    return transcribe(manager, AudioConverter().resampleBuffer(buffer), decoderState, language,
                      std::move(stop));
}

ASRResult transcribe(AsrManager& manager, const std::filesystem::path& file, TdtDecoderState& decoderState,
                     std::optional<Language> language, std::stop_token stop) {
    const ASRConfig& config = manager.config();
    if (config.streamingEnabled) {
        const platform::AudioFileDecoder decoder(file);
        const std::optional<std::int64_t> frames = decoder.estimatedFrameCount();
        // A length the file does not declare could be anything: it is safer on disk than in memory.
        const bool longFile = !frames || std::ceil(static_cast<double>(config.sampleRate) /
                                                   decoder.sampleRate() * static_cast<double>(*frames)) >
                                             static_cast<double>(config.streamingThreshold);
        if (longFile) {
            return transcribeDiskBacked(manager, file, decoderState, language, std::move(stop));
        }
    }
    return transcribe(manager, AudioConverter().resampleAudioFile(file), decoderState, language,
                      std::move(stop));
}

ASRResult transcribeDiskBacked(AsrManager& manager, const std::filesystem::path& file, TdtDecoderState&,
                               std::optional<Language> language, std::stop_token stop) {
    // Tested before the conversion, so an unavailable manager costs no temporary file.
    if (!manager.isAvailable()) {
        throw ASRError::notInitialized();
    }
    const platform::Clock& clock = *platform::SystemClock::shared();
    // Taken before the file is converted, so the start time handed to the processor lies ahead of
    // the conversion as well.
    const platform::Clock::TimePoint start = clock.now();
    const auto source = std::make_shared<DiskBackedAudioSampleSource>(
        AudioSourceFactory().makeDiskBackedSource(file, manager.config().sampleRate).source);
    // From here the source exists and both ways out must call cleanup(). The length check sits
    // inside the block for that reason: a file that is too short also has its temporary data
    // removed.
    try {
        const std::int64_t count = source->sampleCount();
        if (count < ASRConstants::minimumRequiredSamples(manager.config().sampleRate)) {
            throw ASRError::invalidAudioData();
        }
        ASRResult result = withProgressSession(manager, count, [&] {
            // The processor shares ownership of the source and is gone when the lambda returns,
            // before cleanup() runs.
            const ChunkProcessor processor(source, 2.0, 1280, 0);
            return processor.process(
                manager, start, [&manager](double fraction) { manager.progressEmitter().report(fraction); },
                language, std::move(stop), clock);
        });
        source->cleanup();
        return result;
    } catch (...) {
        source->cleanup();
        throw;
    }
}

} // namespace sonqua::AsrTranscription
