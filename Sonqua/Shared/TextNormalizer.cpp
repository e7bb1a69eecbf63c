/*
 * Passes recognizer text through a C text-normalization library and copies the answer into a
 * std::string, falling back to the caller's text when the answer is null. The sentence variants
 * work in three steps: maskAmbiguousWords swaps content words such as "period" for private-use
 * characters, the library rewrites the masked text, and the words are put back. The span and tn
 * variants hand their text to the library directly. Custom rules are kept by the library, so a
 * rule added through one instance applies to the others too.
 */
#include "Sonqua/Shared/TextNormalizer.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/Tagger.h"
#include "textnorm/include/textnorm.h"

namespace sonqua {
namespace {

// Words that name punctuation or symbols, which the library would otherwise turn into those.
constexpr std::array<std::string_view, 9> ambiguousWords{"period", "dash", "colon", "pipe",   "slash",
                                                         "dot",    "plus", "hash",  "percent"};

// The private use area, from which placeholders are taken.
constexpr char32_t firstPlaceholder = 0xE000;
constexpr char32_t lastPlaceholder = 0xF8FF;

// Compares the whole word without regard to case, so "Period" counts while "period," with its
// comma attached does not.
bool isAmbiguous(std::string_view word) {
    const std::string lowercase = platform::lowercased(word);
    return std::find(ambiguousWords.begin(), ambiguousWords.end(), lowercase) != ambiguousWords.end();
}

// A string the library returned, released exactly once.
struct LibraryString {
    char* value;
    // Runs for a null value as well. A copy of this struct would free the same pointer a second
    // time, so it is only built in place.
    ~LibraryString() { nemo_free_string(value); }
};

// The library's answer to `call` on a NUL-terminated copy of `text`; nothing when it produced nothing.
template <class Call> std::optional<std::string> callLibrary(std::string_view text, Call&& call) {
    // A string_view need not end in NUL, so the C function gets a copy that outlives the call.
    const std::string argument(text);
    const LibraryString result{call(argument.c_str())};
    if (result.value == nullptr) {
        return std::nullopt;
    }
    // The characters are copied out before the destructor of result frees them.
    return std::string(result.value);
}

std::string utf8(char32_t scalar) {
    std::string text;
    platform::appendUtf8(text, scalar);
    return text;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again.
    for (std::size_t position = text.find(from); position != std::string::npos;
         position = text.find(from, position + to.size())) {
        text.replace(position, from.size(), to);
    }
}

} // namespace

TextNormalizer& TextNormalizer::shared() {
    static TextNormalizer instance;
    return instance;
}

TextNormalizer::MaskedText TextNormalizer::maskAmbiguousWords(std::string_view text) {
    std::vector<std::string_view> words;
    // Only spaces separate words, and a run of them yields no empty words. After the last word
    // start becomes size + 1, which ends the loop.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t blank = text.find(' ', start);
        const std::size_t end = blank == std::string_view::npos ? text.size() : blank;
        if (end > start) {
            words.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    // Without a listed word the text is returned byte for byte and no tagger is built. Past this
    // point the text is reassembled from its words, so a run of spaces becomes one.
    if (std::none_of(words.begin(), words.end(), isAmbiguous)) {
        return {std::string(text), {}};
    }

    const platform::Tagger tagger{std::string(text)};
    // A placeholder must not already occur in the text, or restoring would change the caller's own
    // characters.
    const auto scalars = platform::codePoints(text);
    char32_t next = firstPlaceholder;
    // Hands out each free character once, since next only moves forward. If the text already holds
    // U+E000, the first placeholder is U+E001; beyond U+F8FF there is none left.
    const auto takePlaceholder = [&]() -> std::optional<char32_t> {
        while (next <= lastPlaceholder && std::find(scalars.begin(), scalars.end(), next) != scalars.end()) {
            ++next;
        }
        if (next > lastPlaceholder) {
            return std::nullopt;
        }
        return next++;
    };

    MaskedText masked;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) {
            masked.text += ' ';
        }
        const std::string_view word = words[i];
        std::optional<platform::Tagger::TaggedToken> tag;
        if (isAmbiguous(word)) {
            if (const std::size_t position = text.find(word); position != std::string_view::npos) {
                tag = tagger.tag(position, platform::Tagger::Scheme::lexicalClass);
            }
        }
        using Tag = platform::TaggerTag;
        const bool contentWord = tag && (tag->tag == Tag::noun || tag->tag == Tag::verb ||
                                         tag->tag == Tag::adjective || tag->tag == Tag::adverb);
        // A word standing alone is left for the library to convert. In "the trial period ended", a
        // noun tag on "period" puts U+E000 in its place.
        if (contentWord && words.size() > 1) {
            if (const auto placeholder = takePlaceholder()) {
                masked.text += utf8(*placeholder);
                masked.placeholders.emplace(*placeholder, std::string(word));
                continue;
            }
        }
        // Also reached when the placeholders have run out; the word then stays visible to the
        // library.
        masked.text += word;
    }
    return masked;
}

template <class Call>
std::string TextNormalizer::sentenceNormalized(std::string_view text, Call&& call) const {
    const MaskedText masked = maskAmbiguousWords(text);
    std::optional<std::string> result = callLibrary(masked.text, call);
    // The fallback is the caller's text rather than the masked one, so no placeholder reaches the
    // caller this way.
    if (!result) {
        return std::string(text);
    }
    // The placeholders are distinct and absent from the input, so no restored word contains one
    // and the order of replacement does not matter.
    for (const auto& [placeholder, word] : masked.placeholders) {
        replaceAll(*result, utf8(placeholder), word);
    }
    return *result;
}

std::string TextNormalizer::normalize(std::string_view text) const {
    return callLibrary(text, nemo_normalize).value_or(std::string(text));
}

std::string TextNormalizer::normalizeSentence(std::string_view text) const {
    return sentenceNormalized(text, nemo_normalize_sentence);
}

std::string TextNormalizer::normalizeSentence(std::string_view text, std::uint32_t maxSpanTokens) const {
    return sentenceNormalized(text, [maxSpanTokens](const char* argument) {
        return nemo_normalize_sentence_with_options(argument, 0, maxSpanTokens, 0);
    });
}

ASRResult TextNormalizer::normalize(const ASRResult& result) const {
    std::string text = normalizeSentence(result.text);
    if (text == result.text) {
        return result;
    }
    ASRResult normalized = result;
    normalized.text = std::move(text);
    normalized.performanceMetrics.reset();
    return normalized;
}

std::string TextNormalizer::tnNormalize(std::string_view text) const {
    return callLibrary(text, nemo_tn_normalize).value_or(std::string(text));
}

std::string TextNormalizer::tnNormalizeSentence(std::string_view text) const {
    return callLibrary(text, nemo_tn_normalize_sentence).value_or(std::string(text));
}

void TextNormalizer::addRule(std::string_view spoken, std::string_view written) const {
    // The temporary strings live until the call returns, which gives the library NUL-terminated
    // arguments for just that long.
    nemo_add_rule(std::string(spoken).c_str(), std::string(written).c_str());
}

bool TextNormalizer::removeRule(std::string_view spoken) const {
    return nemo_remove_rule(std::string(spoken).c_str());
}

void TextNormalizer::clearRules() const {
    nemo_clear_rules();
}

std::int64_t TextNormalizer::ruleCount() const {
    return static_cast<std::int64_t>(nemo_rule_count());
}

std::optional<std::string> TextNormalizer::version() const {
    // This pointer is copied but not released, unlike the strings that pass through callLibrary.
    const char* version = nemo_version();
    if (version == nullptr) {
        return std::nullopt;
    }
    return std::string(version);
}

} // namespace sonqua
