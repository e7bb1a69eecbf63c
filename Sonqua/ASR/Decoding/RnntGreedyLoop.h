#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace sonqua {

// What distinguishes one family's greedy search from another's.
struct RnntGreedyOptions {
    std::int64_t blankId = 0;
    // A frame moves on after this many emissions even without a blank.
    std::int64_t maxSymbolsPerFrame = 1;
    // A token that ends the call where it is chosen, unemitted (the end of an utterance).
    std::optional<std::int64_t> stopId;
};

// The model runs of one greedy RNN-transducer decoding call, whatever networks carry them: a prediction
// network and a joint network, one fused stage, or whichever stage a family picks at each symbol. The
// greedy loop (RnntGreedyLoop) says what it needs (move to a frame, choose a token there, take the
// token); how the networks answer and where the hypothesis and the emissions go is the family's. Made
// once per call over the call's encoder frames and the hypothesis it starts from; not shared between
// threads.
class RnntDecodingSteps {
public:
    virtual ~RnntDecodingSteps() = default;

    // Makes encoder frame `frame` the one the next choices are made at.
    virtual void enterFrame(std::size_t frame) = 0;
    // The token the networks choose at the current frame after the hypothesis so far.
    virtual std::int64_t choose() = 0;
    // Extends the hypothesis by `token`, the last choice, emitted at encoder frame `frame`.
    virtual void emit(std::int64_t token, std::size_t frame) = 0;
    // The call succeeded: the hypothesis becomes the one the next call starts from. A call that throws
    // never gets here, so the hypothesis before it stands.
    virtual void commit() = 0;
};

// The greedy RNN-transducer search: at each frame, tokens are chosen and emitted until the blank or
// the frame's limit, then the next frame; the stop token, when the model has one, ends the call.
struct RnntGreedyLoop {
    // Decodes frames [begin, end) and commits the hypothesis. Returns whether the stop token ended the
    // call. The steps' errors pass through, uncommitted.
    static bool run(RnntDecodingSteps& steps, std::size_t begin, std::size_t end,
                    const RnntGreedyOptions& options);
};

} // namespace sonqua
