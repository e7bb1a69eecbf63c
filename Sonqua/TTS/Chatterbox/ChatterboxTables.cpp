/*
 * Reads the embedding tables and voice conditioning from safetensors files and checks them against
 * the sizes the models need. Loading and checking are separate steps: the load functions only copy
 * tensors out, and validate or validateNano must pass before the tables are relied on. The loaders
 * share one wrapper that turns reader failures into the engine's own error, while both validators
 * hand the voice to the same check with their own width.
 */
#include "Sonqua/TTS/Chatterbox/ChatterboxTables.h"

#include <functional>

#include "Sonqua/TTS/Chatterbox/ChatterboxConstants.h"

namespace sonqua {

namespace {

constexpr std::size_t multilingualWidth = ChatterboxConstants::hiddenSize;
// The Nano tables' width and least row counts (its text vocabulary and its speech tokens with start
// and stop).
constexpr std::size_t nanoWidth = 768;
constexpr std::size_t nanoTextRows = 50276;
constexpr std::size_t nanoSpeechRows = 6563;
constexpr std::size_t promptFeatWidth = 80;
// At two rows a prompt token, this caps a voice's prompt at 500 tokens.
constexpr std::size_t maxPromptFeatRows = 1000;
constexpr std::size_t speakerEmbeddingSize = 192;

// Opens the file under the strict rules and runs `body` on it, its reader failures worded by the engine.
template <class Result>
Result readSafetensors(const std::filesystem::path& file,
                       const std::function<Result(const SafetensorsFile&)>& body) {
    // The body runs inside the try as well, so failures to open the file and failures to read a
    // tensor are worded alike. Other exceptions pass through. The result must own its data, since
    // nothing here keeps the file open for it.
    try {
        return body(SafetensorsFile::open(file, SafetensorsHeaderRules::strict));
    } catch (const SafetensorsError& error) {
        throw ChatterboxTables::malformedAsset(error, file);
    }
}

// The conditioning width is the only check that differs between the engines. Prompt features must
// match the tokens exactly: 250 tokens need 500 rows.
void validateVoice(const ChatterboxTables::Voice& voice, std::size_t width) {
    const bool fits = voice.condEmb.cols == width && voice.promptFeat.cols == promptFeatWidth &&
                      voice.promptFeat.rows <= maxPromptFeatRows &&
                      voice.promptFeat.rows == 2 * voice.promptTokens.size() &&
                      voice.embedding.size() == speakerEmbeddingSize;
    if (!fits) {
        throw ChatterboxError::malformedAsset("voice dimensions mismatch");
    }
}

} // namespace

ChatterboxError ChatterboxTables::malformedAsset(const SafetensorsError& error,
                                                 const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    switch (error.check()) {
    case SafetensorsError::tooSmall:
        return ChatterboxError::malformedAsset(name + ": truncated header");
    case SafetensorsError::headerLengthTooLarge:
    case SafetensorsError::headerOverflow:
    case SafetensorsError::headerNotJson:
    case SafetensorsError::headerNotObject:
        return ChatterboxError::malformedAsset(name + ": bad JSON header");
    case SafetensorsError::malformedEntry:
    case SafetensorsError::badShape:
    case SafetensorsError::badOffsets:
    case SafetensorsError::negativeSpan:
    case SafetensorsError::tensorOverflowsFile:
        return ChatterboxError::malformedAsset(name + ": entry " + error.key());
    default:
        // Checks not listed above keep the reader's message as it is, with no file name put in
        // front.
        return ChatterboxError::malformedAsset(error.message());
    }
}

ChatterboxTables ChatterboxTables::load(const std::filesystem::path& tablesFile) {
    return readSafetensors<ChatterboxTables>(tablesFile, [](const SafetensorsFile& file) {
        ChatterboxTables tables;
        // The read order decides which failure is reported when more than one tensor cannot be
        // read.
        tables.textEmb = file.table("text_emb");
        tables.speechEmb = file.table("speech_emb");
        tables.textPos = file.table("text_pos_emb");
        tables.speechPos = file.table("speech_pos_emb");
        return tables;
    });
}

ChatterboxTables::Voice ChatterboxTables::loadVoice(const std::filesystem::path& voiceFile) {
    return readSafetensors<Voice>(voiceFile, [](const SafetensorsFile& file) {
        Voice voice;
        voice.condEmb = file.table("t3_cond_emb");
        voice.promptFeat = file.table("prompt_feat");
        voice.promptTokens = file.int32Values("prompt_token");
        // Only the values are kept, not the shape, so validateVoice can check no more than their
        // count.
        voice.embedding = file.table("embedding").values;
        return voice;
    });
}

ChatterboxTables::Nano ChatterboxTables::loadNano(const std::filesystem::path& tablesFile) {
    return readSafetensors<Nano>(tablesFile, [](const SafetensorsFile& file) {
        Nano tables;
        tables.textEmb = file.table("text_emb");
        tables.speechEmb = file.table("speech_emb");
        return tables;
    });
}

// Widths must match exactly, because rows are added together and copied into hidden-wide slots.
// Row counts are minimums, as extra rows are simply never indexed. Sampling can return any output
// vocabulary id, hence the speech table's minimum, and decode positions stay below maxContext. The
// tables are checked first, so their error wins over the voice's.
void ChatterboxTables::validate(const ChatterboxTables& tables, const Voice& voice) {
    const bool fits =
        tables.textEmb.cols == multilingualWidth && tables.speechEmb.cols == multilingualWidth &&
        tables.textPos.cols == multilingualWidth && tables.speechPos.cols == multilingualWidth &&
        tables.textEmb.rows >= ChatterboxConstants::textVocabSize &&
        tables.speechEmb.rows >= ChatterboxConstants::outputVocabSize &&
        tables.textPos.rows >= ChatterboxConstants::prefillLength &&
        tables.speechPos.rows >= ChatterboxConstants::maxContext;
    if (!fits) {
        throw ChatterboxError::malformedAsset("tables dimensions mismatch");
    }
    validateVoice(voice, multilingualWidth);
}

// Works as validate does, with the Nano sizes and no position tables to check.
void ChatterboxTables::validateNano(const Nano& tables, const Voice& voice) {
    const bool fits = tables.textEmb.cols == nanoWidth && tables.speechEmb.cols == nanoWidth &&
                      tables.textEmb.rows >= nanoTextRows && tables.speechEmb.rows >= nanoSpeechRows;
    if (!fits) {
        throw ChatterboxError::malformedAsset("tables dimensions mismatch");
    }
    validateVoice(voice, nanoWidth);
}

} // namespace sonqua
