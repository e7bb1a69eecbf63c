#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Sonqua/Vocabulary/VocabularyRescorer.h"

namespace sonqua {

// The sliding-window recognizer's two transcripts: each window's text enters the volatile one, and
// a confirmed window first moves the volatile text before it into the confirmed one, so the newest
// window's text is always volatile.
class SlidingWindowTranscript {
public:
    const std::string& confirmed() const { return confirmed_; }
    const std::string& volatileText() const { return volatile_; }

    // Takes back the text of tokens a later window decoded again: the first of the candidates (the
    // removed tokens' text, then the last word as it was shown) that is all of, or the last
    // space-separated word of, the volatile text, else of the confirmed text, is cut off with the
    // space before it. Returns whether something was cut.
    bool removeTrailing(const std::vector<std::string>& candidates);
    // A window's text: confirmed, it replaces the volatile text after promoting that; otherwise it
    // is appended to it.
    void add(const std::string& windowText, bool confirmed);
    // Both texts, leaving out empty ones, joined by a space.
    std::string joined() const;
    void reset();

    // The two texts, leaving out empty ones, joined by a space.
    static std::string appendingVolatile(const std::string& first, const std::string& second);
    // The window's last word as shown: the replacement of the last raw word when an applied
    // replacement replaced it, else the last word of the rendered text.
    static std::optional<std::string> renderedLastWord(const std::string& rawText,
                                                       const std::string& renderedText,
                                                       const std::vector<RescoringResult>& replacements);

private:
    std::string confirmed_;
    std::string volatile_;
};

} // namespace sonqua
