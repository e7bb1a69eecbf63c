/*
 * Turns encoder frames into token ids, carrying the decoder's state in a cursor that is committed
 * after the last frame. For each frame the greedy loop chooses a model path and runs symbol steps
 * until a blank or the limit, feeding each emitted token back as input to the next step. Emitting
 * a token extends the transcript, informs the vocabulary bias and may set the stream's language.
 * The order matters: check the encoding's shape, mark the transcript, decode, then commit or cut
 * back, and move absoluteFrameBase_ last, because token times are built on it.
 */
#include "Platform/Foundation/Environment.h"
#include "Platform/Foundation/HostClock.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualDecoderMessages.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSwitches.h"
#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"
#include "Sonqua/ASR/Streaming/Rank3FloatReader.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

// Decoding one chunk's encoder frames: the greedy transducer loop and the symbol step it shares with
// speculative decoding, through whichever decoder-step stages the model set has, and what each
// emitted token leaves behind (its timing, the bias's match state, the stream's language).
namespace sonqua {

using platform::DictionaryFeatureProvider;
using platform::MultiArray;
using platform::MultiArrayDataType;
using platform::PredictionOptions;
namespace Messages = NemotronMultilingualDecoderMessages;
using Messages::optionsOrDefault;
using Messages::requiredOutput;

namespace {

// A frame moves on after this many emissions even without a blank.
constexpr int maxSymbolsPerFrame = 10;

// Token selection reads the logits as floats and has to choose among at least one, so another type
// or an empty array is turned into the caller's failure text here.
std::shared_ptr<MultiArray> requiredLogits(const DictionaryFeatureProvider& outputs, const char* failure) {
    auto logits = requiredOutput(outputs, "logits", failure);
    if (logits->dataType() != MultiArrayDataType::float32 || logits->count() == 0) {
        throw ASRError::processingFailed(failure);
    }
    return logits;
}

} // namespace

void StreamingNemotronMultilingualAsrManager::decodeEncodedChunk(
    const std::shared_ptr<MultiArray>& encoded, const std::shared_ptr<MultiArray>& encoderProj) {
    std::lock_guard lock(mutex_);
    decodeEncodedChunkLocked(encoded, encoderProj);
}

// Decodes an encoding that the caller already has, without the speech gate and without touching
// the encoder caches or chunkCount_. If decoding throws, the transcript is cut back and the cursor
// dropped, so the same encoding can be given again.
void StreamingNemotronMultilingualAsrManager::decodeEncodedChunkLocked(
    const std::shared_ptr<MultiArray>& encoded, const std::shared_ptr<MultiArray>& encoderProj) {
    if (!hState_ || !cState_ || !tokenizer_) {
        throw ASRError::notInitialized();
    }
    requireReadableEncoding(encoded.get(), encoderProj.get());
    const TranscriptMark mark = markTranscript();
    DecoderCursor cursor{lastToken_, hState_, cState_, {}};
    const std::uint64_t start = platform::HostClock::absoluteNanoseconds();
    try {
        decodeFrames(*encoded, encoderProj.get(), cursor);
    } catch (...) {
        cutTranscriptBack(mark);
        throw;
    }
    commitDecoding(cursor, start);
    absoluteFrameBase_ += static_cast<std::int64_t>(encoded->shape()[2]);
    processedChunks_ += 1;
}

void StreamingNemotronMultilingualAsrManager::requireReadableEncoding(const MultiArray* encoded,
                                                                      const MultiArray* encoderProj) const {
    // Model outputs are read through their own strides, so their shapes are checked first.
    if (!encoded || !Rank3FloatReader::canRead(*encoded) ||
        (encoderStepBuf_ && encoded->shape()[1] != encoderStepBuf_->count())) {
        throw ASRError::processingFailed(Messages::encoderFailed);
    }
    const std::size_t frames = encoded->shape()[2];
    // Frames are on axis 2 of the encoding but on axis 1 of the projection. The projection may
    // have frames to spare but none too few: for 14 encoded frames, 14 or 15 pass and 13 fail. A
    // null projection is accepted.
    if (encoderProj && (!Rank3FloatReader::canRead(*encoderProj) || encoderProj->shape()[1] < frames ||
                        encoderProj->shape()[2] != projectionWidth)) {
        throw ASRError::processingFailed(Messages::encoderFailed);
    }
}

StreamingNemotronMultilingualAsrManager::TranscriptMark
StreamingNemotronMultilingualAsrManager::markTranscript() const {
    // Sizes are enough to undo a chunk, since decoding adds tokens at the end of both lists.
    return {accumulatedTokenIds_.size(), accumulatedTokenTimings_.size(), firstDetectedLanguage_};
}

void StreamingNemotronMultilingualAsrManager::cutTranscriptBack(const TranscriptMark& mark) {
    accumulatedTokenIds_.resize(std::min(accumulatedTokenIds_.size(), mark.tokenIds));
    accumulatedTokenTimings_.resize(std::min(accumulatedTokenTimings_.size(), mark.tokenTimings));
    // Without this, a tag from a failed chunk would stay as the stream's language, and the retry
    // could not replace it.
    firstDetectedLanguage_ = mark.firstDetectedLanguage;
}

void StreamingNemotronMultilingualAsrManager::decodeFrames(const MultiArray& encoded,
                                                           const MultiArray* encoderProj,
                                                           DecoderCursor& cursor) {
    // Looked up at each chunk. If the switch is on but a model or the projection is missing,
    // decoding goes on quietly with the greedy loop.
    const bool speculative = NemotronMultilingualSwitches::smartSpeculativeEnabled(
        platform::Environment::get("SONQUA_ENABLE_SMART_SPECULATIVE"));
    if (speculative && jointNoEncProjBatched_ && decoder_ && encoderProj) {
        runSpeculativeBlankDecode(encoded, *encoderProj, cursor);
    } else {
        runGreedyLoop(encoded, encoderProj, cursor);
    }
}

// Called after the frames have all been decoded. In processChunk that is before the next chunk's
// encoding is waited for, so this wait is not counted as decoding time.
void StreamingNemotronMultilingualAsrManager::commitDecoding(const DecoderCursor& cursor,
                                                             std::uint64_t decodingStart) {
    decNanos_ += platform::HostClock::absoluteNanoseconds() - decodingStart;
    lastToken_ = cursor.token;
    hState_ = cursor.h;
    cState_ = cursor.c;
    // A chunk of blanks changes no text and is not reported. Otherwise the text is decoded from
    // the whole transcript, not from the chunk's tokens alone.
    if (!cursor.chunkTokens.empty() && partialCallback_) {
        partialCallback_(tokenizer_->decode(accumulatedTokenIds_).text);
    }
}

// Copies one frame out as a [1, rows, 1] array. The result may be the shared buffer, so a step
// must be used up before the next one is asked for.
std::shared_ptr<MultiArray> StreamingNemotronMultilingualAsrManager::encoderStep(const MultiArray& encoded,
                                                                                 std::size_t frame) {
    const Rank3FloatReader frames(encoded);
    std::shared_ptr<MultiArray> step = encoderStepBuf_;
    if (!step) {
        step = MultiArray::make({1, frames.rows(), 1}, MultiArrayDataType::float32);
    }
    // A reused buffer is overwritten at every frame: each prediction reads it before the next fill.
    frames.copyColumn(frame, frames.rows(), step->data<float>());
    return step;
}

std::shared_ptr<MultiArray>
StreamingNemotronMultilingualAsrManager::projectionStep(const MultiArray& encoderProj, std::size_t frame) {
    std::shared_ptr<MultiArray> step = encoderProjStepBuf_;
    if (!step) {
        step = MultiArray::make({1, 1, projectionWidth}, MultiArrayDataType::float32);
    }
    // A row here and a column in encoderStep, because the projection has its frames on the other
    // axis. The copy relies on the width check in requireReadableEncoding.
    Rank3FloatReader(encoderProj).copyRow(frame, projectionWidth, step->data<float>());
    return step;
}

// With reuse on, calls share one array and each overwrites the token of the last; with reuse off,
// or no buffer, the caller gets an array of its own.
std::shared_ptr<MultiArray> StreamingNemotronMultilingualAsrManager::tokenInput(std::int32_t token,
                                                                                bool reuse) {
    std::shared_ptr<MultiArray> input = reuse ? tokenInputBuf_ : nullptr;
    if (!input) {
        input = MultiArray::make({1, 1}, MultiArrayDataType::int32);
    }
    input->setNumber(0, token);
    return input;
}

std::shared_ptr<MultiArray> StreamingNemotronMultilingualAsrManager::tokenLengthInput(bool reuse) {
    // The shared buffer is handed out as it is, so it must already hold 1 when it is created.
    if (reuse && tokenLenBuf_) {
        return tokenLenBuf_;
    }
    auto input = MultiArray::make({1}, MultiArrayDataType::int32);
    input->setNumber(0, 1);
    return input;
}

// A blank leaves the cursor untouched, so the next frame starts from the last emitted token and
// its state. Fourteen frames of blanks take 14 steps and emit nothing; the limit of 10 allows them
// at most 140 tokens. With no frames at all, the loop does nothing.
void StreamingNemotronMultilingualAsrManager::runGreedyLoop(const MultiArray& encoded,
                                                            const MultiArray* encoderProj,
                                                            DecoderCursor& cursor) {
    static const StepFailures failures{Messages::projectedFailed, Messages::argmaxFailed,
                                       Messages::fusedFailed,     Messages::decoderFailed,
                                       Messages::jointFailed,     true};
    const std::size_t frames = encoded.shape()[2];
    for (std::size_t t = 0; t < frames; ++t) {
        const auto step = encoderStep(encoded, t);
        std::shared_ptr<MultiArray> projStep;
        // Copied out only when a model will read it; a null projStep also rules out the projected
        // path below.
        if (encoderProj && decoderJointNoEncProj_) {
            projStep = projectionStep(*encoderProj, t);
        }
        const bool reuseTokenBuffers = !platform::Environment::get("SONQUA_DISABLE_TOKEN_PREALLOC");
        for (int symbols = 0; symbols < maxSymbolsPerFrame; ++symbols) {
            std::optional<StepPath> path;
            if (decoderJointNoEncProj_ && projStep) {
                // This path works from the ready projection and returns logits, so it also serves
                // a vocabulary bias.
                path = StepPath::projected;
            } else if (decoderJointArgmax_ && !(vocabularyBias_ && (decoderJoint_ || (decoder_ && joint_)))) {
                path = StepPath::argmax;
            } else if (decoderJoint_) {
                path = StepPath::fused;
            } else if (decoder_ && joint_) {
                path = StepPath::bare;
            } else {
                throw ASRError::processingFailed(Messages::noDecodePath);
            }
            StepResult result = runSymbolStep(*path, failures, step, projStep, cursor, reuseTokenBuffers);
            // The state returned with a blank is dropped. Taking it over would move the decoder on
            // without a token.
            if (result.token == config_.blankIdx) {
                break;
            }
            // The same frame is tried again with the new token as input, since one frame can carry
            // several tokens.
            emitToken(cursor, result.token, t, std::move(result.h), std::move(result.c));
        }
    }
}

// Stores the token and moves the cursor to it. The next symbol step then reads this token with the
// h and c returned alongside it, so all three must change together.
void StreamingNemotronMultilingualAsrManager::emitToken(DecoderCursor& cursor, std::int64_t token,
                                                        std::size_t frame, std::shared_ptr<MultiArray> h,
                                                        std::shared_ptr<MultiArray> c) {
    cursor.chunkTokens.push_back(token);
    accumulatedTokenIds_.push_back(token);
    // Also tells the vocabulary bias about the token, so its match state is up to date before the
    // next token is selected.
    appendTokenTiming(token, static_cast<std::int64_t>(frame));
    cursor.token = static_cast<std::int32_t>(token);
    cursor.h = std::move(h);
    cursor.c = std::move(c);
    noteLanguageTag(token);
}

// Runs one step and returns its token and state without changing the cursor or the transcript;
// whether to emit is left to the caller. The failure texts come from the caller, too.
StreamingNemotronMultilingualAsrManager::StepResult StreamingNemotronMultilingualAsrManager::runSymbolStep(
    StepPath path, const StepFailures& failures, const std::shared_ptr<MultiArray>& encoderStep,
    const std::shared_ptr<MultiArray>& projStep, const DecoderCursor& cursor, bool reuseTokenBuffers) {
    // These four inputs are the same on each path; the cases below add the encoder frame, under
    // the name their model expects.
    DictionaryFeatureProvider inputs(std::map<std::string, std::shared_ptr<MultiArray>>{
        {"token", tokenInput(cursor.token, reuseTokenBuffers)},
        {"token_length", tokenLengthInput(reuseTokenBuffers)},
        {"h_in", cursor.h},
        {"c_in", cursor.c}});
    StepResult result;
    switch (path) {
    case StepPath::projected: {
        inputs.set("encoder_proj", platform::FeatureValue(projStep));
        const auto outputs = decoderJointNoEncProj_->prediction(
            inputs, optionsOrDefault(decoderJointNoEncProjPredictionOptions_));
        const auto logits = requiredLogits(outputs, failures.projected);
        result.h = requiredOutput(outputs, "h_out", failures.projected);
        result.c = requiredOutput(outputs, "c_out", failures.projected);
        result.token = selectTokenLocked(*logits);
        break;
    }
    case StepPath::argmax: {
        inputs.set("encoder", platform::FeatureValue(encoderStep));
        const auto outputs =
            decoderJointArgmax_->prediction(inputs, optionsOrDefault(decoderJointArgmaxPredictionOptions_));
        const auto id = requiredOutput(outputs, "token_id", failures.argmax);
        result.h = requiredOutput(outputs, "h_out", failures.argmax);
        result.c = requiredOutput(outputs, "c_out", failures.argmax);
        // The id is read as int32 from the first element, so another type or an empty array is
        // refused.
        if (id->dataType() != MultiArrayDataType::int32 || id->count() == 0) {
            throw ASRError::processingFailed(failures.argmax);
        }
        result.token = static_cast<std::int64_t>(id->number(0));
        break;
    }
    case StepPath::fused: {
        inputs.set("encoder", platform::FeatureValue(encoderStep));
        const auto outputs =
            decoderJoint_->prediction(inputs, optionsOrDefault(decoderJointPredictionOptions_));
        const auto logits = requiredLogits(outputs, failures.fused);
        result.h = requiredOutput(outputs, "h_out", failures.fused);
        result.c = requiredOutput(outputs, "c_out", failures.fused);
        result.token = selectTokenLocked(*logits);
        break;
    }
    case StepPath::bare: {
        // The path is chosen by the caller, so the two models this case needs are checked again
        // before use.
        if (!decoder_ || !joint_) {
            throw ASRError::processingFailed(Messages::noDecodePath);
        }
        static const PredictionOptions none;
        // The decoder and the joint run as two models here, and the new state comes from the
        // decoder. Stored prediction options are used when the caller's failures say so, as the
        // greedy loop's do; otherwise both models run with defaults.
        const auto decoded = decoder_->prediction(
            inputs, failures.bareUsesStoredOptions ? optionsOrDefault(decoderPredictionOptions_) : none);
        const auto decoderOut = requiredOutput(decoded, "decoder_out", failures.decoder);
        result.h = requiredOutput(decoded, "h_out", failures.decoder);
        result.c = requiredOutput(decoded, "c_out", failures.decoder);
        DictionaryFeatureProvider jointInputs(std::map<std::string, std::shared_ptr<MultiArray>>{
            {"encoder", encoderStep},
            {"decoder", Messages::sliceDecoderOutput(*decoderOut, failures.decoder)}});
        const auto joined = joint_->prediction(
            jointInputs, failures.bareUsesStoredOptions ? optionsOrDefault(jointPredictionOptions_) : none);
        result.token = selectTokenLocked(*requiredLogits(joined, failures.joint));
        break;
    }
    }
    return result;
}

void StreamingNemotronMultilingualAsrManager::appendTokenTiming(std::int64_t tokenId,
                                                                std::int64_t frameInChunk) {
    // Comes before the tag check, so the bias also sees language tags, which get no timing.
    if (vocabularyBias_) {
        vocabularyBias_->observe(tokenId);
    }
    if (config_.langTagTokenIds.contains(tokenId)) {
        return;
    }
    // A frame lasts 0.08 seconds. Frame 3 of a chunk with base 28 is frame 31 and runs from 2.48
    // to 2.56; tokens emitted on the same frame share these times.
    const std::int64_t frame = frameInChunk + absoluteFrameBase_;
    const double start = static_cast<double>(frame) * 0.08;
    TokenTiming timing;
    timing.token = tokenizer_ ? tokenizer_->rawToken(tokenId).value_or("") : "";
    timing.tokenId = tokenId;
    timing.startTime = start;
    timing.endTime = start + 0.08;
    // A fixed value: no score is worked out for the token here.
    timing.confidence = 1.0f;
    accumulatedTokenTimings_.push_back(std::move(timing));
}

// Decodes a single id by itself. A language the tokenizer finds comes back in angle brackets, as
// "<en-US>" for "en-US"; otherwise the text is returned, and an id with neither gives nothing.
std::optional<std::string>
StreamingNemotronMultilingualAsrManager::tokenizerPiece(std::int64_t tokenId) const {
    if (!tokenizer_) {
        return std::nullopt;
    }
    const std::int64_t ids[] = {tokenId};
    auto decoded = tokenizer_->decode(ids);
    if (decoded.detectedLanguage) {
        return "<" + *decoded.detectedLanguage + ">";
    }
    if (!decoded.text.empty()) {
        return decoded.text;
    }
    return std::nullopt;
}

void StreamingNemotronMultilingualAsrManager::noteLanguageTag(std::int64_t tokenId) {
    if (!config_.langTagTokenIds.contains(tokenId)) {
        return;
    }
    auto piece = tokenizerPiece(tokenId);
    if (!piece) {
        return;
    }
    // The first tag wins and later ones change nothing. The brackets put on by tokenizerPiece are
    // taken off again, so "<en-US>" is kept as "en-US".
    if (!firstDetectedLanguage_) {
        firstDetectedLanguage_ = NemotronMultilingualTokenizer::stripAngleBrackets(*piece);
    }
}

} // namespace sonqua
