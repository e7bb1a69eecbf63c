/*
 * Breaks text into chunks by falling back to finer and finer cuts. chunk() keeps a paragraph that
 * fits and passes a longer one to packSentences(), which hands a long sentence to packCommas(),
 * which hands a long part to packWords(). These three share pack() and append to the same vector,
 * so the order of the text is kept as long as each level writes out what it holds before going
 * deeper. Limits are counted in graphemes, while positions in the text are byte offsets.
 */
#include "Sonqua/TTS/Supertonic/Supertonic3TextChunker.h"

#include <array>
#include <functional>

#include "Platform/Text/Graphemes.h"
#include "Platform/Text/RegularExpression.h"
#include "Platform/Text/Trimming.h"

namespace sonqua {

namespace {

// Tested in this order as case-sensitive suffixes of a sentence candidate.
constexpr std::array<std::string_view, 21> chunkerAbbreviations{
    "Dr.",   "Mr.",  "Mrs.", "Ms.", "Prof.", "Sr.",  "Jr.", "St.",  "Ave.", "Rd.",  "Blvd.",
    "Dept.", "Inc.", "Ltd.", "Co.", "Corp.", "etc.", "vs.", "i.e.", "e.g.", "Ph.D."};

const platform::RegularExpression& paragraphBreak() {
    static const platform::RegularExpression expression("\\n\\s*\\n");
    return expression;
}

// Whitespace must follow the mark, so "3.14" is not cut. A mark at the very end of the text gives
// no match, and the last sentence is picked up as the remainder.
const platform::RegularExpression& sentenceEnd() {
    static const platform::RegularExpression expression("([.!?])\\s+");
    return expression;
}

std::int64_t characters(std::string_view text) {
    return static_cast<std::int64_t>(platform::graphemeCount(text));
}

std::vector<std::string> splitParagraphs(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (const platform::RegexMatch& match : paragraphBreak().matches(text)) {
        pieces.emplace_back(text.substr(start, match.begin - start));
        start = match.end;
    }
    if (start < text.size()) {
        pieces.emplace_back(text.substr(start));
    }
    // Reached only for empty text, since any other text leaves a match or a remainder. The caller
    // gets one empty piece instead of an empty list.
    if (pieces.empty()) {
        pieces.emplace_back(text);
    }
    return pieces;
}

bool endsWithAbbreviation(std::string_view candidate) {
    for (std::string_view abbreviation : chunkerAbbreviations) {
        if (candidate.ends_with(abbreviation)) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> splitSentences(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (const platform::RegexMatch& match : sentenceEnd().matches(text)) {
        // The match begins at the mark itself, so the candidate lacks it and gets it back from the
        // capture group before the abbreviation test.
        std::string candidate(platform::trimmingSpacesAndTabs(text.substr(start, match.begin - start)));
        candidate += *match.groups.at(0);
        // `start` is left where it is, so the text up to the abbreviation joins the next sentence.
        // "Dr. Smith left. He ran." gives "Dr. Smith left. " and "He ran.".
        if (endsWithAbbreviation(candidate)) {
            continue;
        }
        pieces.emplace_back(text.substr(start, match.end - start));
        start = match.end;
    }
    if (start < text.size()) {
        pieces.emplace_back(text.substr(start));
    }
    if (pieces.empty()) {
        pieces.emplace_back(text);
    }
    return pieces;
}

// Packs pieces greedily into chunks joined by `separator`. A piece too long on its own ends the chunk
// being packed and goes to `oversized`; without one it becomes a chunk by itself.
void pack(const std::vector<std::string>& pieces, std::string_view separator, std::int64_t maxLen,
          std::vector<std::string>& chunks, const std::function<void(std::string_view)>& oversized) {
    std::string current;
    // Does nothing visible when no text is held, so it can be called before an oversized piece and
    // at the end without a check.
    const auto flush = [&] {
        const std::string_view trimmed = platform::trimmingWhitespace(current);
        if (!trimmed.empty()) {
            chunks.emplace_back(trimmed);
        }
        current.clear();
    };
    const std::int64_t separatorLength = characters(separator);
    for (const std::string& raw : pieces) {
        const std::string_view piece = platform::trimmingWhitespace(raw);
        if (piece.empty()) {
            continue;
        }
        const std::int64_t length = characters(piece);
        // The held text is written out first because the callback appends to the same vector; the
        // other way round, later text would come before earlier text.
        if (length > maxLen && oversized) {
            flush();
            oversized(piece);
        } else if (!current.empty() && characters(current) + length + separatorLength > maxLen) {
            flush();
            current = piece;
        } else if (current.empty()) {
            current = piece;
        } else {
            current += separator;
            current += piece;
        }
    }
    flush();
}

// Keeps empty parts: "a,,b" gives "a", "" and "b", and pack() later skips the empty one. The
// separator is not part of the pieces.
std::vector<std::string> splitAt(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t found = text.find(separator, start);
        parts.emplace_back(text.substr(start, found == std::string_view::npos ? found : found - start));
        if (found == std::string_view::npos) {
            return parts;
        }
        start = found + 1;
    }
}

std::vector<std::string> words(std::string_view text) {
    static const platform::RegularExpression whitespace("\\s+");
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (const platform::RegexMatch& match : whitespace.matches(text)) {
        // False when the text starts with whitespace, so no empty word is produced.
        if (match.begin > start) {
            pieces.emplace_back(text.substr(start, match.begin - start));
        }
        start = match.end;
    }
    if (start < text.size()) {
        pieces.emplace_back(text.substr(start));
    }
    return pieces;
}

// The empty callback tests as false in pack(), so a word over the limit takes the ordinary path.
// It is held alone, and the next word, which cannot fit beside it, writes it out.
void packWords(std::string_view part, std::int64_t maxLen, std::vector<std::string>& chunks) {
    pack(words(part), " ", maxLen, chunks, {});
}

// The callback captures by reference, which holds because pack() calls it before returning and
// does not store it.
void packCommas(std::string_view sentence, std::int64_t maxLen, std::vector<std::string>& chunks) {
    pack(splitAt(sentence, ','), ", ", maxLen, chunks,
         [&](std::string_view part) { packWords(part, maxLen, chunks); });
}

void packSentences(std::string_view paragraph, std::int64_t maxLen, std::vector<std::string>& chunks) {
    pack(splitSentences(paragraph), " ", maxLen, chunks,
         [&](std::string_view sentence) { packCommas(sentence, maxLen, chunks); });
}

} // namespace

std::vector<std::string> Supertonic3TextChunker::chunk(std::string_view text, std::int64_t maxLen) {
    const std::string_view trimmed = platform::trimmingWhitespace(text);
    if (trimmed.empty()) {
        return {};
    }
    std::vector<std::string> chunks;
    for (const std::string& raw : splitParagraphs(trimmed)) {
        const std::string_view paragraph = platform::trimmingWhitespace(raw);
        if (paragraph.empty()) {
            continue;
        }
        // A paragraph that fits keeps its inner line breaks. With a limit of 0 or less no
        // paragraph fits, and each word ends up as its own chunk.
        if (characters(paragraph) > maxLen) {
            packSentences(paragraph, maxLen, chunks);
        } else {
            chunks.emplace_back(paragraph);
        }
    }
    return chunks;
}

} // namespace sonqua
