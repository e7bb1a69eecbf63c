/*
 * Turns token ids into readable text through the base vocabulary and keeps language tags apart
 * from it. The piece lookup that decoding relies on also serves the search for a language's tag,
 * so an id without a piece is passed over in both.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualTokenizer.h"

#include <limits>

#include "Platform/Text/Trimming.h"
#include "Sonqua/Shared/Recognition/PieceText.h"

namespace sonqua {

namespace {

// The vocabulary is looked up by int while the decoder's ids have 64 bits. An id outside int gives
// none, as a plain cast could turn it into another token's id.
std::optional<int> vocabularyId(std::int64_t id) {
    if (id < std::numeric_limits<int>::min() || id > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(id);
}

} // namespace

std::shared_ptr<NemotronMultilingualTokenizer>
NemotronMultilingualTokenizer::load(const std::filesystem::path& vocabPath,
                                    std::set<std::int64_t> langTagTokenIds) {
    return std::make_shared<NemotronMultilingualTokenizer>(Tokenizer(vocabPath), std::move(langTagTokenIds));
}

NemotronMultilingualTokenizer::NemotronMultilingualTokenizer(Tokenizer base,
                                                             std::set<std::int64_t> langTagTokenIds)
    : base_(std::move(base)), langTagTokenIds_(std::move(langTagTokenIds)) {}

NemotronMultilingualDecoded NemotronMultilingualTokenizer::decode(std::span<const std::int64_t> ids) const {
    NemotronMultilingualDecoded decoded;
    std::string joined;
    for (std::int64_t id : ids) {
        auto piece = rawToken(id);
        // The tag test comes before the piece test, so a tag without a piece is skipped as well
        // and leaves the language open for a later tag.
        if (langTagTokenIds_.contains(id)) {
            if (piece && !decoded.detectedLanguage) {
                decoded.detectedLanguage = stripAngleBrackets(*piece);
            }
            continue;
        }
        if (piece) {
            joined += *piece;
        }
    }
    // Word marks are replaced after joining, so spaces that meet across pieces collapse too:
    // "▁Hello", "▁" and "▁world" become " Hello  world" and then "Hello world". Tabs inside the
    // text stay.
    const std::string spaced = PieceText::replacingWordBoundaries(joined);
    const std::string_view trimmed = platform::trimmingSpacesAndTabs(spaced);
    decoded.text.reserve(trimmed.size());
    for (char character : trimmed) {
        if (character == ' ' && !decoded.text.empty() && decoded.text.back() == ' ') {
            continue;
        }
        decoded.text += character;
    }
    return decoded;
}

std::optional<std::string> NemotronMultilingualTokenizer::rawToken(std::int64_t id) const {
    auto key = vocabularyId(id);
    return key ? base_.piece(*key) : std::nullopt;
}

std::optional<std::int64_t> NemotronMultilingualTokenizer::langTagTokenId(std::string_view language) const {
    const std::string tag = "<" + std::string(language) + ">";
    for (std::int64_t id : langTagTokenIds_) {
        // An id without a piece compares unequal to any tag. The match is case-sensitive, and the
        // ordered set makes the lowest matching id win.
        if (rawToken(id) == tag) {
            return id;
        }
    }
    return std::nullopt;
}

std::string NemotronMultilingualTokenizer::stripAngleBrackets(std::string_view text) {
    // The size test comes first because front() and back() are undefined on an empty view. "<>"
    // gives the empty text.
    if (text.size() > 1 && text.front() == '<' && text.back() == '>') {
        return std::string(text.substr(1, text.size() - 2));
    }
    return std::string(text);
}

} // namespace sonqua
