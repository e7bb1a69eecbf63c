/*
 * Walks the characters once and tries the sources in a fixed order, handing each outcome to a run
 * object that holds back two kinds of pending text: literal characters and characters no source
 * has claimed. Both are written out before any other segment is added, which keeps the segments in
 * text order. Unclaimed characters are resolved only when their run ends, so that a segmenter can
 * see them together. Targets refer to segments by index, so segments are only ever appended.
 */
#include "Sonqua/G2P/Mandarin/MandarinTextSegmentation.h"

#include <algorithm>
#include <utility>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/Graphemes.h"
#include "Sonqua/G2P/Mandarin/MandarinBopomofoMap.h"

namespace sonqua {

namespace {

// The segments and targets of one text being cut.
class SegmentationRun {
public:
    // `jiebaHmm` may be null; each character of a run is then read by itself.
    SegmentationRun(const MandarinPinyinDict& dict, const MandarinJiebaHmm* jiebaHmm)
        : dict_(dict), jiebaHmm_(jiebaHmm) {}

    // Pending text is flushed in this order because a waiting literal is older than a waiting run.
    // The second call matters when no run is waiting, as the first then returns without touching
    // the literal.
    void appendPunctuation(const std::string& character) {
        flushHanziRun();
        flushLiteral();
        result_.segments.emplace_back(mandarin_segment::Punctuation{character});
    }
    // Ending the run first keeps the order; consecutive literal characters then gather in one
    // segment.
    void appendLiteral(const std::string& character) {
        flushHanziRun();
        literal_ += character;
    }
    // Leaves a waiting literal alone, since flushing the run later writes that literal first.
    void appendToHanziRun(const std::string& character, int position) {
        if (run_.empty()) {
            runStart_ = position;
        }
        run_.push_back(character);
    }
    void appendPhrase(const std::vector<std::string>& readings, int charCount) {
        flushHanziRun();
        flushLiteral();
        result_.segments.emplace_back(mandarin_segment::Pinyin{readings, charCount});
    }
    // Pinyin tokens become syllable segments that still take part in erhua and sandhi; runs of
    // bopomofo tokens are joined into one literal that reaches the output as written.
    void appendLexiconHit(const std::vector<MandarinCustomLexicon::Token>& tokens) {
        flushHanziRun();
        flushLiteral();
        std::vector<MandarinPinyinNormalizer::Syllable> syllables;
        std::string bopomofo;
        // At most one of the two buffers holds anything, as each kind of token flushes the other.
        // Two syllables, two bopomofo tokens and a syllable give three segments: Syllables of two,
        // one joined Literal, Syllables of one.
        for (const MandarinCustomLexicon::Token& token : tokens) {
            if (const auto* written = std::get_if<MandarinCustomLexicon::Bopomofo>(&token)) {
                flushSyllables(syllables);
                bopomofo += written->text;
            } else {
                flushBopomofo(bopomofo);
                syllables.push_back(std::get<MandarinPinyinNormalizer::Syllable>(token));
            }
        }
        flushSyllables(syllables);
        flushBopomofo(bopomofo);
    }
    // Writes what is still pending and moves the result out, so the run object is finished after
    // this call.
    MandarinSegmentResult finish() {
        flushHanziRun();
        flushLiteral();
        return std::move(result_);
    }

private:
    void flushLiteral() {
        if (!literal_.empty()) {
            result_.segments.emplace_back(mandarin_segment::Literal{literal_});
            literal_.clear();
        }
    }
    void flushSyllables(std::vector<MandarinPinyinNormalizer::Syllable>& syllables) {
        if (!syllables.empty()) {
            result_.segments.emplace_back(mandarin_segment::Syllables{std::move(syllables)});
            // A moved-from vector has no guaranteed content; clearing it makes it a valid empty
            // buffer for the next syllables.
            syllables.clear();
        }
    }
    void flushBopomofo(std::string& bopomofo) {
        if (!bopomofo.empty()) {
            result_.segments.emplace_back(mandarin_segment::Literal{std::move(bopomofo)});
            bopomofo.clear();
        }
    }
    // The literal text before the run goes first.
    void flushHanziRun() {
        if (run_.empty()) {
            return;
        }
        flushLiteral();
        std::vector<std::vector<std::string>> words;
        if (jiebaHmm_ != nullptr) {
            std::string joined;
            for (const std::string& character : run_) {
                joined += character;
            }
            // The segmenter gets the run as one string, and its words are split back into
            // graphemes so that word lengths count the same units as the input positions.
            for (const std::string& word : jiebaHmm_->segment(joined)) {
                words.push_back(platform::graphemes(word));
            }
        } else {
            for (const std::string& character : run_) {
                words.push_back({character});
            }
        }
        // Positions rest on the words spelling the run in order: for a run starting at 5, words of
        // two and one characters start at 5 and 7.
        int offset = 0;
        for (const std::vector<std::string>& word : words) {
            appendWord(word, runStart_ + offset);
            offset += static_cast<int>(word.size());
        }
        run_.clear();
    }
    // Reads a word as one phrase if the dictionary has it, which yields no target, and otherwise
    // character by character.
    void appendWord(const std::vector<std::string>& word, int position) {
        if (word.size() > 1) {
            std::string key;
            for (const std::string& character : word) {
                key += character;
            }
            if (const auto phrase = dict_.phrases().find(key); phrase != dict_.phrases().end()) {
                result_.segments.emplace_back(
                    mandarin_segment::Pinyin{phrase->second, static_cast<int>(word.size())});
                return;
            }
        }
        for (std::size_t j = 0; j < word.size(); ++j) {
            const std::string& character = word[j];
            const auto readings = dict_.singles().find(platform::decodeUtf8(character).value);
            // A character without a reading is written directly as its own literal. That is in
            // order because the pending literal was flushed before the run's words.
            if (readings == dict_.singles().end() || readings->second.empty()) {
                result_.segments.emplace_back(mandarin_segment::Literal{character});
                continue;
            }
            // Must come before the segment is appended: the current size is the index that segment
            // will get. With three segments written, the target refers to index 3.
            if (readings->second.size() > 1) {
                result_.targets.push_back({result_.segments.size(), position + static_cast<int>(j)});
            }
            result_.segments.emplace_back(mandarin_segment::Pinyin{{readings->second.front()}, 1});
        }
    }

    const MandarinPinyinDict& dict_;
    const MandarinJiebaHmm* jiebaHmm_;
    MandarinSegmentResult result_;
    // Literal text not yet written; if `run_` also holds characters, this text precedes them.
    std::string literal_;
    std::vector<std::string> run_;
    // Input position of the first character in `run_`; meaningful only while `run_` is not empty.
    int runStart_ = 0;
};

} // namespace

MandarinTextSegmentation::MandarinTextSegmentation(const MandarinPinyinDict& dict,
                                                   const MandarinJiebaHmm* jiebaHmm,
                                                   const MandarinCustomLexicon& customLexicon)
    : dict_(dict), jiebaHmm_(jiebaHmm), customLexicon_(customLexicon) {}

MandarinSegmentResult MandarinTextSegmentation::segment(const std::vector<std::string>& chars) const {
    // The floor of 2 also keeps a zero or negative maximum from turning into a huge unsigned
    // length.
    const std::size_t longestPhrase = static_cast<std::size_t>(std::max(dict_.maxPhraseCharCount(), 2));
    const auto& punctuation = MandarinBopomofoMap::allowedPunctuation();
    SegmentationRun run(dict_, jiebaHmm_);
    std::string key;
    std::size_t i = 0;
    while (i < chars.size()) {
        const std::string& character = chars[i];
        const int position = static_cast<int>(i);
        // ASCII and punctuation never start a lexicon word or a phrase, though one may run over them.
        if (punctuation.contains(character)) {
            // Tested before ASCII, so an ASCII mark in the allowed set becomes punctuation and not
            // literal text.
            run.appendPunctuation(character);
            ++i;
            continue;
        }
        if (platform::decodeUtf8(character).value < 0x80) {
            run.appendLiteral(character);
            ++i;
            continue;
        }
        if (const auto hit = customLexicon_.longestMatch(chars, i)) {
            run.appendLexiconHit(*hit->tokens);
            // The whole match is skipped, so its characters are not looked up again; progress
            // relies on a length of at least 1.
            i += static_cast<std::size_t>(hit->length);
            continue;
        }
        std::size_t matched = 0;
        const std::size_t remaining = chars.size() - i;
        // Goes from long to short, so the first hit is the longest. With three characters left and
        // a maximum of five it tries 3, then 2; with one left it tries nothing.
        for (std::size_t length = std::min(remaining, longestPhrase); length >= 2; --length) {
            key.clear();
            for (std::size_t k = i; k < i + length; ++k) {
                key += chars[k];
            }
            if (const auto phrase = dict_.phrases().find(key); phrase != dict_.phrases().end()) {
                run.appendPhrase(phrase->second, static_cast<int>(length));
                matched = length;
                break;
            }
        }
        if (matched > 0) {
            i += matched;
            continue;
        }
        // Nothing starts here, so the character waits in the run; the next position still gets its
        // own lexicon and phrase lookups.
        run.appendToHanziRun(character, position);
        ++i;
    }
    return run.finish();
}

} // namespace sonqua
