/*
 * Computes the mel features of a whole recording once, then hands them out as overlapping chunks.
 * The constructor fills one flat frame-major sequence; a next() call copies the window around the
 * current core and moves startFeat_ to the core's end, so a second pass needs a new loader.
 */
#include "Sonqua/Diarizer/Sortformer/SortformerFeatureLoader.h"

#include <algorithm>

#include "Sonqua/Diarizer/Sortformer/SortformerMelSpectrogram.h"

namespace sonqua {

SortformerFeatureLoader::SortformerFeatureLoader(const SortformerConfig& config, std::span<const float> audio)
    : lc_(static_cast<std::int64_t>(config.chunkLeftContext) * config.subsamplingFactor),
      rc_(static_cast<std::int64_t>(config.chunkRightContext) * config.subsamplingFactor),
      chunkLen_(static_cast<std::int64_t>(config.chunkLen) * config.subsamplingFactor),
      melFeatures_(config.melFeatures) {
    AudioMelSpectrogram melSpectrogram = makeSortformerMelSpectrogram(config);
    AudioMelSpectrogram::FlatResult features = melSpectrogram.computeFlatTransposed(audio, 0);
    featSeq_ = std::move(features.mel);
    featLength_ = features.melLength;
    featSeqLength_ = features.numFrames;
    // Counts the full cores that still have their look-ahead: 200 frames with a right context of 7
    // and a core of 48 give 193 / 48 = 4. Too short a recording gives 0.
    numChunks_ = chunkLen_ > 0 ? std::max<std::int64_t>(0, (featLength_ - rc_) / chunkLen_) : 0;
}

std::optional<SortformerFeatureLoader::Chunk> SortformerFeatureLoader::next() {
    Chunk chunk;
    if (!next(chunk)) {
        return std::nullopt;
    }
    return chunk;
}

bool SortformerFeatureLoader::next(Chunk& chunk) {
    endFeat_ = std::min(startFeat_ + chunkLen_, featLength_);
    if (startFeat_ >= endFeat_ || featLength_ < endFeat_ + rc_) {
        return false;
    }
    const std::int64_t leftOffset = std::min(startFeat_, lc_);
    const std::int64_t chunkStart = startFeat_ - leftOffset;
    const auto first = static_cast<std::size_t>(chunkStart * melFeatures_);
    const auto last = std::min(static_cast<std::size_t>((endFeat_ + rc_) * melFeatures_), featSeq_.size());
    chunk.chunkFeatures.assign(featSeq_.begin() + static_cast<std::ptrdiff_t>(first),
                               featSeq_.begin() + static_cast<std::ptrdiff_t>(last));
    // Frames past the valid count are copied but not counted: a chunk from frame 40 to 103 with
    // 100 valid frames reports 60, not 63.
    chunk.chunkLength = std::max<std::int64_t>(
        0, std::min(endFeat_ + rc_ - chunkStart, featSeqLength_ - startFeat_ + leftOffset));
    chunk.leftOffset = leftOffset;
    chunk.rightOffset = rc_;
    startFeat_ = endFeat_;
    return true;
}

} // namespace sonqua
