#pragma once

#include <filesystem>
#include <vector>

namespace tamsel::testing {

// About two minutes of two people taking turns, spoken by espeak-ng in a low male and a high female
// voice at 16 kHz, with a silence between turns. Each turn is cut to where its voice is heard, so the
// turns' times are those of the speech itself.
struct EspeakConversation {
    struct Turn {
        int speaker;
        double startSeconds;
        double endSeconds;
    };

    std::vector<float> samples;
    std::vector<Turn> turns;

    // Empty when espeak-ng or sox cannot make the speech; `folder` holds the files made on the way.
    static EspeakConversation make(const std::filesystem::path& folder);
};

} // namespace tamsel::testing
