/*
 * Compares the end of the accepted text with the start of a new window as words, so a word still
 * matches when the two sides split or capitalize it differently. The piece tests decide where a
 * word starts and ends, and the word functions turn those ranges into comparable text. The
 * reconciliation then moves one cursor forward over the window: past leftover word pieces, past
 * words repeated from before the last accepted word, past that word itself when both sides agree,
 * and finally past repeated tokens. The cursor's final position is the number of window tokens to
 * skip.
 */
#include "Sonqua/ASR/Windows/WindowSeam.h"

#include <algorithm>
#include <string_view>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterClass.h"
#include "Sonqua/Shared/ASRConstants.h"
#include "Sonqua/Shared/Recognition/PieceText.h"

namespace sonqua::WindowSeam {
namespace {

constexpr std::string_view wordMark = ASRConstants::sentencePieceWordBoundary;

bool isBoundaryPiece(std::string_view piece) {
    // An empty piece is neither a boundary nor punctuation, so the word tests below treat it as
    // part of the word before it.
    return piece.starts_with(wordMark) || piece.starts_with(' ');
}

bool isExactJoiner(std::string_view piece) {
    return piece == "'" || piece == "\u2019" || piece == "-";
}

// The joiner test of a boundary piece: on the piece without its marks, trimmed.
bool isBoundaryJoiner(std::string_view piece) {
    return isExactJoiner(PieceText::trimmingSpaces(PieceText::removingWordBoundaries(piece)));
}

// Unicode space separators (Zs) and the tab.
bool isSpaceOrTab(char32_t scalar) {
    return scalar == U'\t' || platform::isSpaceSeparator(scalar);
}

bool isContinuation(std::span<const std::string> pieces, std::size_t index) {
    return index < pieces.size() && !isBoundaryPiece(pieces[index]) && !isPunctuationPiece(pieces[index]);
}

std::int64_t count(std::size_t size) {
    return static_cast<std::int64_t>(size);
}

// The index of the first piece from `from` on that does not continue the word before it; a joiner
// followed by a letter piece continues it.
std::size_t continuationEnd(std::span<const std::string> pieces, std::size_t from) {
    std::size_t j = from;
    while (j < pieces.size() && !isBoundaryPiece(pieces[j])) {
        // With "▁don", "'", "t", "." and `from` = 1, the joiner at 1 has a letter piece behind it,
        // so `j` jumps to 3 and stops at the full stop: the word is pieces 0 to 2. A joiner with
        // nothing to join ends the word before itself.
        if (!isPunctuationPiece(pieces[j])) {
            ++j;
        } else if (isExactJoiner(pieces[j]) && isContinuation(pieces, j + 1)) {
            j += 2;
        } else {
            break;
        }
    }
    return j;
}

} // namespace

std::optional<std::int64_t> trailingWordStartIndex(std::span<const std::string> pieces) {
    // The test is on the boundary mark alone, so a marked punctuation piece counts too. The search
    // ends at the last boundary piece: if that is piece 0, there is no accepted text before the
    // word and the result is empty.
    for (std::size_t j = pieces.size(); j-- > 0;) {
        if (isBoundaryPiece(pieces[j])) {
            return j > 0 ? std::optional(count(j)) : std::nullopt;
        }
    }
    return std::nullopt;
}

bool isPunctuationPiece(const std::string& piece) {
    std::string_view text = piece;
    if (text.starts_with(wordMark)) {
        text.remove_prefix(wordMark.size());
    }
    text = PieceText::trimmingSpaces(text);
    // A bare word mark is not punctuation, so it can start a word.
    if (text.empty()) {
        return false;
    }
    const auto scalars = platform::codePoints(text);
    return std::all_of(scalars.begin(), scalars.end(),
                       [](char32_t scalar) { return platform::isPunctuation(scalar); });
}

bool startsWordPiece(std::span<const std::string> pieces, std::int64_t index) {
    const auto i = static_cast<std::size_t>(index);
    if (index < 0 || i >= pieces.size() || !isBoundaryPiece(pieces[i])) {
        return false;
    }
    if (!isPunctuationPiece(pieces[i])) {
        return true;
    }
    // "▁'" followed by "em" starts a word; "▁-" followed by "▁x" does not.
    return isBoundaryJoiner(pieces[i]) && isContinuation(pieces, i + 1);
}

std::int64_t wordExtent(std::span<const std::string> pieces, std::int64_t start) {
    // The piece at `start` is taken untested, so the result is at least `start` + 1 and callers
    // that jump to it make progress.
    return count(continuationEnd(pieces, static_cast<std::size_t>(start) + 1));
}

std::vector<WordEntry> words(std::span<const std::string> pieces, std::span<const std::int64_t> timestamps,
                             std::int64_t limit) {
    const std::int64_t n = std::min({count(pieces.size()), count(timestamps.size()), limit});
    std::vector<WordEntry> result;
    for (std::int64_t i = 0; i < n;) {
        if (!startsWordPiece(pieces, i)) {
            ++i;
            continue;
        }
        // The extent is measured over all pieces, so a word that runs past `n` is cut there.
        const std::int64_t end = std::min(n, wordExtent(pieces, i));
        result.push_back(
            {wordCore(pieces.subspan(static_cast<std::size_t>(i), static_cast<std::size_t>(end - i))),
             timestamps[static_cast<std::size_t>(i)]});
        i = end;
    }
    return result;
}

std::vector<std::string> firstWordPieces(std::span<const std::string> pieces) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (startsWordPiece(pieces, count(i))) {
            return {pieces.begin() + static_cast<std::ptrdiff_t>(i),
                    pieces.begin() + static_cast<std::ptrdiff_t>(wordExtent(pieces, count(i)))};
        }
    }
    return {};
}

std::string wordCore(std::span<const std::string> pieces) {
    std::string joined;
    for (const std::string& piece : pieces) {
        joined += piece;
    }
    auto scalars = platform::codePoints(platform::lowercased(PieceText::replacingWordBoundaries(joined)));
    // Both apostrophe forms become one before the comparison, so "Don’t," and "don't" give the
    // same core, "don't": trimming works on the two ends and leaves inner punctuation alone.
    std::replace(scalars.begin(), scalars.end(), U'\u2019', U'\'');
    const auto trimmed = [](char32_t scalar) {
        return isSpaceOrTab(scalar) || platform::isPunctuation(scalar);
    };
    const auto first = std::find_if_not(scalars.begin(), scalars.end(), trimmed);
    // The backward search stops at `first`, so a text of nothing but punctuation gives an empty
    // core.
    const auto last = std::find_if_not(scalars.rbegin(), std::make_reverse_iterator(first), trimmed).base();
    std::string core;
    for (auto it = first; it < last; ++it) {
        platform::appendUtf8(core, *it);
    }
    return core;
}

Reconciliation reconcileFinalWindowSeam(std::span<const int> previousTokens,
                                        std::span<const std::int64_t> previousTimestamps,
                                        std::int64_t trailingWordStart, std::span<const int> currentTokens,
                                        std::span<const std::int64_t> currentTimestamps,
                                        std::span<const std::string> currentPieces,
                                        std::span<const std::string> previousPieces,
                                        std::span<const std::string> suppressedPieces,
                                        std::span<const std::int64_t> suppressedTimestamps,
                                        std::int64_t jitterFrames, std::int64_t frameTolerance) {
    const std::size_t n = previousTokens.size();
    const std::size_t e = currentTokens.size();
    const auto start = static_cast<std::size_t>(trailingWordStart);
    // The lists are read in parallel by index, so their lengths must agree. Requiring a start of
    // at least 1 also leaves at least one accepted token before the last word, and `e` above 0
    // lets the maximum below be taken.
    if (trailingWordStart < 1 || start >= n || previousTimestamps.size() != n ||
        currentTimestamps.size() != e || currentPieces.size() != e || e == 0 || previousPieces.size() != n) {
        return {};
    }

    const std::span<const std::string> pieces = currentPieces;
    const auto frame = [&](std::size_t i) { return currentTimestamps[i]; };
    const std::int64_t trailFrame = previousTimestamps[start];
    const std::int64_t limit = previousTimestamps.back() + jitterFrames;
    const std::int64_t maxCurrent = *std::max_element(currentTimestamps.begin(), currentTimestamps.end());
    // Punctuation that starts no word may be stepped over up to the last word's frame; a later
    // mark is new text and stops the loops that use this test.
    const auto passable = [&](std::size_t v) {
        return isPunctuationPiece(pieces[v]) && !startsWordPiece(pieces, count(v)) && frame(v) <= trailFrame;
    };

    // Leading pieces that continue the accepted text's last word.
    std::size_t v = continuationEnd(pieces, 0);
    // Remembers whether the window opened in the middle of a word, because `v` moves on below.
    const std::size_t tail = v;

    // Words the window repeats from the accepted text before its last word.
    const std::vector<WordEntry> earlierWords = words(previousPieces, previousTimestamps, trailingWordStart);
    while (v < e) {
        if (passable(v)) {
            ++v;
            continue;
        }
        if (!startsWordPiece(pieces, count(v))) {
            break;
        }
        const auto end = static_cast<std::size_t>(wordExtent(pieces, count(v)));
        const std::string core = wordCore(pieces.subspan(v, end - v));
        const std::int64_t f = frame(v);
        // A word is skipped when its core matches an earlier word near the same frame. With a
        // tolerance of 10, "cat" at 46 repeats an accepted "cat" at 44, while "cat" at 60 does not
        // and ends the skipping.
        const bool repeated =
            std::any_of(earlierWords.begin(), earlierWords.end(), [&](const WordEntry& word) {
                return word.core == core && std::abs(word.frame - f) <= frameTolerance;
            });
        if (f > trailFrame + jitterFrames || core.empty() || !repeated) {
            break;
        }
        v = end;
    }

    const std::string trailCore = wordCore(previousPieces.subspan(start));
    // This is the same word that `firstWord` points at below, since both searches begin at `v` and
    // use the same test.
    const std::string firstCore = wordCore(firstWordPieces(pieces.subspan(v)));
    // True when the window has a token clearly later than the accepted text; without one, the
    // accepted word is not replaced.
    const bool beyond = maxCurrent > limit;
    std::optional<std::size_t> firstWord;
    for (std::size_t j = v; j < e && !firstWord; ++j) {
        if (startsWordPiece(pieces, count(j))) {
            firstWord = j;
        }
    }

    // The window heard the whole word of which the accepted text has the beginning, or a different word.
    const bool takeBack = beyond && firstWord && frame(*firstWord) <= limit && !firstCore.empty() &&
                          !trailCore.empty() && firstCore != trailCore &&
                          (firstCore.starts_with(trailCore) || tail == 0 || frame(0) < trailFrame);
    const std::size_t kept = takeBack ? start : n;
    const std::int64_t lastKept = kept > 0 ? previousTimestamps[kept - 1] : -1;

    if (!takeBack) {
        // A suppressed copy near the last word's frame already accounts for the accepted word, so
        // an equal emitted word may be spoken a second time. With jitter 5 and tolerance 10,
        // accepted "very" at 50, suppressed at 48 and emitted at 58 leaves the emitted one in
        // place.
        const bool suppressedRepeat =
            suppressedPieces.size() == suppressedTimestamps.size() &&
            std::ranges::any_of(words(suppressedPieces, suppressedTimestamps, count(suppressedPieces.size())),
                                [&](const WordEntry& word) {
                                    return word.core == trailCore &&
                                           std::abs(word.frame - trailFrame) <= frameTolerance;
                                });
        if (!suppressedRepeat && firstWord && firstCore == trailCore &&
            std::abs(frame(*firstWord) - trailFrame) <= frameTolerance) {
            v = static_cast<std::size_t>(wordExtent(pieces, count(*firstWord)));
            // When the accepted text already closes with punctuation, the marks after the repeated
            // word go too, even if they differ; otherwise this step leaves them for the caller to
            // add.
            if (isPunctuationPiece(previousPieces.back())) {
                while (v < e && isPunctuationPiece(pieces[v]) && !startsWordPiece(pieces, count(v))) {
                    ++v;
                }
            }
        }
    }

    // Window tokens that repeat kept tokens, word by word.
    while (v < e) {
        if (passable(v)) {
            ++v;
            continue;
        }
        // A token later than the last kept frame plus the jitter is new speech, whatever its id.
        if (frame(v) > lastKept + jitterFrames || kept == 0) {
            break;
        }
        const std::size_t end = startsWordPiece(pieces, count(v))
                                    ? static_cast<std::size_t>(wordExtent(pieces, count(v)))
                                    : v + 1;
        // Every token of the word must have a kept token with the same id at a near frame. One
        // mismatch keeps the whole word, so a word is not cut in half here.
        bool repeated = true;
        for (std::size_t i = v; i < end && repeated; ++i) {
            repeated = false;
            for (std::size_t k = 0; k < kept && !repeated; ++k) {
                repeated = previousTokens[k] == currentTokens[i] &&
                           std::abs(previousTimestamps[k] - frame(i)) <= frameTolerance;
            }
        }
        if (!repeated) {
            break;
        }
        v = end;
    }
    // The first number is counted from the end of the accepted list, the second from the front of
    // the window.
    return {takeBack ? count(n - start) : 0, count(v)};
}

} // namespace sonqua::WindowSeam
