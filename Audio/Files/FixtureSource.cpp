/*
 * Plays a file as a stream of timed chunks from a thread of its own. start opens the file, builds
 * an event stream and an acknowledgement stream, and hands both to produce, which runs deliver and
 * then closes them. deliver pulls chunks from ChunkReader, stamps each with a host time and frame
 * offset, and waits for an acknowledgement, the clock or both before the next. stop, the
 * destructor and a departing consumer all end production through the same stop source and
 * acknowledgement stream.
 */
#include "Audio/Files/FixtureSource.h"

#include <chrono>
#include <stdexcept>

#include "Audio/Capture/CaptureDrain.h"
#include "Audio/Capture/Resampler.h"
#include "Audio/Files/AudioFileError.h"
#include "Audio/Files/AudioFileReader.h"
#include "Audio/Files/ConverterInput.h"
#include "Platform/Foundation/Environment.h"

namespace tamsel {
namespace {

constexpr std::int64_t chunkFrames = 1600;
// At 1,600 frames a chunk, 64 waiting events hold 6.4 seconds of audio.
constexpr std::size_t eventLimit = 64;

// Fills chunks of 16 kHz mono frames from the file: straight from it when it already is 16 kHz mono,
// otherwise through a converter fed block by block.
class ChunkReader {
public:
    explicit ChunkReader(std::unique_ptr<AudioFileReader> file) : file_(std::move(file)) {
        // Both conditions are needed: a 16 kHz stereo file still goes through ConverterInput for
        // the downmix, with the resampler passing samples through.
        if (file_->sampleRate() == AudioChunk::sampleRate && file_->channelCount() == 1) {
            return;
        }
        try {
            // This runs on the producer thread, so a rate the resampler refuses ends the stream
            // with the corrupt-file error and is not thrown by start.
            resampler_ = std::make_unique<Resampler>(file_->sampleRate());
        } catch (const ResamplerError&) {
            throw AudioFileError::corruptFile();
        }
        input_ = std::make_unique<ConverterInput>(*file_);
    }

    // Up to chunkFrames frames into `output`; 0 at the end of the file.
    std::int64_t fill(float* output) {
        if (!resampler_) {
            float* channels[] = {output};
            return file_->read(channels, chunkFrames);
        }
        // Loops because one block may convert to fewer than 1,600 frames: 4,096 frames at 48 kHz
        // make only about 1,365 at 16 kHz. After the flush whatever is left goes out, so only the
        // last chunk of a converted file can be short.
        while (static_cast<std::int64_t>(converted_.size() - convertedOffset_) < chunkFrames && !flushed_) {
            const auto block = input_->take(static_cast<std::uint32_t>(ConverterInput::blockFrames));
            // A failed read also returns an empty block, so the error has to be checked first;
            // otherwise it would pass for the end of the file.
            if (const auto error = input_->error()) {
                std::rethrow_exception(error);
            }
            if (block.empty()) {
                // A minimum of 0 asks for no padding, only the converter's tail. The flag keeps
                // finish from being called a second time.
                const auto tail = resampler_->finish(0);
                converted_.insert(converted_.end(), tail.begin(), tail.end());
                flushed_ = true;
            } else {
                resampler_->process(block, converted_);
            }
        }
        const auto count = std::min<std::size_t>(chunkFrames, converted_.size() - convertedOffset_);
        std::copy_n(converted_.begin() + static_cast<std::ptrdiff_t>(convertedOffset_), count, output);
        convertedOffset_ += count;
        // A full chunk is removed from the front at once, so the buffer stays small on a long
        // file. A short last chunk only moves the offset, which leaves nothing to count and makes
        // the next call return 0.
        if (convertedOffset_ >= static_cast<std::size_t>(chunkFrames)) {
            converted_.erase(converted_.begin(),
                             converted_.begin() + static_cast<std::ptrdiff_t>(convertedOffset_));
            convertedOffset_ = 0;
        }
        return static_cast<std::int64_t>(count);
    }

private:
    // Declared before input_, which holds a reference to this reader, so that it is destroyed
    // after it.
    std::unique_ptr<AudioFileReader> file_;
    std::unique_ptr<Resampler> resampler_; // absent when the file is already 16 kHz mono
    std::unique_ptr<ConverterInput> input_;
    std::vector<float> converted_;
    std::size_t convertedOffset_ = 0;
    bool flushed_ = false;
};

// All that the producer thread uses, held by shared_ptr so that it does not depend on the
// FixtureSource object. start fills it by position, so the order of the members matters.
struct ProductionContext {
    std::unique_ptr<AudioFileReader> file;
    AudioEventStream::Continuation events;
    platform::AsyncStream<std::monostate> acknowledgementStream;
    platform::AsyncStream<std::monostate>::Continuation acknowledgements;
    bool requiresAcknowledgement = false;
    bool paced = true;
    std::shared_ptr<platform::Clock> clock;
    std::promise<void> finished;
};

// Delivers the file; returns normally for the end of the file, a cancellation or a consumer that went
// away, and throws the failure that ends the stream otherwise.
void deliver(std::stop_token stop, ProductionContext& context) {
    ChunkReader reader(std::move(context.file));
    std::vector<float> buffer(chunkFrames);

    const auto clock = CaptureDrain::CaptureClock::now();
    const std::uint64_t startHostTime = clock.absoluteTime();
    const AudioChunk::CaptureRun run{CaptureDrain::takeRunID(), clock.continuousTime, 0};

    std::uint64_t delivered = 0;
    while (!stop.stop_requested()) {
        const std::int64_t frames = reader.fill(buffer.data());
        // Checked again after the read, so a stop that arrives during decoding discards the chunk.
        if (frames == 0 || stop.stop_requested()) {
            return;
        }
        std::uint64_t hostTime = 0;
        // The time is derived from the total delivered, not added up chunk by chunk, so rounding
        // does not accumulate.
        if (__builtin_add_overflow(
                startHostTime, AudioChunk::hostTicks(delivered, AudioChunk::wholeSampleRate), &hostTime)) {
            throw CaptureStreamError::invalidClock();
        }
        AudioChunk::CaptureRun position = run;
        position.frameOffset = static_cast<std::int64_t>(delivered);
        AudioChunk chunk{std::vector<float>(buffer.begin(), buffer.begin() + frames), hostTime, position, 0,
                         0};

        const auto result = context.events.yield(AudioEvent::chunk(std::move(chunk)));
        if (std::holds_alternative<platform::YieldDropped<AudioEvent>>(result)) {
            throw CaptureStreamError::bufferOverflow();
        }
        if (std::holds_alternative<platform::YieldTerminated>(result)) {
            return;
        }
        delivered += static_cast<std::uint64_t>(frames);

        // next yields nothing once the stream is finished or stop is requested, which ends
        // delivery without an error.
        if (context.requiresAcknowledgement && !context.acknowledgementStream.next(stop)) {
            return;
        }
        if (context.paced) {
            // Measured from now, so a late consumer makes playback slower, never faster.
            const auto duration = std::chrono::nanoseconds(
                frames * 1'000'000'000 / static_cast<std::int64_t>(AudioChunk::wholeSampleRate));
            if (!context.clock->sleepFor(duration, stop)) {
                return;
            }
        } else {
            std::this_thread::yield();
        }
    }
}

// The body of the thread. It catches what deliver throws, since an exception leaving a thread
// function would terminate the process.
void produce(std::stop_token stop, ProductionContext& context) {
    try {
        deliver(stop, context);
        context.events.finish();
    } catch (...) {
        // A cancellation always ends the stream normally.
        if (stop.stop_requested()) {
            context.events.finish();
        } else {
            context.events.finish(std::current_exception());
        }
    }
    context.acknowledgements.finish();
    // Comes last, because stop returns once this is set and promises that both streams are closed
    // by then.
    context.finished.set_value();
}

std::optional<std::filesystem::path> environmentPath(const char* name) {
    const auto value = platform::Environment::get(name);
    if (!value) {
        return std::nullopt;
    }
    return std::filesystem::path(*value);
}

} // namespace

FixtureSource::FixtureSource(std::filesystem::path url, std::shared_ptr<platform::Clock> clock)
    : url_(std::move(url)), clock_(std::move(clock)) {}

FixtureSource::~FixtureSource() {
    stop();
}

std::optional<std::filesystem::path> FixtureSource::environmentMicrophoneURL() {
    return environmentPath("TAMSEL_MIC_FIXTURE");
}

std::optional<std::filesystem::path> FixtureSource::environmentSystemURL() {
    return environmentPath("TAMSEL_SYSTEM_FIXTURE");
}

AudioEventStream FixtureSource::start(bool requiresAcknowledgement) {
    // Opened before any state changes, so a failure throws to the caller and leaves the source
    // free to be started again.
    auto file = std::make_unique<AudioFileReader>(url_);
    // Only exactly "0" turns pacing off.
    const bool paced = platform::Environment::get("TAMSEL_FIXTURE_RATE") != std::optional<std::string>("0");

    auto events = AudioEventStream::makeStream(platform::BufferingPolicy::bufferingOldest(eventLimit));
    auto acknowledgements = Acknowledgements::makeStream(platform::BufferingPolicy::bufferingOldest(1));
    auto context = std::make_shared<ProductionContext>(ProductionContext{
        std::move(file), events.second, std::move(acknowledgements.first), acknowledgements.second,
        requiresAcknowledgement, paced, clock_, std::promise<void>()});
    std::shared_future<void> finished = context->finished.get_future().share();
    std::stop_source cancel;
    {
        // The check, the thread's creation and producer_ share one lock, so two concurrent starts
        // cannot both play and stop never sees a half-filled record.
        std::lock_guard lock(mutex_);
        if (producer_) {
            throw std::logic_error("a fixture source plays its file once");
        }
        thread_ = std::jthread([context](std::stop_token stop) { produce(stop, *context); });
        cancel = thread_.get_stop_source();
        producer_ = Production{cancel, acknowledgements.second, finished};
    }
    // The consumer going away cancels the production and releases a wait for an acknowledgement.
    events.second.onTermination(
        [cancel, ends = acknowledgements.second](platform::TerminationReason) mutable {
            cancel.request_stop();
            ends.finish();
        });
    return std::move(events.first);
}

void FixtureSource::acknowledge() {
    std::optional<Acknowledgements::Continuation> acknowledgements;
    {
        std::lock_guard lock(mutex_);
        if (producer_) {
            acknowledgements = producer_->acknowledgements;
        }
    }
    if (acknowledgements) {
        // Yields outside the lock, on a copy of the handle. Before start there is no handle and
        // the call does nothing.
        acknowledgements->yield(std::monostate{});
    }
}

// Before start this returns at once and does not prevent a later start.
void FixtureSource::stop() {
    std::optional<Production> production;
    {
        std::lock_guard lock(mutex_);
        production = producer_;
    }
    if (!production) {
        return;
    }
    production->cancel.request_stop();
    // Releases a producer that is waiting for an acknowledgement.
    production->acknowledgements.finish();
    // Waits without the mutex, so acknowledge is not blocked meanwhile. The future is shared, so
    // several threads may wait here.
    production->finished.wait();
}

} // namespace tamsel
