/*
 * Compares the model repository catalogue, string by string, with a second copy written out by
 * hand. Each row of the table holds what one Repo value must report, and the main test walks table
 * and Repo::allCases() by the same index, so both must keep one order. Further tests cover the
 * lookup from text, which accepts exact ids and nothing close to them, and the use of Repo as a
 * hash key. The encoder precisions at the end get the same treatment on a smaller scale.
 */
#include "Sonqua/Shared/Repo.h"

#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/Catalogue/ParakeetEncoderPrecision.h"

namespace {

using sonqua::ParakeetEncoderPrecision;
using sonqua::Repo;

// The other rows expect "main", a branch whose content can move; a full commit hash fixes the
// content. Changing the pin means changing it here too.
constexpr std::string_view pinnedDiarizerCommit = "df2625ac79a7ac6b65ad868fee6d80f320da4232";

// One expected row. The views refer to string literals, which live as long as the program, so
// copying a row is cheap and leaves nothing dangling.
struct Entry {
    // Copied while static initialisation runs, so the Repo constants must be initialised by then.
    Repo repo;
    // Unique in the table, and the text that fromRawValue accepts. It equals remotePath for rows
    // without a subPath and is longer for the rest.
    std::string_view id;
    // No single rule gives this from the id. Many rows drop "-coreml", yet parakeetCtc110m and the
    // murrel pair keep it, parakeetJa also loses "0.6b", and the ls-eend rows lose "optimized".
    // Rows that share a remotePath still have different folders, so their files can lie side by
    // side.
    std::string_view folder;
    // Several rows may share one path: kokoro and its three ANE variants all name the same
    // repository and differ in subPath.
    std::string_view remotePath;
    // Unset when the row stands for the whole repository. It is not always the tail of the id:
    // nemotronStreaming560 ends in "560ms" but has the subPath "nemotron_coreml_560ms", so cutting
    // it out of the id would give the wrong directory.
    std::optional<std::string_view> subPath;
    std::string_view revision;
};

// The whole catalogue in declaration order, folder names worked out.
const std::vector<Entry> catalogue{
    {Repo::quessaForms, "Ravensk/quessa-forms-coreml", "quessa-forms", "Ravensk/quessa-forms-coreml",
     std::nullopt, "main"},
    {Repo::vad, "Ravensk/silero-vad-coreml", "silero-vad", "Ravensk/silero-vad-coreml", std::nullopt, "main"},
    {Repo::parakeetV3, "Ravensk/parakeet-tdt-0.6b-v3-coreml", "parakeet-tdt-0.6b-v3",
     "Ravensk/parakeet-tdt-0.6b-v3-coreml", std::nullopt, "main"},
    {Repo::parakeetRedux, "Ravensk/parakeet-redux-coreml", "parakeet-redux", "Ravensk/parakeet-redux-coreml",
     std::nullopt, "main"},
    {Repo::parakeetUltra, "Ravensk/parakeet-ultra-coreml", "parakeet-ultra", "Ravensk/parakeet-ultra-coreml",
     std::nullopt, "main"},
    {Repo::parakeetV2, "Ravensk/parakeet-tdt-0.6b-v2-coreml", "parakeet-tdt-0.6b-v2",
     "Ravensk/parakeet-tdt-0.6b-v2-coreml", std::nullopt, "main"},
    {Repo::parakeetCtc110m, "Ravensk/parakeet-ctc-110m-coreml", "parakeet-ctc-110m-coreml",
     "Ravensk/parakeet-ctc-110m-coreml", std::nullopt, "main"},
    {Repo::parakeetCtc06b, "Ravensk/parakeet-ctc-0.6b-coreml", "parakeet-ctc-0.6b-coreml",
     "Ravensk/parakeet-ctc-0.6b-coreml", std::nullopt, "main"},
    {Repo::senseVoiceSmall, "Ravensk/sensevoice-small-coreml", "sensevoice-small",
     "Ravensk/sensevoice-small-coreml", std::nullopt, "main"},
    {Repo::campPlus, "Ravensk/campplus-coreml", "campplus", "Ravensk/campplus-coreml", std::nullopt, "main"},
    {Repo::fsmnVad, "Ravensk/fsmn-vad-coreml", "fsmn-vad", "Ravensk/fsmn-vad-coreml", std::nullopt, "main"},
    {Repo::paraformerLargeZh, "Ravensk/paraformer-large-zh-coreml", "paraformer-large-zh",
     "Ravensk/paraformer-large-zh-coreml", std::nullopt, "main"},
    {Repo::parakeetJa, "Ravensk/parakeet-0.6b-ja-coreml", "parakeet-ja", "Ravensk/parakeet-0.6b-ja-coreml",
     std::nullopt, "main"},
    {Repo::parakeetEou160, "Ravensk/parakeet-realtime-eou-120m-coreml/160ms", "parakeet-eou-streaming/160ms",
     "Ravensk/parakeet-realtime-eou-120m-coreml", "160ms", "main"},
    {Repo::parakeetEou320, "Ravensk/parakeet-realtime-eou-120m-coreml/320ms", "parakeet-eou-streaming/320ms",
     "Ravensk/parakeet-realtime-eou-120m-coreml", "320ms", "main"},
    {Repo::parakeetEou1280, "Ravensk/parakeet-realtime-eou-120m-coreml/1280ms",
     "parakeet-eou-streaming/1280ms", "Ravensk/parakeet-realtime-eou-120m-coreml", "1280ms", "main"},
    {Repo::nemotronStreaming2240, "Ravensk/nemotron-speech-streaming-en-0.6b-coreml/2240ms",
     "nemotron-streaming/2240ms", "Ravensk/nemotron-speech-streaming-en-0.6b-coreml",
     "nemotron_coreml_2240ms", "main"},
    {Repo::nemotronStreaming1120, "Ravensk/nemotron-speech-streaming-en-0.6b-coreml/1120ms",
     "nemotron-streaming/1120ms", "Ravensk/nemotron-speech-streaming-en-0.6b-coreml",
     "nemotron_coreml_1120ms", "main"},
    {Repo::nemotronStreaming560, "Ravensk/nemotron-speech-streaming-en-0.6b-coreml/560ms",
     "nemotron-streaming/560ms", "Ravensk/nemotron-speech-streaming-en-0.6b-coreml", "nemotron_coreml_560ms",
     "main"},
    {Repo::parakeetUnified, "Ravensk/parakeet-unified-en-0.6b-coreml", "parakeet-unified-en-0.6b",
     "Ravensk/parakeet-unified-en-0.6b-coreml", std::nullopt, "main"},
    {Repo::nemotronMultilingual, "Ravensk/Nemotron-3.5-ASR-Streaming-Multilingual-0.6b-CoreML",
     "nemotron-multilingual", "Ravensk/Nemotron-3.5-ASR-Streaming-Multilingual-0.6b-CoreML", std::nullopt,
     "main"},
    {Repo::diarizer, "Ravensk/speaker-diarization-coreml", "speaker-diarization",
     "Ravensk/speaker-diarization-coreml", std::nullopt, pinnedDiarizerCommit},
    {Repo::kokoro, "Ravensk/kokoro-82m-coreml", "kokoro", "Ravensk/kokoro-82m-coreml", std::nullopt, "main"},
    {Repo::kokoroAne, "Ravensk/kokoro-82m-coreml/ANE", "kokoro-82m-coreml/ANE", "Ravensk/kokoro-82m-coreml",
     "ANE", "main"},
    {Repo::kokoroAneZh, "Ravensk/kokoro-82m-coreml/ANE-zh", "kokoro-82m-coreml/ANE-zh",
     "Ravensk/kokoro-82m-coreml", "ANE-zh", "main"},
    {Repo::kokoroAneJa, "Ravensk/kokoro-82m-coreml/ANE-ja", "kokoro-82m-coreml/ANE-ja",
     "Ravensk/kokoro-82m-coreml", "ANE-ja", "main"},
    {Repo::sortformer, "Ravensk/diar-streaming-sortformer-coreml", "sortformer",
     "Ravensk/diar-streaming-sortformer-coreml", std::nullopt, "main"},
    {Repo::nemotron3Diarization, "Ravensk/nemotron-3-diarization-coreml", "nemotron-3-diarization",
     "Ravensk/nemotron-3-diarization-coreml", std::nullopt, "main"},
    {Repo::lseendAmi, "Ravensk/ls-eend-coreml/optimized/ami", "ls-eend/ami", "Ravensk/ls-eend-coreml",
     "optimized/ami", "main"},
    {Repo::lseendCallHome, "Ravensk/ls-eend-coreml/optimized/ch", "ls-eend/ch", "Ravensk/ls-eend-coreml",
     "optimized/ch", "main"},
    {Repo::lseendDihard2, "Ravensk/ls-eend-coreml/optimized/dih2", "ls-eend/dih2", "Ravensk/ls-eend-coreml",
     "optimized/dih2", "main"},
    {Repo::lseendDihard3, "Ravensk/ls-eend-coreml/optimized/dih3", "ls-eend/dih3", "Ravensk/ls-eend-coreml",
     "optimized/dih3", "main"},
    {Repo::pocketTts, "Ravensk/pocket-tts-coreml", "pocket-tts", "Ravensk/pocket-tts-coreml", std::nullopt,
     "main"},
    {Repo::multilingualG2p, "Ravensk/charsiu-g2p-byt5-coreml", "charsiu-g2p-byt5",
     "Ravensk/charsiu-g2p-byt5-coreml", std::nullopt, "main"},
    {Repo::parakeetTdtCtc110m, "Ravensk/parakeet-tdt-ctc-110m-coreml", "parakeet-tdt-ctc-110m",
     "Ravensk/parakeet-tdt-ctc-110m-coreml", std::nullopt, "main"},
    {Repo::cohereTranscribeCoreml, "Ravensk/cohere-transcribe-03-2026-coreml/q8", "cohere-transcribe/q8",
     "Ravensk/cohere-transcribe-03-2026-coreml", "q8", "main"},
    {Repo::canary1bV2, "Ravensk/canary-1b-v2-coreml", "canary-1b-v2", "Ravensk/canary-1b-v2-coreml",
     std::nullopt, "main"},
    {Repo::styletts2, "Ravensk/StyleTTS-2-coreml/iteration_3/compiled", "styletts2",
     "Ravensk/StyleTTS-2-coreml", "iteration_3/compiled", "main"},
    {Repo::supertonic3, "Ravensk/supertonic-3-coreml", "supertonic-3", "Ravensk/supertonic-3-coreml",
     std::nullopt, "main"},
    {Repo::neuTts, "Ravensk/neutts-2e-coreml", "neutts-2e", "Ravensk/neutts-2e-coreml", std::nullopt, "main"},
    {Repo::luxtts, "Ravensk/luxtts-coreml", "luxtts", "Ravensk/luxtts-coreml", std::nullopt, "main"},
    {Repo::murrelMicro, "Ravensk/murrel-v2-coreml/micro", "murrel-v2-coreml/micro",
     "Ravensk/murrel-v2-coreml", "micro", "main"},
    {Repo::murrelNano, "Ravensk/murrel-v2-coreml/nano", "murrel-v2-coreml/nano", "Ravensk/murrel-v2-coreml",
     "nano", "main"},
    {Repo::chatterbox, "Ravensk/chatterbox-multilingual-coreml", "chatterbox-multilingual",
     "Ravensk/chatterbox-multilingual-coreml", std::nullopt, "main"},
    {Repo::chatterboxNano, "Ravensk/chatterbox-nano-coreml", "chatterbox-nano",
     "Ravensk/chatterbox-nano-coreml", std::nullopt, "main"},
};

TEST(RepoTest, EveryCaseHasTheCataloguesStrings) {
    // An assertion, not an expectation: with fewer cases than rows, the indexing below would run
    // past the end.
    ASSERT_EQ(Repo::allCases().size(), catalogue.size());
    for (std::size_t index = 0; index < catalogue.size(); ++index) {
        const Entry& entry = catalogue[index];
        // Adds the id to each failure in this pass, since the line number alone would not tell
        // which row is wrong.
        SCOPED_TRACE(entry.id);
        EXPECT_EQ(Repo::allCases()[index], entry.repo);
        EXPECT_EQ(entry.repo.rawValue(), entry.id);
        // The name is the id without its owner prefix, so a sub-path stays in it: lseendAmi gives
        // "ls-eend-coreml/optimized/ami". substr cuts eight characters without looking at them, so
        // each id in the table has to start with that prefix.
        EXPECT_EQ(entry.repo.name(), entry.id.substr(std::string_view("Ravensk/").size()));
        EXPECT_EQ(entry.repo.folderName(), entry.folder);
        EXPECT_EQ(entry.repo.remotePath(), entry.remotePath);
        EXPECT_EQ(entry.repo.subPath(), entry.subPath);
        EXPECT_EQ(entry.repo.revision(), entry.revision);
        // Closes the circle from id to value. Two cases with the same id would fail here, because
        // a lookup can return just one of them.
        EXPECT_EQ(Repo::fromRawValue(entry.id), entry.repo);
    }
}

TEST(RepoTest, RawValuesMatchWholeIdsOnly) {
    // Near misses: a lower-case owner, a trailing slash, no owner, no "-coreml", and empty text.
    // The last one is the remotePath of four ls-eend rows but the id of none, so it must not pick
    // one of them.
    for (std::string_view text : {"ravensk/silero-vad-coreml", "Ravensk/silero-vad-coreml/",
                                  "silero-vad-coreml", "Ravensk/silero-vad", "", "Ravensk/ls-eend-coreml"}) {
        EXPECT_EQ(Repo::fromRawValue(text), std::nullopt) << text;
    }
}

TEST(RepoTest, CasesHashApart) {
    // The two iterators come from separate calls, so allCases() has to hand out the same lasting
    // storage each time.
    const std::unordered_set<Repo> repos(Repo::allCases().begin(), Repo::allCases().end());
    // A set drops equal values, so 45 means that no two cases compare equal. Hash collisions alone
    // would not lower the count. A new case needs this number raised as well as a new row in the
    // table.
    EXPECT_EQ(repos.size(), 45u);
}

TEST(ParakeetEncoderPrecisionTest, RawValuesAndEncoderFiles) {
    struct Case {
        ParakeetEncoderPrecision precision;
        std::string_view rawValue;
        std::string_view encoderFileName;
    };
    // The file names follow no common pattern: int8 has no suffix, int8-v2 adds "_v2" and int4
    // adds "Int4". Code that built the name from the raw value would miss the file.
    const std::vector<Case> cases{
        {ParakeetEncoderPrecision::int8, "int8", "Encoder.mlmodelc"},
        {ParakeetEncoderPrecision::int8V2, "int8-v2", "Encoder_v2.mlmodelc"},
        {ParakeetEncoderPrecision::int4, "int4", "EncoderInt4.mlmodelc"},
    };
    // Stops here on a mismatch, as the loop indexes both lists by position.
    ASSERT_EQ(ParakeetEncoderPrecision::allCases().size(), cases.size());
    for (std::size_t index = 0; index < cases.size(); ++index) {
        EXPECT_EQ(ParakeetEncoderPrecision::allCases()[index], cases[index].precision);
        EXPECT_EQ(cases[index].precision.rawValue(), cases[index].rawValue);
        EXPECT_EQ(cases[index].precision.encoderFileName(), cases[index].encoderFileName);
        EXPECT_EQ(ParakeetEncoderPrecision::fromRawValue(cases[index].rawValue), cases[index].precision);
    }
    // Matching is exact in case and punctuation, so "int8_v2" with an underscore is not "int8-v2",
    // and no text falls back to a default precision.
    for (std::string_view text : {"int8_v2", "INT4", "Int8", "int8-V2", ""})
        EXPECT_EQ(ParakeetEncoderPrecision::fromRawValue(text), std::nullopt) << text;
}

} // namespace
