/*
 * Answers questions about the known model repositories from one compile-time table. A Repo holds
 * just its enumerator, and entry() uses that value as the row index, so the table and the
 * enumeration must stay in the same order; the static assertions check this during the build. The
 * accessors then read one row and fill in defaults where a column is empty. The remote location
 * and the local folder are separate answers: remotePath() and subPath() say where files come from,
 * folderName() where they go in the cache.
 */
#include "Sonqua/Shared/Repo.h"

#include <array>
#include <utility>

#include "Platform/Foundation/RawValues.h"

namespace sonqua {

namespace {

// The trailing slash belongs to the prefix: name() cuts off exactly this length, 8 characters.
constexpr std::string_view owner = "Ravensk/";

// One catalogue row. The text columns are views of string literals, so what the accessors return
// as views stays valid after the Repo is gone.
struct RepoEntry {
    Repo::Case value;
    std::string_view rawValue;
    // Empty: the folder follows the default rule (the name without "-coreml").
    std::string_view folderException;
    // Empty for a repository of its own; else the shared remote repository and the folder in it.
    std::string_view basePath;
    // Written out in full because it can differ from the end of the id: nemotronStreaming560 has
    // an id ending in "560ms", but its files are in "nemotron_coreml_560ms".
    std::string_view subPath;
    // Applies to rows that set no revision; diarizer is the one row that sets its own.
    std::string_view revision = "main";
};

// Ordered as the enumeration, so an entry is found by its case's index.
constexpr std::array repoEntries{
    RepoEntry{.value = Repo::quessaForms, .rawValue = "Ravensk/quessa-forms-coreml"},
    RepoEntry{.value = Repo::vad, .rawValue = "Ravensk/silero-vad-coreml"},
    RepoEntry{.value = Repo::parakeetV3, .rawValue = "Ravensk/parakeet-tdt-0.6b-v3-coreml"},
    RepoEntry{.value = Repo::parakeetRedux, .rawValue = "Ravensk/parakeet-redux-coreml"},
    RepoEntry{.value = Repo::parakeetUltra, .rawValue = "Ravensk/parakeet-ultra-coreml"},
    RepoEntry{.value = Repo::parakeetV2, .rawValue = "Ravensk/parakeet-tdt-0.6b-v2-coreml"},
    RepoEntry{.value = Repo::parakeetCtc110m,
              .rawValue = "Ravensk/parakeet-ctc-110m-coreml",
              .folderException = "parakeet-ctc-110m-coreml"},
    RepoEntry{.value = Repo::parakeetCtc06b,
              .rawValue = "Ravensk/parakeet-ctc-0.6b-coreml",
              .folderException = "parakeet-ctc-0.6b-coreml"},
    RepoEntry{.value = Repo::senseVoiceSmall, .rawValue = "Ravensk/sensevoice-small-coreml"},
    RepoEntry{.value = Repo::campPlus, .rawValue = "Ravensk/campplus-coreml"},
    RepoEntry{.value = Repo::fsmnVad, .rawValue = "Ravensk/fsmn-vad-coreml"},
    RepoEntry{.value = Repo::paraformerLargeZh, .rawValue = "Ravensk/paraformer-large-zh-coreml"},
    RepoEntry{.value = Repo::parakeetJa,
              .rawValue = "Ravensk/parakeet-0.6b-ja-coreml",
              .folderException = "parakeet-ja"},
    RepoEntry{.value = Repo::parakeetEou160,
              .rawValue = "Ravensk/parakeet-realtime-eou-120m-coreml/160ms",
              .folderException = "parakeet-eou-streaming/160ms",
              .basePath = "Ravensk/parakeet-realtime-eou-120m-coreml",
              .subPath = "160ms"},
    RepoEntry{.value = Repo::parakeetEou320,
              .rawValue = "Ravensk/parakeet-realtime-eou-120m-coreml/320ms",
              .folderException = "parakeet-eou-streaming/320ms",
              .basePath = "Ravensk/parakeet-realtime-eou-120m-coreml",
              .subPath = "320ms"},
    RepoEntry{.value = Repo::parakeetEou1280,
              .rawValue = "Ravensk/parakeet-realtime-eou-120m-coreml/1280ms",
              .folderException = "parakeet-eou-streaming/1280ms",
              .basePath = "Ravensk/parakeet-realtime-eou-120m-coreml",
              .subPath = "1280ms"},
    RepoEntry{.value = Repo::nemotronStreaming2240,
              .rawValue = "Ravensk/nemotron-speech-streaming-en-0.6b-coreml/2240ms",
              .folderException = "nemotron-streaming/2240ms",
              .basePath = "Ravensk/nemotron-speech-streaming-en-0.6b-coreml",
              .subPath = "nemotron_coreml_2240ms"},
    RepoEntry{.value = Repo::nemotronStreaming1120,
              .rawValue = "Ravensk/nemotron-speech-streaming-en-0.6b-coreml/1120ms",
              .folderException = "nemotron-streaming/1120ms",
              .basePath = "Ravensk/nemotron-speech-streaming-en-0.6b-coreml",
              .subPath = "nemotron_coreml_1120ms"},
    RepoEntry{.value = Repo::nemotronStreaming560,
              .rawValue = "Ravensk/nemotron-speech-streaming-en-0.6b-coreml/560ms",
              .folderException = "nemotron-streaming/560ms",
              .basePath = "Ravensk/nemotron-speech-streaming-en-0.6b-coreml",
              .subPath = "nemotron_coreml_560ms"},
    RepoEntry{.value = Repo::parakeetUnified, .rawValue = "Ravensk/parakeet-unified-en-0.6b-coreml"},
    RepoEntry{.value = Repo::nemotronMultilingual,
              .rawValue = "Ravensk/Nemotron-3.5-ASR-Streaming-Multilingual-0.6b-CoreML",
              .folderException = "nemotron-multilingual"},
    RepoEntry{.value = Repo::diarizer,
              .rawValue = "Ravensk/speaker-diarization-coreml",
              .revision = "df2625ac79a7ac6b65ad868fee6d80f320da4232"},
    RepoEntry{.value = Repo::kokoro, .rawValue = "Ravensk/kokoro-82m-coreml", .folderException = "kokoro"},
    RepoEntry{.value = Repo::kokoroAne,
              .rawValue = "Ravensk/kokoro-82m-coreml/ANE",
              .folderException = "kokoro-82m-coreml/ANE",
              .basePath = "Ravensk/kokoro-82m-coreml",
              .subPath = "ANE"},
    RepoEntry{.value = Repo::kokoroAneZh,
              .rawValue = "Ravensk/kokoro-82m-coreml/ANE-zh",
              .folderException = "kokoro-82m-coreml/ANE-zh",
              .basePath = "Ravensk/kokoro-82m-coreml",
              .subPath = "ANE-zh"},
    RepoEntry{.value = Repo::kokoroAneJa,
              .rawValue = "Ravensk/kokoro-82m-coreml/ANE-ja",
              .folderException = "kokoro-82m-coreml/ANE-ja",
              .basePath = "Ravensk/kokoro-82m-coreml",
              .subPath = "ANE-ja"},
    RepoEntry{.value = Repo::sortformer,
              .rawValue = "Ravensk/diar-streaming-sortformer-coreml",
              .folderException = "sortformer"},
    RepoEntry{.value = Repo::nemotron3Diarization, .rawValue = "Ravensk/nemotron-3-diarization-coreml"},
    RepoEntry{.value = Repo::lseendAmi,
              .rawValue = "Ravensk/ls-eend-coreml/optimized/ami",
              .folderException = "ls-eend/ami",
              .basePath = "Ravensk/ls-eend-coreml",
              .subPath = "optimized/ami"},
    RepoEntry{.value = Repo::lseendCallHome,
              .rawValue = "Ravensk/ls-eend-coreml/optimized/ch",
              .folderException = "ls-eend/ch",
              .basePath = "Ravensk/ls-eend-coreml",
              .subPath = "optimized/ch"},
    RepoEntry{.value = Repo::lseendDihard2,
              .rawValue = "Ravensk/ls-eend-coreml/optimized/dih2",
              .folderException = "ls-eend/dih2",
              .basePath = "Ravensk/ls-eend-coreml",
              .subPath = "optimized/dih2"},
    RepoEntry{.value = Repo::lseendDihard3,
              .rawValue = "Ravensk/ls-eend-coreml/optimized/dih3",
              .folderException = "ls-eend/dih3",
              .basePath = "Ravensk/ls-eend-coreml",
              .subPath = "optimized/dih3"},
    RepoEntry{.value = Repo::pocketTts, .rawValue = "Ravensk/pocket-tts-coreml"},
    RepoEntry{.value = Repo::multilingualG2p, .rawValue = "Ravensk/charsiu-g2p-byt5-coreml"},
    RepoEntry{.value = Repo::parakeetTdtCtc110m,
              .rawValue = "Ravensk/parakeet-tdt-ctc-110m-coreml",
              .folderException = "parakeet-tdt-ctc-110m"},
    RepoEntry{.value = Repo::cohereTranscribeCoreml,
              .rawValue = "Ravensk/cohere-transcribe-03-2026-coreml/q8",
              .folderException = "cohere-transcribe/q8",
              .basePath = "Ravensk/cohere-transcribe-03-2026-coreml",
              .subPath = "q8"},
    RepoEntry{.value = Repo::canary1bV2, .rawValue = "Ravensk/canary-1b-v2-coreml"},
    RepoEntry{.value = Repo::styletts2,
              .rawValue = "Ravensk/StyleTTS-2-coreml/iteration_3/compiled",
              .folderException = "styletts2",
              .basePath = "Ravensk/StyleTTS-2-coreml",
              .subPath = "iteration_3/compiled"},
    RepoEntry{.value = Repo::supertonic3,
              .rawValue = "Ravensk/supertonic-3-coreml",
              .folderException = "supertonic-3"},
    RepoEntry{.value = Repo::neuTts, .rawValue = "Ravensk/neutts-2e-coreml"},
    RepoEntry{.value = Repo::luxtts, .rawValue = "Ravensk/luxtts-coreml"},
    RepoEntry{.value = Repo::murrelMicro,
              .rawValue = "Ravensk/murrel-v2-coreml/micro",
              .folderException = "murrel-v2-coreml/micro",
              .basePath = "Ravensk/murrel-v2-coreml",
              .subPath = "micro"},
    RepoEntry{.value = Repo::murrelNano,
              .rawValue = "Ravensk/murrel-v2-coreml/nano",
              .folderException = "murrel-v2-coreml/nano",
              .basePath = "Ravensk/murrel-v2-coreml",
              .subPath = "nano"},
    RepoEntry{.value = Repo::chatterbox, .rawValue = "Ravensk/chatterbox-multilingual-coreml"},
    RepoEntry{.value = Repo::chatterboxNano, .rawValue = "Ravensk/chatterbox-nano-coreml"},
};

// Checks the rules that the accessors rely on without testing them again at run time.
constexpr bool tableFollowsEnumeration() {
    for (std::size_t index = 0; index < repoEntries.size(); ++index) {
        // The enumerators count up from 0, so vad, the second one, has value 1 and must be in row
        // 1. A row inserted or moved out of order would otherwise make entry() return another
        // repository's data.
        if (static_cast<std::size_t>(repoEntries[index].value) != index) {
            return false;
        }
        // name() removes the owner by length alone, so an id with another prefix would lose the
        // wrong characters.
        if (!repoEntries[index].rawValue.starts_with(owner)) {
            return false;
        }
        // Both columns must be set or both empty. remotePath() looks at basePath and subPath()
        // looks at the other, so a half-filled row would pair a folder with the wrong remote
        // repository.
        if (repoEntries[index].basePath.empty() != repoEntries[index].subPath.empty()) {
            return false;
        }
    }
    return true;
}
// The function below walks just the rows that exist, so it would not notice a last row being
// removed; this count does. Change the number together with the table.
static_assert(repoEntries.size() == 45);
static_assert(tableFollowsEnumeration());

// Repo has no default constructor, so an array of them cannot be created first and filled in a
// loop. Expanding the indices constructs each element in place, taking the case from the row:
// index 0 gives quessaForms, index 1 gives vad.
template <std::size_t... Index>
constexpr std::array<Repo, sizeof...(Index)> makeAllCases(std::index_sequence<Index...>) {
    return {Repo(repoEntries[Index].value)...};
}

// Has static storage, which keeps the span returned by allCases() valid for the whole program.
constexpr auto repos = makeAllCases(std::make_index_sequence<repoEntries.size()>{});

// The index is not checked here. It relies on the assertions above and on the Repo holding a
// declared enumerator.
const RepoEntry& entry(Repo repo) {
    return repoEntries[static_cast<std::size_t>(repo.value())];
}

} // namespace

// Searches the same rows that rawValue() reads, so both directions share one spelling of each id.
std::optional<Repo> Repo::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<Repo>(repoEntries, rawValue);
}

std::span<const Repo> Repo::allCases() {
    return repos;
}

std::string_view Repo::rawValue() const {
    return entry(*this).rawValue;
}

std::string_view Repo::name() const {
    // The offset cannot lie past the end, since the build has checked that every id starts with
    // the owner.
    return rawValue().substr(owner.size());
}

std::string Repo::folderName() const {
    // An exception replaces the whole name and is taken as it stands, so it may keep the suffix:
    // parakeetCtc110m stays "parakeet-ctc-110m-coreml". Rows with a sub-path all have an
    // exception, so the default rule below serves just repositories of their own.
    if (!entry(*this).folderException.empty()) {
        return std::string(entry(*this).folderException);
    }
    // The match is case-sensitive and would leave "-CoreML" in place. The one id spelled that way,
    // nemotronMultilingual, has an exception.
    constexpr std::string_view suffix = "-coreml";
    std::string folder(name());
    // Removes the text wherever it occurs, not just at the end. For vad, "silero-vad-coreml"
    // matches at 10, loses 7 characters and becomes "silero-vad"; the next search starts at the
    // cut and finds nothing. Changing this rule changes the cache folder of every case without an
    // exception.
    for (auto at = folder.find(suffix); at != std::string::npos; at = folder.find(suffix, at)) {
        folder.erase(at, suffix.size());
    }
    return folder;
}

// Several cases can give the same result: kokoro and kokoroAne both give
// "Ravensk/kokoro-82m-coreml". Use rawValue() to tell cases apart.
std::string_view Repo::remotePath() const {
    const RepoEntry& repo = entry(*this);
    return repo.basePath.empty() ? repo.rawValue : repo.basePath;
}

std::optional<std::string_view> Repo::subPath() const {
    const RepoEntry& repo = entry(*this);
    // The table marks a missing sub-path with empty text; callers get nothing instead, so they
    // need not know that convention.
    if (repo.subPath.empty()) {
        return std::nullopt;
    }
    return repo.subPath;
}

// Stored per case, not per remote repository. Cases that share a remote, such as the four ls-eend
// ones, stay on one revision only if all their rows are changed together.
std::string_view Repo::revision() const {
    return entry(*this).revision;
}

} // namespace sonqua
