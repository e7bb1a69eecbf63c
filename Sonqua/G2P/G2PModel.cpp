/*
 * Spells one word as a sequence of token ids, runs it through an encoder model once and through a
 * decoder model step by step, then turns the resulting ids into phoneme strings. The vocabulary
 * supplies both ends: one map from grapheme to id for the input, one from id to phoneme for the
 * output, and the three special ids that frame and end a sequence. Both public entry points take
 * the same mutex and load on demand, so the Locked methods and isLoaded expect their caller to
 * hold it. The maps are stored before the models are loaded, so a model failure can leave a
 * partial state that the next call rebuilds from the start.
 */
#include "Sonqua/G2P/G2PModel.h"

#include <limits>
#include <system_error>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Ascii.h"
#include "Platform/Foundation/File.h"
#include "Platform/Text/Graphemes.h"
#include "Sonqua/G2P/G2PDecoding.h"
#include "Sonqua/G2P/G2PModelError.h"
#include "Sonqua/Shared/Catalogue/ModelNames.h"

namespace sonqua {

namespace {

// Bounds a decoder that never yields the end token. The loop runs while the sequence holds 1 to 64
// ids, start token included, so it can return the start token plus 64 generated ids.
constexpr std::size_t maxEnglishDecodeSteps = 64;

// Expects a JSON integer. Unsigned values are compared as uint64 first, because a number above the
// int64 range would change its value in the signed read below. Thus 4294967297 is refused here
// instead of being narrowed to 1.
bool fitsInt32(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>() <=
               static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    }
    const std::int64_t number = value.get<std::int64_t>();
    return number >= std::numeric_limits<std::int32_t>::min() &&
           number <= std::numeric_limits<std::int32_t>::max();
}

// Marks, for each row, the later columns with a large negative value so that a position does not
// draw on tokens after it. With length 3 the cells written are (0,1), (0,2) and (1,2), at flat
// offsets 1, 2 and 5; the offsets rely on a contiguous row-major layout.
std::shared_ptr<platform::MultiArray> causalMask(std::size_t length) {
    auto mask = platform::MultiArray::make({1, length, length}, platform::MultiArrayDataType::float32);
    float* values = mask->data<float>();
    for (std::size_t row = 0; row < length; ++row) {
        for (std::size_t column = row + 1; column < length; ++column) {
            values[row * length + column] = -10000.0f;
        }
    }
    return mask;
}

} // namespace

G2PModel::G2PModel() : logger_("com.sonqua.tts", "G2PModel") {}

G2PModel& G2PModel::shared() {
    // A function-local static is built on first use, and the language makes that initialization
    // run once even when threads race for it.
    static G2PModel model;
    return model;
}

void G2PModel::ensureModelsAvailable() {
    // Held for the whole load, so a second caller waits and then finds everything present. The
    // mutex is not recursive: code that already holds it must call loadLocked, not this method.
    const std::lock_guard lock(mutex_);
    loadLocked();
}

bool G2PModel::isLoaded() const {
    return graphemeToId_ && idToPhoneme_ && encoder_ && decoder_;
}

void G2PModel::loadLocked() {
    // Anything missing means a full reload, the vocabulary included, so the maps and the models
    // come from the same pass.
    if (graphemeToId_ && encoder_ && decoder_) {
        return;
    }
    const std::filesystem::path folder = G2PDecoding::modelsFolder();
    const std::filesystem::path vocabularyFile = folder / ModelNames::G2P::vocabularyFile;
    // With an error code, exists answers false instead of throwing, so a path that cannot be
    // examined is reported as not found too.
    std::error_code existence;
    if (!std::filesystem::exists(vocabularyFile, existence)) {
        throw G2PModelError::vocabLoadFailed("g2p_vocab.json not found at " + vocabularyFile.string());
    }
    nlohmann::json document;
    // Just the JSON library's exceptions are translated; any other exception from reading the file
    // leaves unchanged.
    try {
        document = nlohmann::json::parse(platform::readFile(vocabularyFile));
    } catch (const nlohmann::json::exception& error) {
        throw G2PModelError::vocabLoadFailed(error.what());
    }
    const auto invalid = [] { return G2PModelError::vocabLoadFailed("invalid JSON structure"); };
    if (!document.is_object()) {
        throw invalid();
    }
    const auto graphemes = document.find("grapheme_to_id");
    const auto phonemes = document.find("id_to_phoneme");
    if (graphemes == document.end() || !graphemes->is_object() || phonemes == document.end() ||
        !phonemes->is_object()) {
        throw invalid();
    }
    // Filled as a local, like the other map and the special ids, so a malformed entry throws
    // before any member has changed.
    std::unordered_map<std::string, std::int32_t> graphemeToId;
    for (const auto& [grapheme, id] : graphemes->items()) {
        if (!id.is_number_integer()) {
            throw invalid();
        }
        if (!fitsInt32(id)) {
            throw G2PModelError::vocabLoadFailed("the id of \"" + grapheme + "\" does not fit in 32 bits");
        }
        // phonemize looks up one grapheme at a time, so a longer key could never match and is
        // dropped. Its id has been checked by then, so a bad id fails the load even under such a
        // key.
        if (platform::graphemeCount(grapheme) == 1) {
            graphemeToId.emplace(grapheme, static_cast<std::int32_t>(id.get<std::int64_t>()));
        }
    }
    std::unordered_map<std::int64_t, std::string> idToPhoneme;
    for (const auto& [key, phoneme] : phonemes->items()) {
        if (!phoneme.is_string()) {
            throw invalid();
        }
        // JSON object keys are strings, so the id has to be parsed back out of the key; a key that
        // gives no integer is skipped, not treated as an error.
        if (const std::optional<std::int64_t> id = platform::decimalInteger(key)) {
            idToPhoneme.emplace(*id, phoneme.get<std::string>());
        }
    }
    // Starts from the current member values, so an id that is absent or not an integer keeps the
    // value it had. The order here, in the names below and in the assignments after the loop must
    // stay the same.
    std::int32_t specialIds[3] = {bosTokenId_, eosTokenId_, unkTokenId_};
    const char* specialNames[3] = {"bos_token_id", "eos_token_id", "unk_token_id"};
    for (int index = 0; index < 3; ++index) {
        const auto special = document.find(specialNames[index]);
        if (special == document.end() || !special->is_number_integer()) {
            continue;
        }
        if (!fitsInt32(*special)) {
            throw G2PModelError::vocabLoadFailed("\"" + std::string(specialNames[index]) +
                                                 "\" does not fit in 32 bits");
        }
        specialIds[index] = static_cast<std::int32_t>(special->get<std::int64_t>());
    }
    const std::size_t graphemeCount = graphemeToId.size();
    const std::size_t phonemeCount = idToPhoneme.size();
    // From here on the vocabulary counts as valid and replaces the old one in one go.
    graphemeToId_ = std::move(graphemeToId);
    idToPhoneme_ = std::move(idToPhoneme);
    bosTokenId_ = specialIds[0];
    eosTokenId_ = specialIds[1];
    unkTokenId_ = specialIds[2];
    logger_.info("Loaded G2P vocab (" + std::to_string(graphemeCount) + " graphemes, " +
                 std::to_string(phonemeCount) + " phonemes)");

    const std::filesystem::path encoderBundle = folder / ModelNames::G2P::encoderFile;
    const std::filesystem::path decoderBundle = folder / ModelNames::G2P::decoderFile;
    // Both bundles are looked for before either is loaded, so a missing decoder is reported
    // without first loading the encoder.
    for (const std::filesystem::path& bundle : {encoderBundle, decoderBundle}) {
        if (!std::filesystem::exists(bundle, existence)) {
            throw G2PModelError::modelLoadFailed(bundle.filename().string() + " not found at " +
                                                 bundle.string());
        }
    }
    // If the decoder fails to load for the first time, decoder_ stays null and the check at the
    // top of this method sends the next call through the whole load again.
    encoder_ = G2PDecoding::loadOnCpu(encoderBundle);
    decoder_ = G2PDecoding::loadOnCpu(decoderBundle);
    logger_.info("Loaded G2P CoreML models");
}

std::optional<std::vector<std::string>> G2PModel::phonemize(std::string_view word) {
    const std::lock_guard lock(mutex_);
    try {
        loadLocked();
    } catch (...) {
        if (!G2PDecoding::runsInCI()) {
            throw;
        }
        logger_.warning("G2P unavailable in CI, returning nil for word: " + std::string(word));
        return std::nullopt;
    }
    if (!isLoaded()) {
        return std::nullopt;
    }
    // The word is framed by the start and end ids, so three graphemes give five ids. Graphemes are
    // looked up exactly as written, without case folding, and one the vocabulary lacks becomes the
    // unknown id instead of stopping the word.
    std::vector<std::int32_t> inputIds{bosTokenId_};
    platform::visitGraphemes(word, [&](std::size_t begin, std::size_t end) {
        const auto found = graphemeToId_->find(std::string(word.substr(begin, end - begin)));
        inputIds.push_back(found == graphemeToId_->end() ? unkTokenId_ : found->second);
        return true;
    });
    inputIds.push_back(eosTokenId_);

    std::vector<std::string> tokens;
    for (std::int32_t id : decodeLocked(inputIds)) {
        // decodeLocked returns its sequence with the start token still in front; it is removed
        // here together with the other special ids and id 0.
        if (id == 0 || id == bosTokenId_ || id == eosTokenId_ || id == unkTokenId_) {
            continue;
        }
        // An id without a phoneme is passed over silently, so a word can come back with fewer
        // tokens than were decoded.
        if (const auto phoneme = idToPhoneme_->find(id); phoneme != idToPhoneme_->end()) {
            tokens.push_back(phoneme->second);
        }
    }
    if (tokens.empty()) {
        return std::nullopt;
    }
    return tokens;
}

// Runs the encoder once and reuses its hidden states in every step. The decoder gets the whole
// sequence so far each time, so the ids, positions and mask are rebuilt at the new length.
std::vector<std::int32_t> G2PModel::decodeLocked(const std::vector<std::int32_t>& inputIds) {
    const std::shared_ptr<platform::MultiArray> hiddenStates = G2PDecoding::predictedArray(
        *encoder_, {{"input_ids", G2PDecoding::int32Row(inputIds)}}, "encoder_hidden_states");
    if (!hiddenStates) {
        throw G2PModelError::encoderPredictionFailed();
    }

    std::vector<std::int32_t> tokens{bosTokenId_};
    while (tokens.size() <= maxEnglishDecodeSteps) {
        const std::size_t length = tokens.size();
        std::vector<std::int32_t> positions(length);
        for (std::size_t index = 0; index < length; ++index) {
            // Positions are offset by 2: a sequence of three ids gets 2, 3, 4.
            positions[index] = static_cast<std::int32_t>(index + 2);
        }
        const std::shared_ptr<platform::MultiArray> logits =
            G2PDecoding::predictedArray(*decoder_,
                                        {
                                            {"decoder_input_ids", G2PDecoding::int32Row(tokens)},
                                            {"encoder_hidden_states", hiddenStates},
                                            {"position_ids", G2PDecoding::int32Row(positions)},
                                            {"causal_mask", causalMask(length)},
                                        },
                                        "logits");
        // The row of the last token holds the scores for the one to follow, hence step length - 1.
        const std::optional<std::int64_t> next =
            logits ? G2PDecoding::greedyToken(*logits, length - 1) : std::nullopt;
        // A missing prediction and unusable logits end here alike. The index is never negative, so
        // the upper bound is enough to make the narrowing below exact.
        if (!next || *next > std::numeric_limits<std::int32_t>::max()) {
            throw G2PModelError::decoderPredictionFailed();
        }
        // The end token is not stored. Reaching the step limit without it is no error: the ids
        // gathered so far are returned.
        if (*next == eosTokenId_) {
            break;
        }
        tokens.push_back(static_cast<std::int32_t>(*next));
    }
    return tokens;
}

} // namespace sonqua
