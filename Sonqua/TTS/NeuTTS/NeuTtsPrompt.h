#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sonqua {

class NeuTtsBpeTokenizer;

// The token sequence the NeuTTS-2E language model continues: the speaker's reference transcript and
// the new text between the text markers, the start-of-speech marker, then the reference recording as
// speech tokens; and the way back from generated tokens to codec codes.
class NeuTtsPrompt {
public:
    // One speaker's reference recording: its codec codes (50 a second) and its transcript. Stored as
    // "samples/<speaker>.json", a JSON object with "codes" and "text".
    struct SpeakerReference {
        std::vector<std::int32_t> codes;
        std::string text;

        friend bool operator==(const SpeakerReference&, const SpeakerReference&) = default;
    };

    // Throws platform::FileError for an unreadable file, and NeuTtsPromptError invalidSpeakerReference
    // naming the file for one that is not JSON, lacks or mistypes a key, or holds a code outside
    // 0...65535 (which would name no speech token).
    static SpeakerReference readSpeakerReference(const std::filesystem::path& file);

    // At most 768 ids. Throws NeuTtsPromptError unknownEmotion (names are lower case), the first
    // missing special token, or promptTooLong.
    static std::vector<std::int32_t> buildIds(const NeuTtsBpeTokenizer& tokenizer, std::string_view text,
                                              const SpeakerReference& reference, std::string_view emotion);
    // The codes of the generated ids that fall in the speech range, in order. Throws NeuTtsPromptError
    // missingSpecialToken "<|speech_0|>".
    static std::vector<std::int32_t> extractCodes(const NeuTtsBpeTokenizer& tokenizer,
                                                  const std::vector<std::int32_t>& ids);

    // Curly quotes made straight, then NFKC.
    static std::string cleaned(std::string_view text);
};

} // namespace sonqua
