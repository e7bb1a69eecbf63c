#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "Sonqua/TTS/LuxTTS/LuxTtsG2p.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua::testing {

// `text` as one raw DEFLATE stream, the form of the converter's lexicon file.
std::string rawDeflated(std::string_view text);

// A converter's two data files written in a folder of their own.
class LuxTtsG2pFiles {
public:
    // `lexicon` is the inflated text (deflated here); `aux` the JSON text as it is.
    LuxTtsG2pFiles(std::string_view lexicon, std::string_view aux);

    const std::filesystem::path& lexiconFile() const { return lexiconFile_; }
    const std::filesystem::path& auxFile() const { return auxFile_; }
    LuxTtsG2p load() const { return LuxTtsG2p(lexiconFile_, auxFile_); }
    LuxTtsLexicon loadLexicon() const { return LuxTtsLexicon(lexiconFile_, auxFile_); }

private:
    tamsel::testing::TemporaryDirectory folder_;
    std::filesystem::path lexiconFile_;
    std::filesystem::path auxFile_;
};

// An aux file with no phrases, homographs, word sets or letters.
inline constexpr std::string_view emptyAux =
    R"({"phrases": {}, "homographs": {}, "flag_sets": {}, "letters": {}})";

} // namespace sonqua::testing
