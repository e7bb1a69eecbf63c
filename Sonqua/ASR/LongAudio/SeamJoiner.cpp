#include "Sonqua/ASR/LongAudio/SeamJoiner.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <span>
#include <string_view>
#include <utility>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterClass.h"
#include "Sonqua/ASR/Decoding/SequenceMatcher.h"
#include "Sonqua/ASR/LongAudio/FrameMath.h"
#include "Sonqua/Shared/ASRConstants.h"

namespace sonqua {

namespace {

// How many frames early a word's first piece may be timed.
constexpr std::int64_t earlyFrames = 4;

constexpr std::string_view joinerWordMark = ASRConstants::sentencePieceWordBoundary;

// The piece without the mark that makes it start a word; nothing for a piece that continues one.
std::optional<std::string_view> wordStartRest(std::string_view piece) {
    if (piece.starts_with(joinerWordMark)) {
        return piece.substr(joinerWordMark.size());
    }
    if (piece.starts_with(' ')) {
        return piece.substr(1);
    }
    return std::nullopt;
}

std::string utf8Of(char32_t scalar) {
    std::string text;
    platform::appendUtf8(text, scalar);
    return text;
}

bool allPunctuation(std::string_view text) {
    const auto scalars = platform::codePoints(text);
    return !scalars.empty() && std::all_of(scalars.begin(), scalars.end(), [](char32_t scalar) {
        return platform::isPunctuation(scalar);
    });
}

std::string_view trimmedPunctuation(std::string_view text) {
    auto scalars = platform::codePoints(text);
    std::size_t first = 0;
    while (first < scalars.size() && platform::isPunctuation(scalars[first])) {
        ++first;
    }
    std::size_t last = scalars.size();
    while (last > first && platform::isPunctuation(scalars[last - 1])) {
        --last;
    }
    // Back to bytes: count the bytes of the scalars dropped at each end.
    std::size_t headBytes = 0;
    for (std::size_t i = 0; i < first; ++i) {
        headBytes += utf8Of(scalars[i]).size();
    }
    std::size_t tailBytes = 0;
    for (std::size_t i = last; i < scalars.size(); ++i) {
        tailBytes += utf8Of(scalars[i]).size();
    }
    return headBytes + tailBytes >= text.size() ? std::string_view{}
                                                : text.substr(headBytes, text.size() - headBytes - tailBytes);
}

bool endsSentence(std::string_view text) {
    const auto scalars = platform::codePoints(text);
    if (scalars.empty()) {
        return false;
    }
    const char32_t last = scalars.back();
    return last == U'.' || last == U'?' || last == U'!' || last == U'\u2026';
}

// "I" and its contractions are written with a capital anywhere in a sentence.
bool isPronounI(const std::string& core) {
    return core == "i" || core.starts_with("i'") || core.starts_with("i\u2019");
}

bool frameInside(std::int64_t frame, std::int64_t from, std::int64_t to) {
    const std::int64_t sample = frame * frameSamples;
    return sample >= from && sample < to;
}

} // namespace

SeamJoiner::SeamJoiner(Vocabulary vocabulary) : vocabulary_(std::move(vocabulary)) {
    for (const auto& [id, piece] : vocabulary_) {
        // The smallest id of a piece written twice, so the choice never depends on the map's order.
        const auto [entry, added] = ids_.emplace(piece, id);
        if (!added && id < entry->second) {
            entry->second = id;
        }
    }
}

std::optional<int> SeamJoiner::withFirstLetter(int token, bool upper) const {
    const auto entry = vocabulary_.find(token);
    if (entry == vocabulary_.end()) {
        return std::nullopt;
    }
    const std::string_view piece = entry->second;
    const std::optional<std::string_view> rest = wordStartRest(piece);
    const std::string_view mark = rest ? piece.substr(0, piece.size() - rest->size()) : std::string_view{};
    const std::string_view text = rest ? *rest : piece;
    const auto scalars = platform::codePoints(text);
    if (scalars.empty()) {
        return std::nullopt;
    }
    const std::string first = utf8Of(scalars.front());
    const std::string changed = upper ? platform::uppercased(first) : platform::lowercased(first);
    const auto found = ids_.find(std::string(mark) + changed + std::string(text.substr(first.size())));
    if (found == ids_.end() || found->second == token) {
        return std::nullopt;
    }
    return found->second;
}

std::vector<SeamJoiner::Word> SeamJoiner::words(const std::vector<DecodedToken>& tokens) const {
    std::vector<Word> words;
    std::vector<std::string> letters;
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const auto entry = vocabulary_.find(tokens[i].token);
        const std::string_view piece = entry == vocabulary_.end() ? std::string_view{} : entry->second;
        const std::optional<std::string_view> rest = wordStartRest(piece);
        if (words.empty() || rest) {
            words.push_back({i, i, i, tokens[i].timestamp, {}, false, false, false});
            letters.emplace_back();
            texts.emplace_back();
        }
        Word& word = words.back();
        const std::string_view text = rest ? *rest : piece;
        texts.back().append(text);
        word.end = i + 1;
        // Punctuation inside a word ("don't") is part of it: only what follows its last letters is not.
        if (rest || !allPunctuation(text)) {
            word.punctuation = i + 1;
            letters.back() = texts.back();
        }
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view core = trimmedPunctuation(letters[i]);
        const auto scalars = platform::codePoints(core);
        words[i].core = platform::lowercased(core);
        words[i].capitalised = !scalars.empty() && platform::isUppercase(scalars.front());
        words[i].startsLowerCase = !scalars.empty() && platform::isLowercase(scalars.front());
        words[i].endsSentence = endsSentence(texts[i]);
    }
    return words;
}

std::vector<DecodedToken> SeamJoiner::join(const std::vector<std::vector<DecodedToken>>& windows,
                                           const std::vector<PlannedWindow>& plan) const {
    const std::size_t count = std::min(windows.size(), plan.size());
    std::vector<std::vector<Word>> heard(count);
    // The words each window gives: [from, to) of its words.
    std::vector<std::size_t> from(count, 0);
    std::vector<std::size_t> to(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        heard[i] = words(windows[i]);
        const auto& list = heard[i];
        const std::int64_t ownStart = i == 0 ? std::numeric_limits<std::int64_t>::min() / 2 : plan[i].ownStart;
        const std::int64_t ownEnd = i + 1 == count ? std::numeric_limits<std::int64_t>::max() / 2 : plan[i].ownEnd;
        while (from[i] < list.size() && list[from[i]].start * frameSamples < ownStart) {
            ++from[i];
        }
        to[i] = from[i];
        while (to[i] < list.size() && list[to[i]].start * frameSamples < ownEnd) {
            ++to[i];
        }
    }

    // Seams in speech: the words both windows heard near the seam, matched one to one in order, and the
    // lists joined at the matched pair nearest the seam.
    const auto same = [](const Word& a, const Word& b) {
        return !a.core.empty() && a.core == b.core && std::llabs(a.start - b.start) <= sameWordFrames;
    };
    for (std::size_t i = 1; i < count; ++i) {
        const auto& left = heard[i - 1];
        const auto& right = heard[i];
        if (plan[i].startsInPause) {
            // A piece's time can be a few frames early: a word this window places just before the seam, which
            // the window before did not write, is this window's.
            const std::optional<std::size_t> lastLeft =
                to[i - 1] > from[i - 1] ? std::optional(to[i - 1] - 1) : std::nullopt;
            while (from[i] > 0 &&
                   (right[from[i] - 1].start + earlyFrames) * frameSamples >= plan[i].ownStart &&
                   !(lastLeft && same(left[*lastLeft], right[from[i] - 1]))) {
                --from[i];
            }
            continue;
        }
        std::vector<std::size_t> leftNear;
        for (std::size_t k = from[i - 1]; k < left.size(); ++k) {
            if (frameInside(left[k].start, plan[i].readStart, plan[i - 1].readEnd)) {
                leftNear.push_back(k);
            }
        }
        std::vector<std::size_t> rightNear;
        for (std::size_t k = 0; k < right.size(); ++k) {
            if (frameInside(right[k].start, plan[i].readStart, plan[i - 1].readEnd)) {
                rightNear.push_back(k);
            }
        }
        // Two words match when they are the same word at nearly the same time and neither window heard that
        // word nearer the other's: a word said twice is matched with its own saying, never with the other.
        const auto nearest = [&](const Word& word, const std::vector<std::size_t>& near,
                                 const std::vector<Word>& list) {
            std::optional<std::size_t> best;
            for (const std::size_t k : near) {
                if (list[k].core == word.core &&
                    (!best || std::llabs(list[k].start - word.start) < std::llabs(list[*best].start - word.start))) {
                    best = k;
                }
            }
            return best;
        };
        const auto matches = SequenceMatcher::findLongestCommonSubsequence(
            std::span<const std::size_t>(leftNear), std::span<const std::size_t>(rightNear),
            [&](std::size_t a, std::size_t b) {
                return same(left[a], right[b]) && nearest(left[a], rightNear, right) == b &&
                       nearest(right[b], leftNear, left) == a;
            });
        std::optional<std::pair<std::size_t, std::size_t>> anchor;
        std::int64_t anchorDistance = 0;
        for (const SequenceMatch& match : matches) {
            const Word& a = left[leftNear[static_cast<std::size_t>(match.leftStartIndex)]];
            const Word& b = right[rightNear[static_cast<std::size_t>(match.rightStartIndex)]];
            const std::int64_t distance = std::llabs((a.start + b.start) * frameSamples / 2 - plan[i].ownStart);
            if (!anchor || distance < anchorDistance) {
                anchor = std::pair(leftNear[static_cast<std::size_t>(match.leftStartIndex)],
                                   rightNear[static_cast<std::size_t>(match.rightStartIndex)]);
                anchorDistance = distance;
            }
        }
        if (anchor) {
            to[i - 1] = std::max(anchor->first, from[i - 1]);
            from[i] = anchor->second;
            to[i] = std::max(to[i], from[i]);
        } else if (from[i] < right.size()) {
            // Nothing both heard: a window's decoder may say nothing of the first or last moments of its audio,
            // so the window before writes what it heard up to this window's first word.
            while (to[i - 1] < left.size() && left[to[i - 1]].start < right[from[i]].start) {
                ++to[i - 1];
            }
        }
    }

    std::vector<DecodedToken> result;
    // The last word written so far: its window and index.
    std::optional<std::pair<std::size_t, std::size_t>> previous;
    // How many tokens it was written with: a word after a seam may be written with another window's pieces.
    std::size_t previousTokens = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto& list = heard[i];
        const std::vector<DecodedToken>& tokens = windows[i];
        for (std::size_t k = from[i]; k < to[i]; ++k) {
            const Word& word = list[k];
            const bool seam = k == from[i] && previous.has_value();
            if (!seam) {
                result.insert(result.end(), tokens.begin() + static_cast<std::ptrdiff_t>(word.begin),
                              tokens.begin() + static_cast<std::ptrdiff_t>(word.end));
                previous = std::pair(i, k);
                previousTokens = word.end - word.begin;
                continue;
            }
            const Word& before = heard[previous->first][previous->second];
            const std::optional<std::size_t> lead = k > 0 ? std::optional(k - 1) : std::nullopt;
            bool endsSentence = before.endsSentence;
            // This window heard the last word before the pause too, and so the word after it not as the start
            // of its audio.
            bool heardInSentence = false;
            if (plan[i].startsInPause && lead) {
                const Word& heardBefore = list[*lead];
                const std::size_t letters = before.punctuation - before.begin;
                const std::size_t writtenLetters = previousTokens - (before.end - before.punctuation);
                const bool sameStart = std::llabs(before.start - heardBefore.start) <= sameWordFrames;
                // Where the word went on after the seam (a word drawn out over a pause), the rest of it comes
                // from here.
                std::optional<std::size_t> restFrom;
                if (sameStart && !before.core.empty() && heardBefore.core == before.core) {
                    restFrom = heardBefore.punctuation;
                } else if (sameStart && !before.core.empty() && heardBefore.core.starts_with(before.core) &&
                           heardBefore.punctuation - heardBefore.begin > letters) {
                    restFrom = heardBefore.begin + letters;
                }
                if (restFrom) {
                    heardInSentence = true;
                    // The window before ended its audio in the pause and this one heard what follows it: its
                    // punctuation there stands where it wrote some, or where it goes on in lower case; a word
                    // it begins with a capital begins a sentence, which the window before has ended.
                    const bool ownPunctuation = heardBefore.punctuation < heardBefore.end || !word.capitalised ||
                                                *restFrom < heardBefore.punctuation;
                    if (ownPunctuation) {
                        const auto punctuation = static_cast<std::ptrdiff_t>(previousTokens - writtenLetters);
                        result.erase(result.end() - punctuation, result.end());
                        result.insert(result.end(), tokens.begin() + static_cast<std::ptrdiff_t>(*restFrom),
                                      tokens.begin() + static_cast<std::ptrdiff_t>(heardBefore.end));
                        endsSentence = heardBefore.endsSentence;
                    }
                } else {
                    // Not the word the window before wrote last: what this window heard of it from the seam
                    // on is its own audio and is written.
                    std::size_t own = heardBefore.begin;
                    while (own < heardBefore.end && tokens[own].timestamp * frameSamples < plan[i].ownStart) {
                        ++own;
                    }
                    if (own < heardBefore.end) {
                        result.insert(result.end(), tokens.begin() + static_cast<std::ptrdiff_t>(own),
                                      tokens.begin() + static_cast<std::ptrdiff_t>(heardBefore.end));
                        endsSentence = heardBefore.endsSentence;
                    }
                }
            }
            std::vector<DecodedToken> first(tokens.begin() + static_cast<std::ptrdiff_t>(word.begin),
                                            tokens.begin() + static_cast<std::ptrdiff_t>(word.end));
            std::optional<bool> upper;
            bool capitalised = word.capitalised;
            if (!plan[i].startsInPause) {
                // The window before heard this word too where the seam lies in speech: its case, which its
                // own sentence decided, and its pieces where they are another case's.
                const auto& earlierWords = heard[previous->first];
                const std::vector<DecodedToken>& earlierTokens = windows[previous->first];
                for (std::size_t e = previous->second + 1; e < earlierWords.size(); ++e) {
                    const Word& earlier = earlierWords[e];
                    if (same(earlier, word)) {
                        if (earlier.capitalised != word.capitalised) {
                            first.assign(earlierTokens.begin() + static_cast<std::ptrdiff_t>(earlier.begin),
                                         earlierTokens.begin() + static_cast<std::ptrdiff_t>(earlier.punctuation));
                            first.insert(first.end(), tokens.begin() + static_cast<std::ptrdiff_t>(word.punctuation),
                                         tokens.begin() + static_cast<std::ptrdiff_t>(word.end));
                            capitalised = earlier.capitalised;
                        }
                        upper = earlier.capitalised;
                        break;
                    }
                }
            }
            if (!upper && !heardInSentence) {
                // The window's decoder takes the first word of its audio for a sentence's start: where the
                // sentence goes on, that capital goes ("I" keeps its own).
                if (word.capitalised && !endsSentence && !isPronounI(word.core)) {
                    upper = false;
                }
            }
            if (!upper && word.startsLowerCase && endsSentence) {
                // Where the sentence has ended the next word has a capital.
                upper = true;
            }
            if (upper && *upper != capitalised && !first.empty()) {
                if (const std::optional<int> changed = withFirstLetter(first.front().token, *upper)) {
                    first.front().token = *changed;
                }
            }
            result.insert(result.end(), first.begin(), first.end());
            previous = std::pair(i, k);
            previousTokens = first.size();
        }
    }
    return result;
}

} // namespace sonqua
