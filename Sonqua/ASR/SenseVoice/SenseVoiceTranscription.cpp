/*
 * Turns decoder output into a result: collapse() reduces per-frame ids to tokens, and parse()
 * later splits the detokenized text from its tags and picks the language.
 */
#include "Sonqua/ASR/SenseVoice/SenseVoiceTranscription.h"

#include <algorithm>
#include <array>

#include "Platform/Text/Trimming.h"
#include "Sonqua/ASR/SenseVoice/SenseVoiceConfig.h"
#include "Sonqua/Shared/SpecialTokens.h"

namespace sonqua {

namespace {

constexpr std::array<std::string_view, 6> senseVoiceLanguageTags{"zh", "en", "yue", "ja", "ko", "nospeech"};

} // namespace

SenseVoiceTranscription SenseVoiceTranscription::parse(std::string_view decoded) {
    SpecialTokens scanned = SpecialTokens::scan(decoded);
    SenseVoiceTranscription transcription;
    transcription.text = std::string(platform::trimmingSpacesAndTabs(scanned.text));
    const auto language = std::find_if(scanned.tags.begin(), scanned.tags.end(), [](const std::string& tag) {
        return std::find(senseVoiceLanguageTags.begin(), senseVoiceLanguageTags.end(), tag) !=
               senseVoiceLanguageTags.end();
    });
    // With tags "HAPPY" and "en" the language is "en"; with "HAPPY" alone it is "HAPPY", and with
    // no tags it stays unset.
    if (language != scanned.tags.end()) {
        transcription.language = *language;
    } else if (!scanned.tags.empty()) {
        transcription.language = scanned.tags.front();
    }
    // Moved last, because the language iterator points into these tags.
    transcription.tags = std::move(scanned.tags);
    return transcription;
}

std::vector<int> SenseVoiceTranscription::collapse(std::span<const int> frameIds) {
    std::vector<int> tokens;
    int previous = -1;
    for (const int id : frameIds) {
        if (id != SenseVoiceConfig::blankId && id != previous) {
            tokens.push_back(id);
        }
        // Blanks are remembered too: with b as the blank, 5 5 b 5 gives 5 5, not 5.
        previous = id;
    }
    return tokens;
}

} // namespace sonqua
