/*
 * Spells Mandarin text in stages, with phonemize as the driver. The normalized text is split once
 * into a list of graphemes, and that list is the shared coordinate system: segment cuts it, and
 * the g2pW model is asked about positions in it. The model's answers overwrite segments in place
 * before spelling starts. Syllables then gather in a pending buffer until a segment that is copied
 * through, or the end of the text, sends them through erhua, sandhi and bopomofo encoding.
 */
#include "Sonqua/G2P/Mandarin/MandarinG2P.h"

#include <exception>
#include <map>
#include <unordered_map>
#include <utility>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Trimming.h"
#include "Sonqua/G2P/Mandarin/MandarinBopomofoMap.h"
#include "Sonqua/G2P/Mandarin/MandarinErhua.h"
#include "Sonqua/G2P/Mandarin/MandarinG2pwModel.h"
#include "Sonqua/G2P/Mandarin/MandarinNumberNormalizer.h"
#include "Sonqua/G2P/Mandarin/MandarinPolyphoneCatalog.h"
#include "Sonqua/G2P/Mandarin/MandarinTextSegmentation.h"
#include "Sonqua/G2P/Mandarin/MandarinToneSandhi.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"

namespace sonqua {

namespace {

using Syllable = MandarinPinyinNormalizer::Syllable;

// Built on first use; the language makes that initialization happen once even when several threads
// phonemize.
const AppLogger& mandarinLogger() {
    static const AppLogger shared("MandarinG2P");
    return shared;
}

// Keys and values view string literals, which live as long as the program, so the static map owns
// no text.
const std::unordered_map<std::string_view, std::string_view>& asciiPunctuation() {
    static const std::unordered_map<std::string_view, std::string_view> map{
        {"\uFF0C", ","},      {"\u3001", ","},      {"\u3002", "."},      {"\uFF01", "!"},
        {"\uFF1F", "?"},      {"\uFF1B", ";"},      {"\uFF1A", ":"},      {"\uFF08", "("},
        {"\uFF09", ")"},      {"\uFF0F", "/"},      {"\u300C", "\u201C"}, {"\u300E", "\u201C"},
        {"\u300D", "\u201D"}, {"\u300F", "\u201D"},
    };
    return map;
}

// Erhua and sandhi act only within one stretch of syllables between two pass-through segments.
void flushPendingSyllables(std::vector<Syllable>& pending, std::string& output) {
    if (pending.empty()) {
        return;
    }
    // The merge runs first, so sandhi sees the list without the folded "er" syllables.
    MandarinErhua::merge(pending);
    MandarinToneSandhi::apply(pending);
    for (const Syllable& syllable : pending) {
        // A syllable without a token costs only itself: it is logged and the rest of the stretch
        // is still spelled.
        if (auto token = MandarinBopomofoMap::encode(syllable.base, syllable.tone, syllable.erhua)) {
            output += *token;
        } else {
            mandarinLogger().warning("Mandarin G2P dropped untranslatable syllable '" + syllable.base +
                                     std::to_string(syllable.tone) + "'");
        }
    }
    // The caller reuses this buffer, so a syllable left here would be spelled again with the next
    // stretch.
    pending.clear();
}

// Punctuation, literal text and overrides reach the output as they are.
const std::string& passThroughText(const MandarinG2PSegment& segment) {
    if (const auto* punctuation = std::get_if<mandarin_segment::Punctuation>(&segment)) {
        return punctuation->text;
    }
    if (const auto* literal = std::get_if<mandarin_segment::Literal>(&segment)) {
        return literal->text;
    }
    // std::get throws for any other alternative. phonemize handles Pinyin and Syllables itself, so
    // an override is all that can be left here.
    return std::get<mandarin_segment::BopomofoOverride>(segment).text;
}

} // namespace

MandarinG2P::MandarinG2P(MandarinPinyinDict dict, std::optional<MandarinJiebaHmm> jiebaHmm,
                         std::shared_ptr<MandarinG2pwModel> g2pw)
    : dict_(std::make_shared<const MandarinPinyinDict>(std::move(dict))),
      jiebaHmm_(jiebaHmm ? std::make_shared<const MandarinJiebaHmm>(std::move(*jiebaHmm)) : nullptr),
      g2pw_(std::move(g2pw)) {}

// Leaves the segmenter and model pointers null, which phonemize and segment accept.
MandarinG2P::MandarinG2P(MandarinPinyinDict dict, MandarinCustomLexicon customLexicon)
    : dict_(std::make_shared<const MandarinPinyinDict>(std::move(dict))),
      customLexicon_(std::move(customLexicon)) {}

std::string MandarinG2P::phonemize(std::string_view text) const {
    // Numbers are handled first, on the text as it came, with its own punctuation and spacing;
    // normalizeText then cleans the result.
    const std::string normalized = normalizeText(MandarinNumberNormalizer::normalize(text));
    if (normalized.empty()) {
        throw KokoroAneError::inputProcessingFailed("(empty input)");
    }
    // Every charPos is an index into this list, so the segmenter and the model must be given the
    // same one.
    const std::vector<std::string> chars = platform::graphemes(normalized);
    MandarinSegmentResult segmented = segment(chars);

    if (g2pw_ && !segmented.targets.empty()) {
        std::vector<int> positions;
        positions.reserve(segmented.targets.size());
        for (const MandarinPolyphoneTarget& target : segmented.targets) {
            positions.push_back(target.charPos);
        }
        try {
            // The map arrives only after every prediction has succeeded, so an error inside this
            // call leaves all segments with their dictionary readings.
            const std::map<int, std::string> labels = g2pw_->disambiguate(chars, positions);
            for (const MandarinPolyphoneTarget& target : segmented.targets) {
                if (const auto label = labels.find(target.charPos); label != labels.end()) {
                    // Replacing a segment keeps the vector's length, so the indexes of the
                    // remaining targets stay valid.
                    segmented.segments[target.segmentIdx] = mandarin_segment::BopomofoOverride{
                        MandarinPolyphoneCatalog::toneDigitForm(label->second)};
                }
            }
        } catch (const std::exception& error) {
            mandarinLogger().warning(std::string("g2pW disambiguation failed (") + error.what() +
                                     ") \u2014 falling back to dict pick");
        }
    }

    std::string output;
    std::vector<Syllable> pending;
    for (const MandarinG2PSegment& segment : segmented.segments) {
        if (const auto* pinyin = std::get_if<mandarin_segment::Pinyin>(&segment)) {
            for (const std::string& reading : pinyin->readings) {
                pending.push_back(MandarinPinyinNormalizer::normalize(reading));
            }
        } else if (const auto* syllables = std::get_if<mandarin_segment::Syllables>(&segment)) {
            pending.insert(pending.end(), syllables->syllables.begin(), syllables->syllables.end());
        } else {
            // The waiting syllables stand before this segment in the text, so they must be written
            // first. An override counts as passed through and ends the stretch too.
            flushPendingSyllables(pending, output);
            output += passThroughText(segment);
        }
    }
    // The last stretch has no segment after it to trigger the flush.
    flushPendingSyllables(pending, output);
    if (output.empty()) {
        throw KokoroAneError::inputProcessingFailed("Mandarin G2P produced no phonemes for input '" +
                                                    std::string(text) + "'");
    }
    return output;
}

// The segmentation object is built for each call from the current members; the segmenter pointer
// it receives may be null.
MandarinSegmentResult MandarinG2P::segment(const std::vector<std::string>& chars) const {
    return MandarinTextSegmentation(*dict_, jiebaHmm_.get(), customLexicon_).segment(chars);
}

bool MandarinG2P::looksLikeHanzi(std::string_view text) {
    for (const char32_t scalar : platform::codePoints(text)) {
        // U+3007 lies below the first ideograph range, so it needs its own test. Kana such as
        // U+3042 matches none of these.
        if ((scalar >= 0x4E00 && scalar <= 0x9FFF) || (scalar >= 0x3400 && scalar <= 0x4DBF) ||
            (scalar >= 0xF900 && scalar <= 0xFAFF) || (scalar >= 0x20000 && scalar <= 0x2FA1F) ||
            (scalar >= 0x30000 && scalar <= 0x3134F) || scalar == 0x3007) {
            return true;
        }
    }
    return false;
}

// For " 你 \n好，吗 " the leading space is dropped, the space and line break after 你 give one space,
// the comma becomes ",", and the final space is added and then trimmed: "你 好,吗".
std::string MandarinG2P::normalizeText(std::string_view text) {
    std::string output;
    // No replacement is longer in bytes than what it replaces, so this capacity is enough.
    output.reserve(text.size());
    bool afterWhitespace = false;
    const auto& mapped = asciiPunctuation();
    platform::visitGraphemes(text, [&](std::size_t begin, std::size_t end) {
        const std::string_view character = text.substr(begin, end - begin);
        // The whole grapheme must match: a mark that carries a variation selector is not found and
        // is copied unchanged.
        if (const auto found = mapped.find(character); found != mapped.end()) {
            output += found->second;
            afterWhitespace = false;
        } else if (const platform::DecodedCodePoint first = platform::decodeUtf8(character);
                   first.wellFormed && platform::isWhitespace(first.value)) {
            // Leading white space goes, and each run becomes one space.
            if (!output.empty() && !afterWhitespace) {
                output += ' ';
            }
            afterWhitespace = true;
        } else {
            // Malformed UTF-8 also ends up here and is copied as it is.
            output += character;
            afterWhitespace = false;
        }
        return true;
    });
    return std::string(platform::trimmingWhitespace(output));
}

} // namespace sonqua
