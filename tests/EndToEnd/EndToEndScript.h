#pragma once

// What is said in the end-to-end tests: the words the TamselVoice-e2e program's recognizer knows, what
// the microphone fixture and the system-audio fixture carry, and who of the others speaks when. The
// program builds its models from it and the tests their fixture files and expectations.

#include <string>
#include <vector>

#include "tests/Support/ScriptedConversation.h"

namespace tamsel::testing::endtoend {

inline const ScriptedConversation& conversation() {
    static const ScriptedConversation words({"ship", "the", "harbour", "plans", "today", "lighthouse",
                                             "budget", "looks", "fine", "keepers", "agree", "review",
                                             "tomorrow"});
    return words;
}

// The microphone: a dictation held over its first second hears the first utterance alone.
inline const std::vector<ScriptedUtterance> youSpeech{{0, {"ship", "the", "harbour", "plans", "today"}},
                                                      {2, {"review", "tomorrow"}}};
// The system audio: two of the others, one after the other.
inline const std::vector<ScriptedUtterance> othersSpeech{
    {1, {"the", "lighthouse", "budget", "looks", "fine"}}, {3, {"keepers", "agree"}}};
// A word only the others say, for searching.
inline constexpr const char* othersWord = "lighthouse";

// Long enough that a recording ends by Stop, never by the end of a file.
inline constexpr double fixtureSeconds = 90;

} // namespace tamsel::testing::endtoend
