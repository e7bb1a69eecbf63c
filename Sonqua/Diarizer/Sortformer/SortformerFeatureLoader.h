#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Platform/Accelerate/UninitializedFloats.h"
#include "Sonqua/Shared/SortformerConfig.h"

namespace sonqua {

// The mel features of a whole recording, cut into model chunks: a core of chunkLen encoder frames with
// up to chunkLeftContext frames before it and a full chunkRightContext after it, all counted here in
// mel frames. The first chunk has no left context; a trailing core without its full look-ahead is never
// returned (unless the right context is 0). Moves forward only.
class SortformerFeatureLoader {
public:
    struct Chunk {
        // Frame-major, melFeatures values per mel frame, left context first.
        std::vector<float> chunkFeatures;
        // Valid mel frames in the chunk.
        std::int64_t chunkLength = 0;
        std::int64_t leftOffset = 0;
        std::int64_t rightOffset = 0;

        friend bool operator==(const Chunk&, const Chunk&) = default;
    };

    // `audio` is 16 kHz mono; its features are computed once, here.
    SortformerFeatureLoader(const SortformerConfig& config, std::span<const float> audio);

    std::optional<Chunk> next();
    // The same into `into`, reusing its storage; false where next() gives nothing.
    bool next(Chunk& into);

    std::int64_t numChunks() const { return numChunks_; }
    std::int64_t lc() const { return lc_; }
    std::int64_t rc() const { return rc_; }
    std::int64_t chunkLen() const { return chunkLen_; }
    std::int64_t melFeatures() const { return melFeatures_; }
    const platform::UninitializedFloats& featSeq() const { return featSeq_; }
    // Mel frames usable for chunking, and valid mel frames.
    std::int64_t featLength() const { return featLength_; }
    std::int64_t featSeqLength() const { return featSeqLength_; }
    // The first core mel frame of the next chunk, and the end of the last core returned.
    std::int64_t startFeat() const { return startFeat_; }
    std::int64_t endFeat() const { return endFeat_; }

private:
    std::int64_t numChunks_ = 0;
    std::int64_t lc_;
    std::int64_t rc_;
    std::int64_t chunkLen_;
    std::int64_t melFeatures_;
    platform::UninitializedFloats featSeq_;
    std::int64_t featLength_ = 0;
    std::int64_t featSeqLength_ = 0;
    std::int64_t startFeat_ = 0;
    std::int64_t endFeat_ = 0;
};

} // namespace sonqua
