/*
 * Turns a word into phoneme characters with an encoder-decoder model that works on UTF-8 bytes.
 * The prompt's bytes become token ids, the encoder runs once, and the decoder then adds one token
 * per step until it signals the end or reaches the step limit. The collected bytes are finally
 * checked and split into characters. One mutex covers both loading and decoding, so calls on one
 * instance run one after another.
 */
#include "Sonqua/G2P/MultilingualG2PModel.h"

#include <limits>
#include <system_error>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Trimming.h"
#include "Sonqua/G2P/G2PDecoding.h"
#include "Sonqua/G2P/MultilingualG2PError.h"
#include "Sonqua/Shared/Catalogue/ModelNames.h"

namespace sonqua {

namespace {

// Also the token the decoder sequence starts with.
constexpr std::int32_t padTokenId = 0;
constexpr std::int32_t byteEosTokenId = 1;
// Ids below 3 are not bytes, so byte b has id b + 3: "A", byte 65, is id 68.
constexpr std::int32_t byteOffset = 3;
// Reaching this limit is no error; the bytes decoded so far are used.
constexpr std::size_t maxByteDecodeSteps = 128;

} // namespace

MultilingualG2PModel::MultilingualG2PModel() : logger_("com.sonqua.tts", "MultilingualG2PModel") {}

MultilingualG2PModel& MultilingualG2PModel::shared() {
    static MultilingualG2PModel model;
    return model;
}

// Loads ahead of the first word, so a missing model shows up here as an exception.
void MultilingualG2PModel::ensureModelsAvailable() {
    const std::lock_guard lock(mutex_);
    loadLocked();
}

// The caller must hold `mutex_`. The early return needs both models, so if loading the decoder
// throws, the next call loads the pair again.
void MultilingualG2PModel::loadLocked() {
    if (encoder_ && decoder_) {
        return;
    }
    const std::filesystem::path folder = G2PDecoding::modelsFolder();
    const std::filesystem::path encoderBundle = folder / ModelNames::MultilingualG2P::encoderFile;
    const std::filesystem::path decoderBundle = folder / ModelNames::MultilingualG2P::decoderFile;
    // With an error code, `exists` returns false where it would otherwise throw, so a path that
    // cannot be queried is reported as not found.
    std::error_code existence;
    for (const std::filesystem::path& bundle : {encoderBundle, decoderBundle}) {
        if (!std::filesystem::exists(bundle, existence)) {
            throw MultilingualG2PError::modelLoadFailed(bundle.filename().string() + " not found at " +
                                                        bundle.string());
        }
    }
    encoder_ = G2PDecoding::loadOnCpu(encoderBundle);
    decoder_ = G2PDecoding::loadOnCpu(decoderBundle);
    logger_.info("Loaded multilingual G2P CoreML models from " + folder.string());
}

std::optional<std::vector<std::string>> MultilingualG2PModel::phonemize(std::string_view word,
                                                                        MultilingualG2PLanguage language) {
    const std::lock_guard lock(mutex_);
    try {
        loadLocked();
    } catch (...) {
        if (!G2PDecoding::runsInCI()) {
            throw;
        }
        logger_.warning("Multilingual G2P unavailable in CI, returning nil for word: " + std::string(word));
        return std::nullopt;
    }
    if (!encoder_ || !decoder_) {
        return std::nullopt;
    }

    const std::string prompt = language.prefix() + std::string(word);
    std::vector<std::int32_t> inputIds;
    inputIds.reserve(prompt.size());
    // `unsigned char` keeps bytes from 0x80 up positive; as negative values they would give wrong
    // ids.
    for (unsigned char byte : prompt) {
        inputIds.push_back(static_cast<std::int32_t>(byte) + byteOffset);
    }
    // All ones, as nothing is padded; the encoder and every decoder step share it.
    const std::shared_ptr<platform::MultiArray> attentionMask =
        G2PDecoding::int32Row(std::vector<std::int32_t>(inputIds.size(), 1));
    const std::shared_ptr<platform::MultiArray> hiddenStates = G2PDecoding::predictedArray(
        *encoder_, {{"input_ids", G2PDecoding::int32Row(inputIds)}, {"attention_mask", attentionMask}},
        "last_hidden_state");
    if (!hiddenStates) {
        throw MultilingualG2PError::encoderPredictionFailed();
    }

    std::vector<std::int32_t> tokens{padTokenId};
    std::string bytes;
    // The list starts with one token and grows by one per step, so at most 128 predictions are
    // made. Each passes the whole sequence again and reads the logits at its last position.
    while (tokens.size() <= maxByteDecodeSteps) {
        const std::shared_ptr<platform::MultiArray> logits =
            G2PDecoding::predictedArray(*decoder_,
                                        {
                                            {"decoder_input_ids", G2PDecoding::int32Row(tokens)},
                                            {"encoder_hidden_states", hiddenStates},
                                            {"encoder_attention_mask", attentionMask},
                                        },
                                        "logits");
        const std::optional<std::int64_t> next =
            logits ? G2PDecoding::greedyToken(*logits, tokens.size() - 1) : std::nullopt;
        // The upper bound is checked before the cast to 32 bits below.
        if (!next || *next > std::numeric_limits<std::int32_t>::max()) {
            throw MultilingualG2PError::decoderPredictionFailed();
        }
        if (*next == byteEosTokenId) {
            break;
        }
        // Ids without text are fed back as well, since the next step needs the full sequence.
        tokens.push_back(static_cast<std::int32_t>(*next));
        // Only byte ids carry text; the pad, the end and the spare id 2 do not.
        if (*next >= byteOffset && *next - byteOffset <= 255) {
            bytes.push_back(static_cast<char>(*next - byteOffset));
        }
    }

    // None if the end came at once or the bytes are not valid UTF-8, as when the step limit cuts a
    // character in half.
    if (bytes.empty() || !platform::isValidUtf8(bytes)) {
        return std::nullopt;
    }
    std::vector<std::string> characters;
    for (std::string& character : platform::graphemes(bytes)) {
        // Output of only spaces and tabs therefore gives an empty list, not none.
        if (!platform::trimmingSpacesAndTabs(character).empty()) {
            characters.push_back(std::move(character));
        }
    }
    return characters;
}

} // namespace sonqua
