/*
 * Builds the token ids of a speech prompt and recovers codec codes from a list of ids.
 * readSpeakerReference supplies the text and codes of a voice sample. buildIds cleans and encodes
 * both texts, sets them between marker tokens and ends with the sample's codes, so that new speech
 * continues from them. extractCodes reverses the mapping from codes to ids, and both directions
 * count from the id of <|speech_0|>.
 */
#include "Sonqua/TTS/NeuTTS/NeuTtsPrompt.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/File.h"
#include "Platform/Foundation/JSONFields.h"
#include "Platform/Text/UnicodeNormalization.h"
#include "Sonqua/TTS/NeuTTS/NeuTtsBpeTokenizer.h"
#include "Sonqua/TTS/NeuTTS/NeuTtsConstants.h"
#include "Sonqua/TTS/NeuTTS/NeuTtsPromptError.h"
#include "Sonqua/TTS/NeuTTS/NeuTtsTokenizerError.h"

namespace sonqua {

namespace {

// Stops with an error that names the token, so no prompt is built with a marker left out.
std::int32_t special(const NeuTtsBpeTokenizer& tokenizer, const std::string& token) {
    const std::optional<std::int32_t> id = tokenizer.tokenId(token);
    if (!id) {
        throw NeuTtsPromptError::missingSpecialToken(token);
    }
    return *id;
}

std::string upperAscii(std::string_view text) {
    std::string result(text);
    // The lambda takes an unsigned char because std::toupper is undefined for negative values
    // other than EOF, which a plain char can hold.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char letter) { return static_cast<char>(std::toupper(letter)); });
    return result;
}

// The two vectors must be distinct: inserting a vector's own range into itself is undefined.
void append(std::vector<std::int32_t>& ids, const std::vector<std::int32_t>& more) {
    ids.insert(ids.end(), more.begin(), more.end());
}

// The search resumes after the inserted text, so a replacement is never replaced again. from must
// not be empty, since an empty string is found at every position and the loop would not end.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

} // namespace

std::string NeuTtsPrompt::cleaned(std::string_view text) {
    std::string result(text);
    replaceAll(result, "\u2018", "'");
    replaceAll(result, "\u2019", "'");
    replaceAll(result, "\u201c", "\"");
    replaceAll(result, "\u201d", "\"");
    // NFKC leaves curly quotes alone, which is why they are replaced by hand above. It does fold
    // compatibility forms, such as the single character "ﬁ" into the letters "fi".
    return platform::normalized(result, platform::NormalizationForm::nfkc);
}

NeuTtsPrompt::SpeakerReference NeuTtsPrompt::readSpeakerReference(const std::filesystem::path& file) {
    const auto fail = [&file](const std::string& reason) {
        return NeuTtsPromptError::invalidSpeakerReference(file.string(), reason);
    };
    // Far above a real reference (a few thousand codes); a bigger file is not read into memory.
    constexpr std::uintmax_t maxReferenceBytes = std::uintmax_t{16} << 20;
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(file, sizeError);
    if (!sizeError && size > maxReferenceBytes) {
        throw fail("the file is " + std::to_string(size) + " bytes, more than the " +
                   std::to_string(maxReferenceBytes) + " allowed");
    }
    const std::string bytes = platform::readFile(file, maxReferenceBytes);
    // With exceptions turned off, broken JSON comes back as a discarded value, and the error can
    // name the speaker file.
    const nlohmann::json root = nlohmann::json::parse(bytes, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        throw fail("not a JSON object");
    }
    const auto codes = root.find("codes");
    const auto text = root.find("text");
    if (codes == root.end() || !codes->is_array()) {
        throw fail("\"codes\" is not a list");
    }
    if (text == root.end() || !text->is_string()) {
        throw fail("\"text\" is not a string");
    }
    SpeakerReference reference;
    reference.text = text->get<std::string>();
    reference.codes.reserve(codes->size());
    for (const nlohmann::json& code : *codes) {
        // A code outside the codebook would name a token that is no speech token.
        const std::optional<std::int32_t> value = platform::jsonInteger<std::int32_t>(code);
        // One bad code rejects the whole reference; dropping it would shift the codes after it.
        if (!value || *value < 0 || *value >= NeuTtsConstants::codebookSize) {
            throw fail("code " + code.dump() + " is outside 0...65535");
        }
        reference.codes.push_back(*value);
    }
    return reference;
}

std::vector<std::int32_t> NeuTtsPrompt::buildIds(const NeuTtsBpeTokenizer& tokenizer, std::string_view text,
                                                 const SpeakerReference& reference,
                                                 std::string_view emotion) {
    // The match is exact and the listed names are lower case, so "Happy" is refused.
    if (std::find(NeuTtsConstants::emotions.begin(), NeuTtsConstants::emotions.end(), emotion) ==
        NeuTtsConstants::emotions.end()) {
        throw NeuTtsPromptError::unknownEmotion(std::string(emotion));
    }
    const std::string referenceText = cleaned(reference.text);
    const std::string newText = cleaned(text);
    std::vector<std::int32_t> textIds;
    // Without an emotion the two texts are encoded as one string, and the joining space takes part
    // in the splitting. With one, they are encoded apart and the emotion's id stands between them:
    // "happy" looks up <|HAPPY|>.
    if (emotion == NeuTtsConstants::defaultEmotion) {
        textIds = tokenizer.encode(referenceText + " " + newText);
    } else {
        const std::int32_t emotionId = special(tokenizer, "<|" + upperAscii(emotion) + "|>");
        textIds = tokenizer.encode(referenceText);
        textIds.push_back(emotionId);
        append(textIds, tokenizer.encode(newText));
    }
    const std::int32_t speechBase = special(tokenizer, "<|speech_0|>");
    // The highest speech id is speechBase + 65535, so the base may be at most 2147418112. This
    // keeps the addition in the loop below from overflowing.
    if (speechBase > std::numeric_limits<std::int32_t>::max() - (NeuTtsConstants::codebookSize - 1)) {
        throw NeuTtsTokenizerError::malformedTokenizerJson(
            "<|speech_0|> leaves no room for the speech tokens");
    }
    const std::int32_t textStart = special(tokenizer, "<|TEXT_PROMPT_START|>");
    const std::int32_t textEnd = special(tokenizer, "<|TEXT_PROMPT_END|>");
    const std::int32_t speechStart = special(tokenizer, "<|SPEECH_GENERATION_START|>");
    // The 3 stands for the start, end and speech markers. With 100 text ids, 665 codes fill the
    // window of 768 exactly, and one more throws. Nothing is truncated.
    const std::size_t length = textIds.size() + 3 + reference.codes.size();
    if (length > NeuTtsConstants::prefillLength) {
        throw NeuTtsPromptError::promptTooLong(length, NeuTtsConstants::prefillLength);
    }
    std::vector<std::int32_t> ids;
    ids.reserve(length);
    ids.push_back(textStart);
    append(ids, textIds);
    ids.push_back(textEnd);
    ids.push_back(speechStart);
    for (const std::int32_t code : reference.codes) {
        // With a base of 1000, code 5 becomes id 1005.
        ids.push_back(speechBase + code);
    }
    return ids;
}

std::vector<std::int32_t> NeuTtsPrompt::extractCodes(const NeuTtsBpeTokenizer& tokenizer,
                                                     const std::vector<std::int32_t>& ids) {
    const std::int32_t base = special(tokenizer, "<|speech_0|>");
    std::vector<std::int32_t> codes;
    for (const std::int32_t id : ids) {
        // The subtraction is done in 64 bits so that it cannot overflow for any pair of ids. With
        // a base of 1000, id 1005 gives code 5, while 999 and 66536 fall outside the codebook and
        // are skipped. Order and repeats are kept.
        const std::int64_t code = static_cast<std::int64_t>(id) - base;
        if (code >= 0 && code < NeuTtsConstants::codebookSize) {
            codes.push_back(static_cast<std::int32_t>(code));
        }
    }
    return codes;
}

} // namespace sonqua
