/*
 * Walks a recording's mel features core by core, giving each chunk as much left and right context
 * as the recording still has. The constructor checks the sizes once, and next then copies without
 * further checks. startFeat is the cursor: a call begins there and moves it to the end of the
 * core, so cores never overlap while contexts do.
 */
#include "Sonqua/Diarizer/Nemotron3/Nemotron3FeatureLoader.h"

#include <algorithm>

#include "Sonqua/Diarizer/Nemotron3/Nemotron3Error.h"

namespace sonqua {

Nemotron3FeatureLoader::Nemotron3FeatureLoader(const Nemotron3Config& config, std::span<const float> features,
                                               std::int64_t framesToCut, std::int64_t realFrames)
    : lcMel(std::int64_t{Nemotron3Config::subsamplingFactor} * config.chunkLeftContext),
      rcMel(std::int64_t{Nemotron3Config::subsamplingFactor} * config.chunkRightContext),
      coreMel(std::int64_t{Nemotron3Config::subsamplingFactor} * config.chunkLen),
      melFeatures(Nemotron3Config::melFeatures), capacityMel(config.chunkMelFrames()), featSeq(features),
      featLength(std::max<std::int64_t>(framesToCut, 0)), featSeqLength(realFrames) {
    // Without core frames the cut would never advance.
    if (coreMel <= 0 || lcMel < 0 || rcMel < 0) {
        throw Nemotron3Error::invalidState("the configuration has no core frames");
    }
    if (static_cast<std::size_t>(featLength * melFeatures) > featSeq.size()) {
        throw Nemotron3Error::invalidState("the features are shorter than the frames to cut");
    }
}

std::optional<Nemotron3FeatureChunk> Nemotron3FeatureLoader::next() {
    Nemotron3FeatureChunk chunk;
    if (!next(chunk)) {
        return std::nullopt;
    }
    return chunk;
}

bool Nemotron3FeatureLoader::next(Nemotron3FeatureChunk& chunk) {
    if (startFeat >= featLength) {
        return false;
    }
    // With a core of 48, contexts of 8 and 100 frames to cut, the cores are 0–48, 48–96 and
    // 96–100; the second chunk covers frames 40 to 100, as only 4 frames of right context remain.
    const std::int64_t end = std::min(featLength, startFeat + coreMel);
    const std::int64_t leftOffset = std::min(lcMel, startFeat);
    const std::int64_t rightOffset = std::min(featLength - end, rcMel);
    const std::int64_t from = startFeat - leftOffset;
    const std::int64_t frames = end + rightOffset - from;

    // At most leftOffset + core + rightOffset frames: never more than the capacity.
    chunk.features.assign(static_cast<std::size_t>(capacityMel * melFeatures), 0.0f);
    const auto begin = featSeq.begin() + from * melFeatures;
    std::copy(begin, begin + frames * melFeatures, chunk.features.begin());
    // Counts real frames from the chunk's first frame on: with 98 real frames and a chunk from 88
    // to 100, that is 10. A chunk wholly past them gets 0.
    chunk.length = std::max<std::int64_t>(0, std::min(frames, featSeqLength - startFeat + leftOffset));
    chunk.leftOffset = leftOffset;
    chunk.rightOffset = rightOffset;
    startFeat = end;
    return true;
}

} // namespace sonqua
