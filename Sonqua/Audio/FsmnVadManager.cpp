/*
 * Finds the stretches of speech in a recording with two models and a frame-by-frame decision.
 * Audio is scored in overlapping chunks: the preprocessor turns each waveform into features, and
 * the scorer gives a silence probability per frame. The chunk scores are joined into one sequence,
 * which decide() turns into segments in milliseconds. Both detect() overloads end in the one that
 * holds detectionLock_, so one detection runs at a time per manager.
 */
#include "Sonqua/Audio/FsmnVadManager.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

constexpr float fsmnWaveformScale = 32768.0f;
constexpr std::array<std::size_t, 4> fsmnFrameBuckets{512, 1024, 2048, 3072};
// A frame counts as speech when its silence probability is at most this.
constexpr float fsmnSpeechSilenceMax = 0.2f;
constexpr int fsmnWindowFrames = 20;
constexpr int fsmnTurnToSpeech = 15;
constexpr int fsmnStaySpeech = 16;
// The limits from here on count frames of 10 ms: 35 is 350 ms, 80 is 800 ms and 6000 is one
// minute.
constexpr std::int64_t fsmnStartLookBack = 35;
constexpr int fsmnEndSilentFrames = 80;
constexpr std::int64_t fsmnEndLookBack = 70;
constexpr std::int64_t fsmnLongestSegment = 6000;
constexpr std::int64_t fsmnFrameMs = 10;

// Picks the smallest bucket that holds the frames, so 700 gives 1024.
std::size_t fsmnBucket(std::size_t frames) {
    for (const std::size_t bucket : fsmnFrameBuckets) {
        if (bucket >= frames) {
            return bucket;
        }
    }
    return fsmnFrameBuckets.back();
}

// The first `count` values of the array in storage order: one block for dense float32.
void copyFsmnFeatures(const MultiArray& features, std::size_t count, float* destination) {
    // Equal byte counts mean the storage has no padding between values, which the block copy
    // relies on.
    const bool dense = features.byteCount() == features.count() * sizeof(float);
    if (features.dataType() == MultiArrayDataType::float32 && dense) {
        std::memcpy(destination, features.data<float>(), count * sizeof(float));
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        destination[i] = static_cast<float>(features.number(i));
    }
}

} // namespace

FsmnVadManager::FsmnVadManager(FsmnVadModels models) : models_(std::move(models)) {}

std::unique_ptr<FsmnVadManager> FsmnVadManager::load(const DownloadProgressHandler& progressHandler,
                                                     const DownloadContext& context) {
    const std::filesystem::path directory = FsmnVadModels::download(false, progressHandler, context);
    return std::make_unique<FsmnVadManager>(FsmnVadModels::load(directory));
}

std::vector<FsmnVadSegment> FsmnVadManager::detect(const std::filesystem::path& audioURL) {
    // Decoding happens before the lock is taken, so a waiting detection is not held up by it.
    const std::vector<float> samples = AudioConverter(std::nullopt, false).resampleAudioFile(audioURL);
    return detect(samples);
}

std::vector<FsmnVadSegment> FsmnVadManager::detect(std::span<const float> audio) {
    std::lock_guard guard(detectionLock_);
    return decide(silenceProbabilities(audio));
}

std::vector<float> FsmnVadManager::silenceProbabilities(std::span<const float> audio) const {
    std::vector<float> silence;
    const std::size_t total = audio.size();
    std::size_t start = 0;
    while (start < total) {
        const std::vector<float> scores =
            chunkSilence(audio.subspan(start, std::min(chunkSamples, total - start)));
        // A later chunk's first frames repeat the last frames taken from the one before.
        const std::size_t skipped = start == 0 ? 0 : overlapFrames;
        if (scores.size() <= skipped) {
            break;
        }
        silence.insert(silence.end(), scores.begin() + static_cast<std::ptrdiff_t>(skipped), scores.end());
        if (start + chunkSamples >= total) {
            break;
        }
        // Two frames before the end of what was collected; a start that does not advance (a chunk of
        // one or two frames) would slice before the audio or score the same chunk forever.
        if (silence.size() <= overlapFrames) {
            break;
        }
        // The next start follows from the frames really scored, not from chunkSamples, so a chunk
        // that yields fewer scores leaves no hole. With 100 frames collected and an overlap of 2,
        // it begins at frame 98 and its first two scores are dropped.
        const std::size_t next = (silence.size() - overlapFrames) * frameSamples;
        if (next <= start) {
            break;
        }
        start = next;
    }
    return silence;
}

std::vector<float> FsmnVadManager::chunkSilence(std::span<const float> chunk) const {
    // The runtime's temporaries go at the end of this call, chunk by chunk.
    auto waveform = MultiArray::make({1, chunk.size()}, MultiArrayDataType::float32);
    std::ranges::transform(chunk, waveform->data<float>(),
                           [](float sample) { return sample * fsmnWaveformScale; });
    const platform::DictionaryFeatureProvider preprocessed =
        models_.preprocessor->prediction(platform::DictionaryFeatureProvider(
            std::map<std::string, std::shared_ptr<MultiArray>>{{"waveform", waveform}}));
    const auto features = preprocessed.multiArray("features");
    if (!features || features->shape().size() < 2) {
        throw ASRError::processingFailed("FSMN-VAD preprocessor produced no `features`");
    }
    // Past the largest bucket only the frames it holds are scored; the next chunk starts after them.
    const std::size_t frames = std::min(features->shape()[1], fsmnFrameBuckets.back());
    if (frames == 0) {
        return {};
    }
    // The scorer's input takes the bucket's length: 700 frames go into 1024 rows, and the scores
    // of the 324 rows left over are cut off below.
    const std::size_t bucket = fsmnBucket(frames);
    auto feats = MultiArray::make({1, bucket, featureWidth}, MultiArrayDataType::float32);
    copyFsmnFeatures(*features, std::min(frames * featureWidth, features->count()), feats->data<float>());

    const platform::DictionaryFeatureProvider scored =
        models_.scorer->prediction(platform::DictionaryFeatureProvider(
            std::map<std::string, std::shared_ptr<MultiArray>>{{"feats", feats}}));
    const auto scores = scored.multiArray("scores");
    if (!scores) {
        throw ASRError::processingFailed("FSMN-VAD scorer produced no `scores`");
    }
    const auto& shape = scores->shape();
    // Silence is class 0 of each frame: [0, t, 0]; a layout without it scores nothing.
    const std::size_t scoredFrames = shape.size() >= 3 && shape[2] > 0 ? std::min(frames, shape[1]) : 0;
    std::vector<float> silence(scoredFrames);
    for (std::size_t t = 0; t < scoredFrames; ++t) {
        const std::array<std::size_t, 3> index{0, t, 0};
        silence[t] = static_cast<float>(scores->number(std::span<const std::size_t>(index)));
    }
    return silence;
}

// Keeps the last 20 speech flags in a ring with their running sum, so each frame costs one
// addition and one subtraction. The ring starts as silence, so the window can first turn to speech
// at the 15th frame. Turning to speech takes 15 flags, staying there 16.
std::vector<FsmnVadSegment> FsmnVadManager::decide(std::span<const float> silence) {
    std::vector<FsmnVadSegment> segments;
    std::array<int, fsmnWindowFrames> ring{};
    std::size_t position = 0;
    int sum = 0;
    bool windowIsSpeech = false;
    bool inSegment = false;
    std::int64_t segmentStart = 0;
    int silentRun = 0;
    for (std::size_t frame = 0; frame < silence.size(); ++frame) {
        const auto i = static_cast<std::int64_t>(frame);
        const int speech = silence[frame] <= fsmnSpeechSilenceMax ? 1 : 0;
        sum += speech - ring[position];
        ring[position] = speech;
        position = (position + 1) % ring.size();
        const bool nowSpeech = sum >= (windowIsSpeech ? fsmnStaySpeech : fsmnTurnToSpeech);

        if (!inSegment) {
            // A segment opens only on the change from silence to speech; the state is still
            // updated on other frames.
            if (windowIsSpeech || !nowSpeech) {
                windowIsSpeech = nowSpeech;
                continue;
            }
            inSegment = true;
            // The window turns late, so the start is moved back: a change at frame 100 gives frame
            // 65, or 650 ms.
            segmentStart = std::max<std::int64_t>(i - fsmnStartLookBack, 0);
            silentRun = 0;
            windowIsSpeech = true;
        } else if (nowSpeech) {
            silentRun = 0;
            windowIsSpeech = true;
        } else {
            ++silentRun;
            windowIsSpeech = false;
            if (silentRun >= fsmnEndSilentFrames) {
                // If the window turns silent at frame 200 and stays so, the run reaches 80 at
                // frame 279 and the segment ends at frame 209, or 2090 ms. A single speech window
                // in between restarts the run.
                segments.push_back({segmentStart * fsmnFrameMs, (i - fsmnEndLookBack) * fsmnFrameMs});
                inSegment = false;
                continue;
            }
        }
        if (i - segmentStart >= fsmnLongestSegment) {
            segments.push_back({segmentStart * fsmnFrameMs, i * fsmnFrameMs});
            inSegment = false;
            // Clearing the state lets speech that goes on open a new segment at the next frame;
            // otherwise the window would first have to fall silent.
            windowIsSpeech = false;
        }
    }
    // Speech still open when the audio ends is closed at the last frame's end, even during a
    // silent run.
    if (inSegment) {
        segments.push_back(
            {segmentStart * fsmnFrameMs, static_cast<std::int64_t>(silence.size()) * fsmnFrameMs});
    }
    return segments;
}

} // namespace sonqua
